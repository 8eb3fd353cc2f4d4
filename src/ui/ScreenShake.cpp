/*
 * Moves a node around its starting position with random offsets that shrink to nothing over the
 * duration. Stopping the action puts the node back. The manager holds its own reference to the
 * latest action, so it can still ask whether that action is done and stop it before the next one
 * starts.
 */
#include "src/ui/ScreenShake.h"

#include <cmath>
#include <cstdlib>

#include "engine/scene/Node.h"

float ShakeAction::s_signX = 1.f;
float ShakeAction::s_signY = 1.f;

namespace {
ScreenShakeMgr g_screenShakeMgr;

// 0 <= u < 1 from the C library's generator, whose range is 2^31 here.
float uniformDraw() { return static_cast<float>(std::rand() / 2147483648.0); }
}  // namespace

ScreenShakeMgr* const ScreenShakeMgr::ms_pInstance = &g_screenShakeMgr;

ShakeAction* ShakeAction::createWithStrength(float duration, float strengthX, float strengthY) {
  ShakeAction* action = new ShakeAction();
  if (!action->initWithDuration(duration, strengthX, strengthY)) {
    delete action;
    return nullptr;
  }
  action->autorelease();
  return action;
}

ShakeAction* ShakeAction::create(float duration, float strength) {
  return createWithStrength(duration, strength, strength);
}

bool ShakeAction::initWithDuration(float duration, float strengthX, float strengthY) {
  // A NaN or infinite value would leave the target at no position or never end.
  if (!std::isfinite(duration) || !std::isfinite(strengthX) || !std::isfinite(strengthY)) return false;
  m_duration = duration > 0.f ? duration : 0.f;
  m_strengthX = strengthX;
  m_strengthY = strengthY;
  return true;
}

void ShakeAction::startWithTarget(engine::Node* target) {
  ActionInterval::startWithTarget(target);
  m_initialPosition = target->getPosition();
}

void ShakeAction::update(float) {
  if (!m_target) return;
  // A zero duration is over at once.
  float r = m_duration > 0.f ? m_elapsed / m_duration : 1.f;
  if (r < 0.01f) r = 0.01f;
  if (r > 1.f) r = 1.f;
  // Full strength up to 1% of the time, then falling: r = 0.01 gives log10(10) = 1, r = 0.25 gives
  // log10(2), about 0.3, and r = 1 gives 0.
  const float decay = std::log10(1.f / std::sqrt(r));
  const float offsetX = decay * m_strengthX * (0.5f + 0.5f * uniformDraw()) * s_signX;
  const float offsetY = decay * m_strengthY * (0.5f + 0.5f * uniformDraw()) * s_signY;
  m_target->setPosition(m_initialPosition + engine::Vec2(offsetX, offsetY));
  // Steps the sign pair through all four quadrants: (+,+), (+,-), (-,+), (-,-) and back to (+,+).
  s_signX *= s_signY;
  s_signY = -s_signY;
}

void ShakeAction::stop() {
  if (m_target) m_target->setPosition(m_initialPosition);
  ActionInterval::stop();
}

void ScreenShakeMgr::StartShake(float duration, float strength, engine::Node* scene) {
  if (!scene) return;
  if (m_pShake) {
    if (!m_pShake->isDone()) scene->stopAction(m_pShake);
    m_pShake->release();
  }
  m_pShake = ShakeAction::create(duration, strength);
  if (m_pShake) m_pShake->retain();
  // Comes before runAction, because the new shake takes the scene's position at its start as the
  // one to return to.
  scene->setPosition(0.f, 0.f);
  if (m_pShake) scene->runAction(m_pShake);
}
