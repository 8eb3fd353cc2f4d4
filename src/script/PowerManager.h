#pragma once
// Screen auto-lock through the host: the per-frame countdown runs on the
// engine's scheduler (frame time, so it pauses in the background) and the
// host's static Java methods keep the screen on or let it lock.
#include "engine/base/Ref.h"

class cPowerManager : public engine::Ref {
 public:
  static cPowerManager* getInstance();
  static void destroyInstance();

  // The screen may lock again `seconds` of frame time from now; calling it
  // again restarts the countdown.
  void EnableAutoLockScreenDelayed(float seconds);
  // Keeps the screen on now and cancels a pending countdown.
  void DisableAutoLockScreen();
  void EnableAutoLockScreen();

  void update(float dt);

  float GetDelay() const { return m_fDelay; }

 private:
  cPowerManager() = default;
  ~cPowerManager() override;

  void schedule();
  void unschedule();

  static cPowerManager* m_pInstance;

  float m_fDelay = 0;
  bool m_scheduled = false;
};
