#pragma once
// A text input box. The system relies on its text refresh, the hiding of
// its platform text field and the touch-down switch; with no platform text
// field here (desktop) the box keeps its text and reports those switches.
#include <memory>
#include <string>

#include "engine/scene/ControlButton.h"

namespace engine {

class EditBox;

class EditBoxDelegate {
 public:
  virtual ~EditBoxDelegate() = default;
  virtual void editBoxEditingDidBegin(EditBox*) {}
  virtual void editBoxTextChanged(EditBox*, const std::string&) {}
};

class EditBox : public ControlButton {
 public:
  // background may be nullptr; size is the box's content size.
  static EditBox* create(const Size& size, Node* background = nullptr);

  void setText(const std::string& text);
  const std::string& getText() const { return m_text; }
  // The text refresh: the shown text becomes text at once (and the delegate hears it).
  void freshText(const std::string& text);
  void setPlaceHolder(const std::string& text) { m_placeHolder = text; }
  const std::string& getPlaceHolder() const { return m_placeHolder; }
  void setMaxLength(int length) { m_maxLength = length; }

  void setTextFieldHidden(bool hidden) { m_textFieldHidden = hidden; }
  bool isTextFieldHidden() const { return m_textFieldHidden; }
  // While off, touching the box does not open the text input.
  void setCanTouchDown(bool enabled) { m_canTouchDown = enabled; }
  bool canTouchDown() const { return m_canTouchDown; }
  // How often a touch opened the text input (a platform keyboard elsewhere).
  int getEditingStarts() const { return m_editingStarts; }

  void setDelegate(EditBoxDelegate* delegate) {
    m_delegate = delegate;
    m_ownedDelegate.reset();
  }
  // A delegate that the box keeps; replacing it from inside its own call is safe.
  void setDelegate(std::shared_ptr<EditBoxDelegate> delegate) {
    m_ownedDelegate = std::move(delegate);
    m_delegate = m_ownedDelegate.get();
  }

  void ccTouchEnded(Touch* touch) override;

 private:
  EditBox() = default;

  std::string m_text;
  std::string m_placeHolder;
  int m_maxLength = -1;
  bool m_textFieldHidden = false;
  bool m_canTouchDown = true;
  int m_editingStarts = 0;
  EditBoxDelegate* m_delegate = nullptr;
  std::shared_ptr<EditBoxDelegate> m_ownedDelegate;
};

}  // namespace engine
