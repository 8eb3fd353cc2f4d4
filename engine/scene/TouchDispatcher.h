#pragma once
// Touches in GL points (origin bottom left) delivered to targeted handlers
// by priority (lower first; claim on began, swallowing) and then to standard
// handlers; widgets rely on priorities, swallowing and its later change.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Touch : public Ref {
 public:
  Touch(int id, const Vec2& point) : m_id(id), m_point(point), m_previous(point) {}
  int getID() const { return m_id; }
  Vec2 getLocation() const { return m_point; }
  // Since the previous event of this touch.
  Vec2 getDelta() const { return m_point - m_previous; }
  void moveTo(const Vec2& point) {
    m_previous = m_point;
    m_point = point;
  }

 private:
  int m_id;
  Vec2 m_point, m_previous;
};

// Targeted handlers get one touch at a time; standard handlers get the set.
class TouchDelegate {
 public:
  virtual ~TouchDelegate();
  // True claims the touch: its moves and end then come to this handler.
  virtual bool ccTouchBegan(Touch*) { return false; }
  virtual void ccTouchMoved(Touch*) {}
  virtual void ccTouchEnded(Touch*) {}
  virtual void ccTouchCancelled(Touch*) {}
  virtual void ccTouchesBegan(const std::vector<Touch*>&) {}
  virtual void ccTouchesMoved(const std::vector<Touch*>&) {}
  virtual void ccTouchesEnded(const std::vector<Touch*>&) {}
  virtual void ccTouchesCancelled(const std::vector<Touch*>&) {}
  // After every end delivered to this handler, whatever it overrides (the
  // layers' listener slot hangs on it).
  virtual void touchEndDelivered() {}
};

class TargetedTouchHandler {
 public:
  bool isSwallowsTouches() const { return m_swallows; }
  // Takes effect from the next event.
  void setSwallowsTouches(bool swallows) { m_swallows = swallows; }
  bool hasClaimed(const Touch* touch) const { return m_claimed.count(touch->getID()) != 0; }

 private:
  friend class TouchDispatcher;
  TouchDelegate* m_delegate = nullptr;
  int m_priority = 0;
  bool m_swallows = false;
  std::set<int> m_claimed;  // touch ids
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class TouchDispatcher {
 public:
  static TouchDispatcher* getInstance();
  static void destroyInstance();

  // Delegates are not owned; one registration per delegate (a second is
  // logged and ignored). Equal priorities keep the order of registration.
  // Changes made during a dispatch take effect after it.
  void addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches);
  void addStandardDelegate(TouchDelegate* delegate, int priority);
  void removeDelegate(TouchDelegate* delegate);
  void removeAllDelegates();
  void setPriority(int priority, TouchDelegate* delegate);
  // nullptr when the delegate has no targeted handler.
  TargetedTouchHandler* findHandler(TouchDelegate* delegate);
  bool isRegistered(TouchDelegate* delegate) const;
  // Whether any handler is registered (or waiting to be) to take a touch.
  bool hasDelegates() const { return !m_targeted.empty() || !m_standard.empty() || !m_pending.empty(); }

  // Touches already in points.
  void dispatch(TouchPhase phase, const std::vector<Touch*>& touches);
  // One device touch in frame pixels (origin top left), through the design
  // resolution of the director's view. Unknown ids on move or end are ignored.
  void handleDeviceTouch(TouchPhase phase, int id, float x, float y);

 private:
  TouchDispatcher() = default;
  ~TouchDispatcher();

  struct Standard {
    TouchDelegate* delegate;
    int priority;
  };
  struct Pending {
    enum Kind { AddTargeted, AddStandard, Remove, RemoveAll, SetPriority } kind;
    TouchDelegate* delegate;
    int priority;
    bool swallows;
  };
  void apply(const Pending& p);

  std::vector<std::unique_ptr<TargetedTouchHandler>> m_targeted;
  std::vector<Standard> m_standard;
  std::vector<Pending> m_pending;
  std::map<int, Touch*> m_deviceTouches;
  bool m_locked = false;
};

}  // namespace engine
