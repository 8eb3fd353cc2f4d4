#pragma once
// Key presses and releases delivered to every registered key delegate, in
// the order of registration; the device's back key is KeyCode::Back (Escape
// on a desktop keyboard). Changes made during a dispatch take effect after it.
#include <set>
#include <vector>

#include "engine/base/KeyCode.h"

namespace engine {

class KeyDelegate {
 public:
  virtual ~KeyDelegate();
  virtual void onKeyPressed(KeyCode) {}
  virtual void onKeyReleased(KeyCode) {}
};

class KeyboardDispatcher {
 public:
  static KeyboardDispatcher* getInstance();
  static void destroyInstance();

  // Not owned; a second registration of a delegate is ignored.
  void addDelegate(KeyDelegate* delegate);
  void removeDelegate(KeyDelegate* delegate);
  bool hasDelegates() const;

  // A press of a key already down (the keyboard's repeat) is delivered again
  // as a press; a release of a key that is not down is dropped.
  void dispatchKey(KeyCode code, bool pressed);
  bool isKeyPressed(KeyCode code) const { return m_down.count(code) != 0; }
  // Releases every key that is down (the window lost the keyboard).
  void releaseAll();

 private:
  KeyboardDispatcher() = default;

  std::vector<KeyDelegate*> m_delegates;
  std::vector<KeyDelegate*> m_added;    // while dispatching
  std::set<KeyDelegate*> m_removed;     // while dispatching
  std::set<KeyCode> m_down;
  bool m_dispatching = false;
};

}  // namespace engine
