/*
 * Drives node properties such as position, scale and colour from elapsed time.
 * ActionInterval::step turns frame times into a progress t and hands it to update, where a
 * concrete action writes the blend of start and end values to the node. startWithTarget has to run
 * before the first step, since start values are read from the node there. Composites retain their
 * children and, apart from RepeatForever, call the children's update directly, so those children's
 * own clocks stand still. RepeatForever steps its inner action and reads that clock to find the
 * end of a round.
 */
#include "engine/scene/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/AnimationCache.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace engine {

namespace {
// Callers get an action they do not own; whoever keeps one retains it, as the composites below and
// the action manager do.
template <typename T>
T* autoreleased(T* action) {
  action->autorelease();
  return action;
}
}  // namespace

ActionInterval::ActionInterval(float duration) : m_duration(duration > 0.f ? duration : 0.f) {}

// Resets the clock along with the target, so a finished action can run again; RepeatForever relies
// on this for each round.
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
  // Capped at 1 when a frame overshoots: with a duration of 2, an elapsed 0.5 gives 0.25 and 2.3
  // gives 1. m_elapsed itself keeps the excess, which RepeatForever reads. Without a duration t is
  // 1 at once.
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
  // The end depends on the start that MoveTo has just read, so the base call must come first: from
  // (10, 0) a delta of (5, 0) ends at (15, 0).
  m_end = m_start + m_delta;
}

ScaleTo* ScaleTo::create(float duration, float scale) { return autoreleased(new ScaleTo(duration, scale, scale)); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
  return autoreleased(new ScaleTo(duration, scaleX, scaleY));
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
  return autoreleased(new ScaleBy(duration, scaleX, scaleY));
}

void ScaleBy::startWithTarget(Node* target) {
  ScaleTo::startWithTarget(target);
  m_endX = m_startX * m_byX;
  m_endY = m_startY * m_byY;
}

RotateTo* RotateTo::create(float duration, float degrees) { return autoreleased(new RotateTo(duration, degrees)); }

void RotateTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  m_start = target->getRotation();
  // fmod leaves a difference between -360 and 360, and the two corrections fold it into -180 to
  // 180. From 350 to 10 the difference is -340, which becomes 20, so the node ends at 370, the
  // same direction as 10.
  float delta = std::fmod(m_end - m_start, 360.f);
  if (delta > 180.f) delta -= 360.f;
  if (delta < -180.f) delta += 360.f;
  m_delta = delta;
}

void RotateTo::update(float t) {
  if (m_target) m_target->setRotation(m_start + m_delta * t);
}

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

TintTo* TintTo::create(float duration, const Color3B& color) {
  return autoreleased(new TintTo(duration, color.r, color.g, color.b, false));
}

TintTo* TintTo::createBy(float duration, int dr, int dg, int db) {
  return autoreleased(new TintTo(duration, dr, dg, db, true));
}

void TintTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  const Color3B c = target->getColor();
  m_from[0] = c.r;
  m_from[1] = c.g;
  m_from[2] = c.b;
}

void TintTo::update(float t) {
  if (!m_target) return;
  uint8_t out[3];
  for (int k = 0; k < 3; ++k) {
    // A relative end may lie outside 0 to 255 and is clamped only after blending. From 200 by
    // +100, t 0.5 gives 250 and t 1 gives 300, which is stored as 255.
    const float end = m_relative ? float(m_from[k]) + float(m_to[k]) : float(m_to[k]);
    const float v = float(m_from[k]) + (end - float(m_from[k])) * t;
    out[k] = static_cast<uint8_t>(std::min(255.f, std::max(0.f, v)) + 0.5f);
  }
  m_target->setColor(Color3B(out[0], out[1], out[2]));
}

DelayTime* DelayTime::create(float duration) { return autoreleased(new DelayTime(duration)); }

CallFunc* CallFunc::create(std::function<void()> fn) { return autoreleased(new CallFunc(std::move(fn))); }

void CallFunc::update(float) {
  if (m_called) return;
  // Set before the call, so an update reached from inside the function does not call it a second
  // time.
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
  // Only the running child needs stopping: -1 means none was started, and the first was already
  // stopped when the second took over.
  if (m_last >= 0) m_actions[m_last]->stop();
  ActionInterval::stop();
}

void Sequence::update(float t) {
  Node* target = m_target;
  // Picks the child and rescales t to its own 0..1. With children of 1 s and 3 s the split is
  // 0.25, so t 0.125 is halfway through the first and t 0.625 halfway through the second. At t 1
  // the second is chosen even without a duration, so a trailing CallFunc still runs.
  const int found = (t < m_split || (m_split >= 1.f && t < 1.f)) ? 0 : 1;
  float local;
  if (found == 0)
    local = m_split > 0.f ? t / m_split : 1.f;
  else
    local = m_split < 1.f ? (t - m_split) / (1.f - m_split) : 1.f;
  // This also covers a first child that was never started, because it has no duration or one frame
  // jumped past it; it is started here so that its effect is not lost.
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

Spawn* Spawn::create(ActionInterval* first, ActionInterval* second) {
  if (!first || !second) return nullptr;
  return autoreleased(new Spawn(first, second));
}

Spawn::Spawn(ActionInterval* first, ActionInterval* second)
    : ActionInterval(std::max(first->getDuration(), second->getDuration())), m_actions{first, second} {
  first->retain();
  second->retain();
}

Spawn::~Spawn() {
  m_actions[0]->release();
  m_actions[1]->release();
}

void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  for (ActionInterval* a : m_actions) a->startWithTarget(target);
}

void Spawn::stop() {
  for (ActionInterval* a : m_actions) a->stop();
  ActionInterval::stop();
}

void Spawn::update(float t) {
  for (ActionInterval* a : m_actions) {
    const float d = a->getDuration();
    // Turns the shared progress into the child's own: with durations 1 and 4, t 0.125 is 0.5 s, so
    // the children get 0.5 and 0.125. A child past its end keeps getting 1.
    a->update(d > 0.f && m_duration > 0.f ? std::min(1.f, t * m_duration / d) : 1.f);
  }
}

Repeat* Repeat::create(ActionInterval* inner, unsigned times) {
  if (!inner) return nullptr;
  return autoreleased(new Repeat(inner, times));
}

Repeat::Repeat(ActionInterval* inner, unsigned times)
    : ActionInterval(inner->getDuration() * float(std::min(kMaxTimes, std::max(1u, times)))),
      m_inner(inner),
      m_times(std::min(kMaxTimes, std::max(1u, times))) {
  inner->retain();
}

Repeat::~Repeat() { m_inner->release(); }

void Repeat::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  m_current = 0;
  m_inner->startWithTarget(target);
}

void Repeat::stop() {
  m_inner->stop();
  ActionInterval::stop();
}

void Repeat::update(float t) {
  const float scaled = std::max(0.f, std::min(1.f, t)) * float(m_times);
  // m_times is at least 1, so the subtraction cannot wrap. The cap matters at t 1, where three
  // rounds give 3 but the last round is 2.
  const unsigned round = std::min(m_times - 1, static_cast<unsigned>(scaled));
  // Every round that ended since the last step ends on its end value.
  while (m_current < round) {
    m_inner->update(1.f);
    m_inner->stop();
    // Starting again rereads the node, so relative actions add up: a MoveBy of 10 repeated 3 times
    // moves 30.
    m_inner->startWithTarget(m_target);
    ++m_current;
  }
  m_inner->update(t >= 1.f ? 1.f : scaled - float(round));
}

EaseRate* EaseRate::create(ActionInterval* inner, Mode mode, float rate) {
  if (!inner) return nullptr;
  return autoreleased(new EaseRate(inner, mode, rate));
}

// A rate of 0 or less becomes 1, which leaves the progress unchanged and keeps the division for
// Out defined.
EaseRate::EaseRate(ActionInterval* inner, Mode mode, float rate)
    : ActionInterval(inner->getDuration()), m_inner(inner), m_mode(mode), m_rate(rate > 0.f ? rate : 1.f) {
  inner->retain();
}

EaseRate::~EaseRate() { m_inner->release(); }

void EaseRate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  m_inner->startWithTarget(target);
}

void EaseRate::stop() {
  m_inner->stop();
  ActionInterval::stop();
}

void EaseRate::update(float t) {
  float eased = t;
  switch (m_mode) {
    case Mode::In:
      eased = std::pow(t, m_rate);
      break;
    case Mode::Out:
      eased = std::pow(t, 1.f / m_rate);
      break;
    case Mode::InOut:
      eased = t < 0.5f ? 0.5f * std::pow(2.f * t, m_rate) : 1.f - 0.5f * std::pow(2.f - 2.f * t, m_rate);
      break;
  }
  m_inner->update(eased);
}

Animate* Animate::create(Animation* animation) {
  if (!animation) return nullptr;
  return autoreleased(new Animate(animation));
}

Animate::Animate(Animation* animation) : ActionInterval(animation->getDuration()), m_animation(animation) {
  animation->retain();
}

Animate::~Animate() { m_animation->release(); }

void Animate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  m_shown = -1;
}

void Animate::update(float t) {
  const auto& frames = m_animation->getFrames();
  auto* sprite = dynamic_cast<Sprite*>(m_target);
  if (frames.empty() || !sprite) return;
  const int count = int(frames.size());
  // With 4 frames, t 0.5 gives index 2; t 1 would give 4, so the cap holds the last frame.
  const int index = std::min(count - 1, static_cast<int>(t * float(count)));
  if (index == m_shown) return;
  m_shown = index;
  sprite->setSpriteFrame(frames[size_t(index)]);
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
    // The first step after a start counts no time, so step(0) uses it up and the excess goes into
    // a second one: a 1 s action at 1.02 s restarts 0.02 s in. An excess longer than a round stays
    // in the inner clock for later calls.
    const float over = m_inner->getElapsed() - m_inner->getDuration();
    m_inner->startWithTarget(m_target);
    // Keep the time past the end, so the period does not drift.
    m_inner->step(0.f);
    if (over > 0.f) m_inner->step(over);
  }
}

}  // namespace engine
