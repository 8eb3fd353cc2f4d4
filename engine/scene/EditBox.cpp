/*
 * Adds a stored text and an editing delegate to the button. A touch ending inside first runs the
 * button's own events, then counts an editing start and tells the delegate.
 */
#include "engine/scene/EditBox.h"

#include "engine/base/RefPtr.h"

namespace engine {

EditBox* EditBox::create(const Size& size, Node* background) {
  auto* box = new EditBox();
  box->init();
  box->setContentSize(size);
  if (background) {
    background->setAnchorPoint(Vec2(0.5f, 0.5f));
    background->setPosition(size.width / 2, size.height / 2);
    box->addChild(background, -1);
  }
  box->autorelease();
  return box;
}

void EditBox::setText(const std::string& text) {
  // A negative limit means none. The limit counts bytes: with 3, "abcd" becomes "abc".
  m_text = m_maxLength >= 0 && text.size() > size_t(m_maxLength) ? text.substr(0, size_t(m_maxLength)) : text;
}

void EditBox::freshText(const std::string& text) {
  setText(text);
  // If the delegate replaces itself during the call, this copy keeps the owned one alive until the
  // call returns.
  const std::shared_ptr<EditBoxDelegate> keep = m_ownedDelegate;
  if (m_delegate) m_delegate->editBoxTextChanged(this, m_text);
}

void EditBox::ccTouchEnded(Touch* touch) {
  // Tested before the handlers run, since they may move or resize the box.
  const bool inside = isTouchInside(touch);
  // The button's handlers may drop the box.
  RefPtr<EditBox> self(this);
  ControlButton::ccTouchEnded(touch);
  if (!inside || !m_canTouchDown) return;
  ++m_editingStarts;
  const std::shared_ptr<EditBoxDelegate> keep = m_ownedDelegate;
  if (m_delegate) m_delegate->editBoxEditingDidBegin(this);
}

}  // namespace engine
