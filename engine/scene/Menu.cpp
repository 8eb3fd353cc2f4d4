/*
 * Lets one touch press items in a menu: Began picks the item under the finger, Moved shifts the
 * selection as the finger slides, and Ended activates whatever is still selected. The selected
 * item is the state these steps share, and it is null while the finger is off all items. A
 * process-wide listener hears each selection, including one made by sliding.
 */
#include "engine/scene/Menu.h"

namespace engine {

namespace {
MenuItemListener* g_menuItemListener = nullptr;
}

MenuItem* MenuItem::create(Callback callback) {
  auto* item = new MenuItem();
  item->init();
  item->setAnchorPoint(Vec2(0.5f, 0.5f));
  item->m_callback = std::move(callback);
  item->autorelease();
  return item;
}

void MenuItem::registerListener(MenuItemListener* listener) {
  // Without this, registering the same listener twice would delete it and keep the pointer.
  if (listener == g_menuItemListener) return;
  delete g_menuItemListener;
  g_menuItemListener = listener;
}

void MenuItem::unregisterListener() {
  delete g_menuItemListener;
  g_menuItemListener = nullptr;
}

MenuItemListener* MenuItem::getListener() { return g_menuItemListener; }

void MenuItem::selected() {
  m_selected = true;
  if (g_menuItemListener) g_menuItemListener->OnMenuSelect(this);
}

void MenuItem::unselected() { m_selected = false; }

void MenuItem::activate() {
  if (!m_enabled) return;
  // The callback may drop the item, or replace itself: both live until it returns.
  retain();
  const Callback callback = m_callback;
  if (callback) callback(this);
  release();
}

Menu* Menu::create() {
  auto* menu = new Menu();
  menu->init();
  menu->autorelease();
  return menu;
}

bool Menu::init() {
  Layer::init();
  setTouchMode(TouchMode::OneByOne);
  setTouchPriority(kHandlerPriority);
  // A new menu is not yet in a scene, so these calls only record settings; onEnter registers with
  // them.
  setTouchEnabled(true);
  return true;
}

void Menu::registerWithTouchDispatcher() {
  // Passes true instead of the layer's swallow setting, so a registration starts out swallowing.
  TouchDispatcher::getInstance()->addTargetedDelegate(this, getTouchPriority(), true);
}

MenuItem* Menu::itemForTouch(Touch* touch) {
  const Vec2 local = convertToNodeSpace(touch->getLocation());
  // Goes backwards so that among overlapping items the last child wins.
  for (auto it = getChildren().rbegin(); it != getChildren().rend(); ++it) {
    auto* item = dynamic_cast<MenuItem*>(*it);
    if (item && item->isVisible() && item->isEnabled() && item->rect().containsPoint(local)) return item;
  }
  return nullptr;
}

bool Menu::ccTouchBegan(Touch* touch) {
  // A second finger is refused while an item is held.
  if (m_selectedItem || !isVisible()) return false;
  // An item's own flag says nothing about hidden ancestors, so each one is checked.
  for (const Node* n = getParent(); n; n = n->getParent())
    if (!n->isVisible()) return false;
  m_selectedItem = itemForTouch(touch);
  if (!m_selectedItem) return false;
  m_selectedItem->selected();
  return true;
}

void Menu::ccTouchMoved(Touch* touch) {
  MenuItem* current = itemForTouch(touch);
  // Staying on the same item must not select it again, or the listener would hear every small
  // movement.
  if (current == m_selectedItem) return;
  if (m_selectedItem) m_selectedItem->unselected();
  m_selectedItem = current;
  if (m_selectedItem) m_selectedItem->selected();
}

void Menu::ccTouchEnded(Touch*) {
  MenuItem* item = m_selectedItem;
  // Cleared before the callback runs, so the callback finds the menu ready for a new touch, and no
  // member is used after it.
  m_selectedItem = nullptr;
  if (!item) return;
  item->unselected();
  item->activate();
}

void Menu::ccTouchCancelled(Touch*) {
  if (m_selectedItem) m_selectedItem->unselected();
  m_selectedItem = nullptr;
}

}  // namespace engine
