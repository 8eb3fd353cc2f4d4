/*
 * Routes touches to registered delegates: first to the targeted handlers, which may claim and
 * swallow single touches, then to the standard delegates, which get what is left as one list.
 * Device events come in through handleDeviceTouch, which keeps one Touch per id from begin to end
 * and passes it to dispatch. While dispatch runs, m_locked is set and changes of registration are
 * queued in m_pending, so the handler lists stay put under the loops; the queue is applied in
 * order afterwards. Outside a dispatch the same Pending records go straight to apply.
 */
#include "engine/scene/TouchDispatcher.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/GLView.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {
TouchDispatcher* g_dispatcher = nullptr;
}

TouchDelegate::~TouchDelegate() {
  // A delegate that dies registered must not be called again.
  if (g_dispatcher) g_dispatcher->removeDelegate(this);
}

TouchDispatcher* TouchDispatcher::getInstance() {
  if (!g_dispatcher) g_dispatcher = new TouchDispatcher();
  return g_dispatcher;
}

void TouchDispatcher::destroyInstance() {
  TouchDispatcher* d = g_dispatcher;
  // Cleared before the delete, so a TouchDelegate destroyed while the destructor runs finds no
  // dispatcher and does not call into one half torn down.
  g_dispatcher = nullptr;
  delete d;
}

TouchDispatcher::~TouchDispatcher() {
  // Touches still down hold the reference made for them in handleDeviceTouch, and no end will come
  // to release it.
  for (auto& entry : m_deviceTouches) entry.second->release();
}

// Sees only applied registrations, not those waiting in m_pending; that is why duplicates are
// tested in apply and not when the request is made.
bool TouchDispatcher::isRegistered(TouchDelegate* delegate) const {
  for (const auto& h : m_targeted)
    if (h->m_delegate == delegate) return true;
  for (const Standard& s : m_standard)
    if (s.delegate == delegate) return true;
  return false;
}

void TouchDispatcher::addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches) {
  if (!delegate) return;
  Pending p{Pending::AddTargeted, delegate, priority, swallowsTouches};
  if (m_locked)
    m_pending.push_back(p);
  else
    apply(p);
}

void TouchDispatcher::addStandardDelegate(TouchDelegate* delegate, int priority) {
  if (!delegate) return;
  Pending p{Pending::AddStandard, delegate, priority, false};
  if (m_locked)
    m_pending.push_back(p);
  else
    apply(p);
}

void TouchDispatcher::removeDelegate(TouchDelegate* delegate) {
  if (!delegate) return;
  Pending p{Pending::Remove, delegate, 0, false};
  if (m_locked) {
    // Also drop a registration still waiting, and stop calls in this dispatch.
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                   [delegate](const Pending& q) {
                                     return q.delegate == delegate &&
                                            (q.kind == Pending::AddTargeted || q.kind == Pending::AddStandard);
                                   }),
                    m_pending.end());
    for (auto& h : m_targeted)
      if (h->m_delegate == delegate) h->m_claimed.clear();
    // Queued even if only a waiting registration was dropped, because dispatch reads m_pending to
    // skip the delegate for the rest of the event. A registration made later lies behind this
    // record and so survives it.
    m_pending.push_back(p);
  } else {
    apply(p);
  }
}

void TouchDispatcher::removeAllDelegates() {
  Pending p{Pending::RemoveAll, nullptr, 0, false};
  if (m_locked)
    m_pending.push_back(p);
  else
    apply(p);
}

void TouchDispatcher::setPriority(int priority, TouchDelegate* delegate) {
  Pending p{Pending::SetPriority, delegate, priority, false};
  if (m_locked)
    m_pending.push_back(p);
  else
    apply(p);
}

TargetedTouchHandler* TouchDispatcher::findHandler(TouchDelegate* delegate) {
  for (auto& h : m_targeted)
    if (h->m_delegate == delegate) return h.get();
  return nullptr;
}

void TouchDispatcher::apply(const Pending& p) {
  switch (p.kind) {
    case Pending::AddTargeted: {
      if (isRegistered(p.delegate)) {
        log("TouchDispatcher: delegate %p already registered; ignored", static_cast<void*>(p.delegate));
        return;
      }
      auto handler = std::make_unique<TargetedTouchHandler>();
      handler->m_delegate = p.delegate;
      handler->m_priority = p.priority;
      handler->m_swallows = p.swallows;
      // upper_bound finds the first handler of greater priority, so a new 0 among 0, 0, 5 goes in
      // third, just before the 5. The search needs the list sorted, which this insertion keeps up.
      auto pos = std::upper_bound(m_targeted.begin(), m_targeted.end(), p.priority,
                                  [](int prio, const auto& h) { return prio < h->m_priority; });
      m_targeted.insert(pos, std::move(handler));
      return;
    }
    case Pending::AddStandard: {
      if (isRegistered(p.delegate)) {
        log("TouchDispatcher: delegate %p already registered; ignored", static_cast<void*>(p.delegate));
        return;
      }
      auto pos = std::upper_bound(m_standard.begin(), m_standard.end(), p.priority,
                                  [](int prio, const Standard& s) { return prio < s.priority; });
      m_standard.insert(pos, Standard{p.delegate, p.priority});
      return;
    }
    case Pending::Remove:
      // Compares pointers only: a delegate destroyed during a dispatch queues this record from its
      // destructor, so p.delegate may be gone by now and must not be dereferenced.
      m_targeted.erase(std::remove_if(m_targeted.begin(), m_targeted.end(),
                                      [&](const auto& h) { return h->m_delegate == p.delegate; }),
                       m_targeted.end());
      m_standard.erase(std::remove_if(m_standard.begin(), m_standard.end(),
                                      [&](const Standard& s) { return s.delegate == p.delegate; }),
                       m_standard.end());
      return;
    case Pending::RemoveAll:
      m_targeted.clear();
      m_standard.clear();
      return;
    case Pending::SetPriority: {
      // The place in the list depends on the priority, so the entry is taken out and inserted
      // anew, last among its equals. The swallowing flag is read first because the Remove destroys
      // h.
      if (TargetedTouchHandler* h = findHandler(p.delegate)) {
        const bool swallows = h->m_swallows;
        apply(Pending{Pending::Remove, p.delegate, 0, false});
        apply(Pending{Pending::AddTargeted, p.delegate, p.priority, swallows});
        return;
      }
      for (const Standard& s : m_standard) {
        if (s.delegate != p.delegate) continue;
        // s refers into m_standard and is no longer valid after the Remove, so only p is used from
        // here and the loop is left at once.
        apply(Pending{Pending::Remove, p.delegate, 0, false});
        apply(Pending{Pending::AddStandard, p.delegate, p.priority, false});
        return;
      }
      // A null or unregistered delegate ends here with nothing changed.
      return;
    }
  }
}

void TouchDispatcher::dispatch(TouchPhase phase, const std::vector<Touch*>& touches) {
  // A dispatch started from inside a handler is dropped, not queued.
  if (touches.empty() || m_locked) return;
  m_locked = true;
  // An end for the same id that arrives during a callback releases the reference made in
  // handleDeviceTouch; this one keeps the touch alive until the loops are done.
  for (Touch* t : touches) t->retain();
  std::vector<Touch*> remaining = touches;

  // Snapshot: handlers added now wait; removed ones are skipped below.
  std::vector<TargetedTouchHandler*> handlers;
  // The raw pointers stay valid because m_targeted is not changed while m_locked is set.
  for (auto& h : m_targeted) handlers.push_back(h.get());
  // Compares the stored pointer without calling the delegate, so it also works for one that has
  // died. Any callback may change the answer, hence the repeated question for each touch.
  auto stillRegistered = [this](TargetedTouchHandler* h) {
    for (const Pending& p : m_pending)
      if ((p.kind == Pending::Remove && p.delegate == h->m_delegate) || p.kind == Pending::RemoveAll) return false;
    return true;
  };
  for (TargetedTouchHandler* h : handlers) {
    if (remaining.empty()) break;
    for (auto it = remaining.begin(); it != remaining.end();) {
      if (!stillRegistered(h)) break;
      Touch* touch = *it;
      bool claimed = false;
      if (phase == TouchPhase::Began) {
        claimed = h->m_delegate->ccTouchBegan(touch);
        // A handler that removed itself in its begin records no claim, but if it swallows, the
        // touch is still kept from the handlers after it.
        if (claimed && stillRegistered(h)) h->m_claimed.insert(touch->getID());
      } else if (h->hasClaimed(touch)) {
        claimed = true;
        // Left in place, the id would make a later touch with the same number count as claimed
        // without the handler having accepted it.
        if (phase != TouchPhase::Moved) h->m_claimed.erase(touch->getID());
        if (phase == TouchPhase::Moved) {
          h->m_delegate->ccTouchMoved(touch);
        } else if (phase == TouchPhase::Ended) {
          h->m_delegate->ccTouchEnded(touch);
          if (stillRegistered(h)) h->m_delegate->touchEndDelivered();
        } else {
          h->m_delegate->ccTouchCancelled(touch);
        }
      }
      // If touches 1 and 2 begin together and the first handler claims and swallows 1, the later
      // handlers and the standard delegates see only 2. A claim without swallowing lets the touch
      // go on.
      if (claimed && h->m_swallows)
        it = remaining.erase(it);
      else
        ++it;
    }
  }

  if (!remaining.empty()) {
    const std::vector<Standard> standard = m_standard;
    for (const Standard& s : standard) {
      // Looked up anew for each delegate, since one called earlier in this loop may have removed
      // it.
      bool removed = false;
      for (const Pending& p : m_pending)
        if ((p.kind == Pending::Remove && p.delegate == s.delegate) || p.kind == Pending::RemoveAll) removed = true;
      if (removed) continue;
      switch (phase) {
        case TouchPhase::Began: s.delegate->ccTouchesBegan(remaining); break;
        case TouchPhase::Moved: s.delegate->ccTouchesMoved(remaining); break;
        case TouchPhase::Ended:
          s.delegate->ccTouchesEnded(remaining);
          s.delegate->touchEndDelivered();
          break;
        case TouchPhase::Cancelled: s.delegate->ccTouchesCancelled(remaining); break;
      }
    }
  }

  m_locked = false;
  std::vector<Pending> pending;
  pending.swap(m_pending);
  for (const Pending& p : pending) apply(p);
  for (Touch* t : touches) t->release();
}

void TouchDispatcher::handleDeviceTouch(TouchPhase phase, int id, float x, float y) {
  GLView* view = Director::getInstance()->getOpenGLView();
  const Vec2 point = view ? view->convertDevicePixelsToPoints(x, y) : Vec2(x, y);
  Touch* touch = nullptr;
  auto it = m_deviceTouches.find(id);
  if (phase == TouchPhase::Began) {
    if (it != m_deviceTouches.end()) {
      // A begin for an id still down: the old touch ends as cancelled first.
      handleDeviceTouch(TouchPhase::Cancelled, id, x, y);
    }
    // The cancel above erased the entry that `it` pointed to, so from here the map is addressed by
    // id.
    touch = new Touch(id, point);
    m_deviceTouches[id] = touch;
  } else {
    if (it == m_deviceTouches.end()) return;
    touch = it->second;
    // Ends and cancels move the touch too, so getDelta then gives its last step.
    touch->moveTo(point);
    // Taken out before delivery, so a begin for this id from inside a handler starts a new touch
    // instead of cancelling this one. The reference is held until the release below.
    if (phase != TouchPhase::Moved) m_deviceTouches.erase(it);
  }
  dispatch(phase, {touch});
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) touch->release();
}

}  // namespace engine
