#include "engine/scene/Action.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace engine {

namespace {
template <typename T>
T* autoreleased(T* action) {
  action->autorelease();
  return action;
}
}  // namespace

ActionInterval::ActionInterval(float duration) : m_duration(duration > 0.f ? duration : 0.f) {}

void ActionInterval::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  m_elapsed = 0.f;
  m_firstTick = true;
}

void ActionInterval::step(float dt) {
  // The first step only starts the clock, so a frame's dt spent before the
  // action existed does not count.
  if (m_firstTick) {
    m_firstTick = false;
    m_elapsed = 0.f;
  } else {
    m_elapsed += dt;
  }
  const float t = m_duration > 0.f ? std::min(1.f, m_elapsed / m_duration) : 1.f;
  if (m_duration <= 0.f) m_elapsed = 0.f;
  update(t);
  if (m_duration <= 0.f) m_elapsed = 1.f;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) { return autoreleased(new MoveTo(duration, position)); }

void MoveTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  m_start = target->getPosition();
}

void MoveTo::update(float t) {
  if (m_target) m_target->setPosition(m_start + (m_end - m_start) * t);
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) { return autoreleased(new MoveBy(duration, delta)); }

void MoveBy::startWithTarget(Node* target) {
  MoveTo::startWithTarget(target);
  m_end = m_start + m_delta;
}

ScaleTo* ScaleTo::create(float duration, float scale) { return autoreleased(new ScaleTo(duration, scale)); }

void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  m_startX = target->getScaleX();
  m_startY = target->getScaleY();
}

void ScaleTo::update(float t) {
  if (!m_target) return;
  m_target->setScaleX(m_startX + (m_endX - m_startX) * t);
  m_target->setScaleY(m_startY + (m_endY - m_startY) * t);
}

RotateBy* RotateBy::create(float duration, float degrees) { return autoreleased(new RotateBy(duration, degrees)); }

void RotateBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  m_start = target->getRotation();
}

void RotateBy::update(float t) {
  if (m_target) m_target->setRotation(m_start + m_delta * t);
}

FadeTo* FadeTo::create(float duration, uint8_t opacity) { return autoreleased(new FadeTo(duration, opacity)); }

void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  m_start = target->getOpacity();
}

void FadeTo::update(float t) {
  if (m_target) m_target->setOpacity(static_cast<uint8_t>(m_start + (int(m_end) - int(m_start)) * t + 0.5f));
}

DelayTime* DelayTime::create(float duration) { return autoreleased(new DelayTime(duration)); }

CallFunc* CallFunc::create(std::function<void()> fn) { return autoreleased(new CallFunc(std::move(fn))); }

void CallFunc::update(float) {
  if (m_called) return;
  m_called = true;
  if (m_fn) m_fn();
}

Sequence* Sequence::create(ActionInterval* first, ActionInterval* second) {
  if (!first || !second) return nullptr;
  return autoreleased(new Sequence(first, second));
}

Sequence::Sequence(ActionInterval* first, ActionInterval* second)
    : ActionInterval(first->getDuration() + second->getDuration()), m_actions{first, second} {
  first->retain();
  second->retain();
  m_split = m_duration > 0.f ? first->getDuration() / m_duration : 1.f;
}

Sequence::~Sequence() {
  m_actions[0]->release();
  m_actions[1]->release();
}

void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  m_last = -1;
}

void Sequence::stop() {
  if (m_last >= 0) m_actions[m_last]->stop();
  ActionInterval::stop();
}

void Sequence::update(float t) {
  Node* target = m_target;
  const int found = (t < m_split || (m_split >= 1.f && t < 1.f)) ? 0 : 1;
  float local;
  if (found == 0)
    local = m_split > 0.f ? t / m_split : 1.f;
  else
    local = m_split < 1.f ? (t - m_split) / (1.f - m_split) : 1.f;
  if (found == 1 && m_last != 1) {
    // The first action ends exactly on its end value before the second starts.
    if (m_last == -1) m_actions[0]->startWithTarget(target);
    m_actions[0]->update(1.f);
    m_actions[0]->stop();
  }
  if (m_last != found) {
    m_actions[found]->startWithTarget(target);
    m_last = found;
  }
  m_actions[found]->update(local);
}

RepeatForever* RepeatForever::create(ActionInterval* inner) {
  if (!inner) return nullptr;
  return autoreleased(new RepeatForever(inner));
}

RepeatForever::RepeatForever(ActionInterval* inner) : m_inner(inner) { inner->retain(); }

RepeatForever::~RepeatForever() { m_inner->release(); }

void RepeatForever::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  m_inner->startWithTarget(target);
}

void RepeatForever::stop() {
  m_inner->stop();
  Action::stop();
}

void RepeatForever::step(float dt) {
  m_inner->step(dt);
  if (m_inner->isDone()) {
    const float over = m_inner->getElapsed() - m_inner->getDuration();
    m_inner->startWithTarget(m_target);
    // Keep the time past the end, so the period does not drift.
    m_inner->step(0.f);
    if (over > 0.f) m_inner->step(over);
  }
}

}  // namespace engine
