#pragma once
// Menu items inside a menu layer: pressing selects an item (and tells the
// process-wide menu-item listener), releasing on it activates its callback.
#include <functional>

#include "engine/scene/Layer.h"

namespace engine {

class MenuItem;

class MenuItemListener {
 public:
  virtual ~MenuItemListener() = default;
  virtual void OnMenuSelect(MenuItem* item) = 0;
};

class MenuItem : public Node {
 public:
  using Callback = std::function<void(MenuItem*)>;
  // The item's size is its content size; give it one, or children to show.
  static MenuItem* create(Callback callback = nullptr);

  // The menu items' listener slot: registering replaces (and deletes) the
  // previous listener; unregistering deletes the current one.
  static void registerListener(MenuItemListener* listener);
  static void unregisterListener();
  static MenuItemListener* getListener();

  void setCallback(Callback callback) { m_callback = std::move(callback); }
  void setEnabled(bool enabled) { m_enabled = enabled; }
  bool isEnabled() const { return m_enabled; }
  bool isSelected() const { return m_selected; }
  // In the parent's space.
  Rect rect() const { return getBoundingBox(); }

  virtual void selected();
  virtual void unselected();
  virtual void activate();

 protected:
  MenuItem() = default;

 private:
  Callback m_callback;
  bool m_enabled = true;
  bool m_selected = false;
};

// Targeted touches at kHandlerPriority, swallowing the touches it claims.
class Menu : public Layer {
 public:
  static constexpr int kHandlerPriority = -128;
  static Menu* create();
  bool init() override;

  void registerWithTouchDispatcher() override;
  bool ccTouchBegan(Touch* touch) override;
  void ccTouchMoved(Touch* touch) override;
  void ccTouchEnded(Touch* touch) override;
  void ccTouchCancelled(Touch* touch) override;

 private:
  Menu() = default;
  MenuItem* itemForTouch(Touch* touch);
  MenuItem* m_selectedItem = nullptr;  // a child, so it lives while selected
};

}  // namespace engine
