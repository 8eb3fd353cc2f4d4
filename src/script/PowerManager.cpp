/*
 * Counts down frame time and then lets the screen lock through a static Java method of the host.
 * Starting the delay schedules update() on the engine's scheduler; the frame that uses up the
 * delay unschedules it and calls the host once. Keeping the screen on cancels the countdown first,
 * so an old delay cannot undo it later.
 */
#include "src/script/PowerManager.h"

#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/jni/JniHelper.h"
#include "engine/scene/Director.h"

cPowerManager* cPowerManager::m_pInstance = nullptr;

namespace {

// A missing host method is simply not called.
void callHost(const char* method) {
  engine::JniMethodInfo info;
  if (!engine::JniHelper::getStaticMethodInfo(info, "com/vantor/Vantor", method, "()V")) {
    engine::log("cPowerManager: no host method %s", method);
    return;
  }
  info.env->CallStaticVoidMethod(info.classID, info.methodID);
  // A Java exception must not stay pending for the next JNI call.
  if (info.env->ExceptionCheck()) info.env->ExceptionClear();
  engine::JniHelper::deleteLocalRefs(info);
  engine::log("cPowerManager: called host method %s", method);
}

}  // namespace

cPowerManager* cPowerManager::getInstance() {
  if (!m_pInstance) m_pInstance = new cPowerManager();
  return m_pInstance;
}

void cPowerManager::destroyInstance() {
  if (!m_pInstance) return;
  // The scheduler's callback holds a bare this, so it must go before the object may die;
  // m_scheduled turns the destructor's second unschedule() into a no-op.
  m_pInstance->unschedule();
  m_pInstance->release();
  m_pInstance = nullptr;
}

cPowerManager::~cPowerManager() { unschedule(); }

void cPowerManager::schedule() {
  engine::Director::getInstance()->getScheduler()->scheduleUpdate(this, 0, false,
                                                                  [this](float dt) { update(dt); });
  m_scheduled = true;
}

void cPowerManager::unschedule() {
  if (!m_scheduled) return;
  m_scheduled = false;
  engine::Director::getInstance()->getScheduler()->unscheduleUpdate(this);
}

void cPowerManager::EnableAutoLockScreenDelayed(float seconds) {
  m_fDelay = seconds;
  unschedule();
  schedule();
}

void cPowerManager::DisableAutoLockScreen() {
  unschedule();
  callHost("DisableAutoLockScreen");
}

void cPowerManager::EnableAutoLockScreen() { callHost("EnableAutoLockScreen"); }

void cPowerManager::update(float dt) {
  if (m_fDelay <= 0) return;
  m_fDelay -= dt;
  // With a delay of 60 and frames of 0.5, the 120th frame brings it to 0 and ends the countdown.
  if (m_fDelay <= 0) {
    unschedule();
    EnableAutoLockScreen();
  }
}
