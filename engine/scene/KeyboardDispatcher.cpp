/*
 * Passes key events to registered delegates and remembers which keys are down. While dispatchKey()
 * runs, additions and removals only go to two waiting collections; they are merged into the main
 * list once the loop is over. A delegate unregisters itself on destruction, so the list holds no
 * pointer to a destroyed one.
 */
#include "engine/scene/KeyboardDispatcher.h"

#include <algorithm>

namespace engine {

namespace {

KeyboardDispatcher* g_keyboard = nullptr;

}  // namespace

KeyDelegate::~KeyDelegate() {
  // Tests the pointer instead of calling getInstance(), which would create a new dispatcher for a
  // delegate that outlives the old one.
  if (g_keyboard) g_keyboard->removeDelegate(this);
}

KeyboardDispatcher* KeyboardDispatcher::getInstance() {
  if (!g_keyboard) g_keyboard = new KeyboardDispatcher();
  return g_keyboard;
}

void KeyboardDispatcher::destroyInstance() {
  delete g_keyboard;
  g_keyboard = nullptr;
}

void KeyboardDispatcher::addDelegate(KeyDelegate* delegate) {
  if (!delegate) return;
  if (m_dispatching) {
    // Adding again cancels a removal from the same dispatch; the delegate then keeps its old place
    // in the list.
    m_removed.erase(delegate);
    if (std::find(m_added.begin(), m_added.end(), delegate) == m_added.end()) m_added.push_back(delegate);
    return;
  }
  if (std::find(m_delegates.begin(), m_delegates.end(), delegate) == m_delegates.end())
    m_delegates.push_back(delegate);
}

void KeyboardDispatcher::removeDelegate(KeyDelegate* delegate) {
  if (m_dispatching) {
    m_added.erase(std::remove(m_added.begin(), m_added.end(), delegate), m_added.end());
    m_removed.insert(delegate);
    return;
  }
  m_delegates.erase(std::remove(m_delegates.begin(), m_delegates.end(), delegate), m_delegates.end());
}

// During a dispatch this already reflects the waiting changes.
bool KeyboardDispatcher::hasDelegates() const {
  for (KeyDelegate* d : m_delegates)
    if (!m_removed.count(d)) return true;
  return !m_added.empty();
}

void KeyboardDispatcher::dispatchKey(KeyCode code, bool pressed) {
  // A dispatch started from inside a delegate is dropped, not queued.
  if (code == KeyCode::Unknown || m_dispatching) return;
  if (pressed) {
    m_down.insert(code);
  } else if (m_down.erase(code) == 0) {
    return;
  }
  m_dispatching = true;
  // A delegate removed by an earlier one in this dispatch (or deleted) is skipped.
  const std::vector<KeyDelegate*> snapshot = m_delegates;
  for (KeyDelegate* d : snapshot) {
    if (m_removed.count(d)) continue;
    if (pressed)
      d->onKeyPressed(code);
    else
      d->onKeyReleased(code);
  }
  // Cleared before the merge: otherwise removeDelegate() would insert into the set being walked
  // and addDelegate() would queue again.
  m_dispatching = false;
  for (KeyDelegate* d : m_removed) removeDelegate(d);
  m_removed.clear();
  std::vector<KeyDelegate*> added;
  added.swap(m_added);
  for (KeyDelegate* d : added) addDelegate(d);
}

void KeyboardDispatcher::releaseAll() {
  // A copy, because each release erases its key from m_down.
  const std::set<KeyCode> down = m_down;
  for (KeyCode code : down) dispatchKey(code, false);
}

}  // namespace engine
