#pragma once
// Screen shake: an action that jitters its target around the position it
// had at the start, with a strength that dies away, and the one manager that
// keeps a single shake running at a time.
#include "engine/base/Geometry.h"
#include "engine/scene/Action.h"

namespace engine {
class Node;
}

class ShakeAction : public engine::ActionInterval {
 public:
  // Autoreleased; null when a value is not a finite number.
  static ShakeAction* createWithStrength(float duration, float strengthX, float strengthY);
  static ShakeAction* create(float duration, float strength);

  bool initWithDuration(float duration, float strengthX, float strengthY);
  void startWithTarget(engine::Node* target) override;
  // The progress comes from the elapsed time; t is not used.
  void update(float t) override;
  // Puts the target back where it started.
  void stop() override;

 protected:
  ShakeAction() : ActionInterval(0.f) {}

 private:
  engine::Vec2 m_initialPosition;
  float m_strengthX = 0.f;
  float m_strengthY = 0.f;

  // Shared by all shakes and never reset, so a new shake goes on turning
  // where the previous one stopped.
  static float s_signX;
  static float s_signY;
};

class ScreenShakeMgr {
 public:
  // Exists from library load; its destruction releases nothing, since the
  // engine may be gone by then.
  static ScreenShakeMgr* const ms_pInstance;

  // Stops a shake still running, puts the scene at (0, 0) and shakes it.
  void StartShake(float duration, float strength, engine::Node* scene);

 private:
  ShakeAction* m_pShake = nullptr;  // one reference held
};
