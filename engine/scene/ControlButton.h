#pragma once
// A touchable button (targeted, swallowing): a touch that ends inside it
// fires TouchUpInside and tells the process-wide control-button listener.
#include <functional>
#include <vector>

#include "engine/scene/Layer.h"

namespace engine {

class ControlButton;

class ControlButtonListener {
 public:
  virtual ~ControlButtonListener() = default;
  virtual void OnMenuSelect(ControlButton* button) = 0;
};

enum ControlEvent : unsigned {
  kControlEventTouchDown = 1 << 0,
  kControlEventTouchDragInside = 1 << 1,
  kControlEventTouchDragOutside = 1 << 2,
  kControlEventTouchUpInside = 1 << 5,
  kControlEventTouchUpOutside = 1 << 6,
  kControlEventTouchCancel = 1 << 7,
};

class ControlButton : public Layer {
 public:
  using Handler = std::function<void(ControlButton*, ControlEvent)>;
  static constexpr int kHandlerPriority = -128;

  // background (may be nullptr) becomes a child and gives the size.
  static ControlButton* create(Node* background = nullptr);
  bool init() override;

  // The control buttons' listener slot: registering replaces (and deletes)
  // the previous listener; unregistering deletes the current one.
  static void registerListener(ControlButtonListener* listener);
  static void unregisterListener();
  static ControlButtonListener* getListener();

  // events: bits of ControlEvent.
  void addHandler(unsigned events, Handler handler);
  void setEnabled(bool enabled) { m_enabled = enabled; }
  bool isEnabled() const { return m_enabled; }
  bool isHighlighted() const { return m_highlighted; }
  // In world space, from the content rectangle.
  bool isTouchInside(Touch* touch) const;

  void registerWithTouchDispatcher() override;
  bool ccTouchBegan(Touch* touch) override;
  void ccTouchMoved(Touch* touch) override;
  void ccTouchEnded(Touch* touch) override;
  void ccTouchCancelled(Touch* touch) override;

 protected:
  ControlButton() = default;
  void sendEvents(ControlEvent event);

 private:
  std::vector<std::pair<unsigned, Handler>> m_handlers;
  bool m_enabled = true;
  bool m_highlighted = false;
};

}  // namespace engine
