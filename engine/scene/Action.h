#pragma once
// Actions change a node over time; the action manager steps them every
// frame from the scheduler, and a node's pause or cleanup reaches them.
#include <functional>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Node;

class Action : public Ref {
 public:
  static constexpr int kInvalidTag = -1;

  virtual void startWithTarget(Node* target) { m_target = target; }
  virtual void stop() { m_target = nullptr; }
  virtual bool isDone() const = 0;
  // dt: seconds since the previous step.
  virtual void step(float dt) = 0;
  Node* getTarget() const { return m_target; }
  void setTag(int tag) { m_tag = tag; }
  int getTag() const { return m_tag; }

 protected:
  Action() = default;
  Node* m_target = nullptr;  // not retained: the manager holds the target
  int m_tag = kInvalidTag;
};

// Runs over a duration; update(t) gets the progress 0..1.
class ActionInterval : public Action {
 public:
  void startWithTarget(Node* target) override;
  bool isDone() const override { return m_elapsed >= m_duration; }
  void step(float dt) override;
  virtual void update(float t) = 0;
  float getDuration() const { return m_duration; }
  float getElapsed() const { return m_elapsed; }

 protected:
  explicit ActionInterval(float duration);
  float m_duration;
  float m_elapsed = 0.f;
  bool m_firstTick = true;
};

class MoveTo : public ActionInterval {
 public:
  static MoveTo* create(float duration, const Vec2& position);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  MoveTo(float duration, const Vec2& end) : ActionInterval(duration), m_end(end) {}
  Vec2 m_start, m_end;
};

class MoveBy : public MoveTo {
 public:
  static MoveBy* create(float duration, const Vec2& delta);
  void startWithTarget(Node* target) override;

 private:
  MoveBy(float duration, const Vec2& delta) : MoveTo(duration, Vec2()), m_delta(delta) {}
  Vec2 m_delta;
};

class ScaleTo : public ActionInterval {
 public:
  static ScaleTo* create(float duration, float scale);
  static ScaleTo* create(float duration, float scaleX, float scaleY);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  ScaleTo(float duration, float sx, float sy) : ActionInterval(duration), m_endX(sx), m_endY(sy) {}
  float m_startX = 1.f, m_startY = 1.f, m_endX, m_endY;
};

// Multiplies the scale the node has when the action starts.
class ScaleBy : public ScaleTo {
 public:
  static ScaleBy* create(float duration, float scaleX, float scaleY);
  void startWithTarget(Node* target) override;

 private:
  ScaleBy(float duration, float sx, float sy) : ScaleTo(duration, 1.f, 1.f), m_byX(sx), m_byY(sy) {}
  float m_byX, m_byY;
};

// Turns the shorter way round to the angle (degrees).
class RotateTo : public ActionInterval {
 public:
  static RotateTo* create(float duration, float degrees);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  RotateTo(float duration, float degrees) : ActionInterval(duration), m_end(degrees) {}
  float m_start = 0.f, m_end, m_delta = 0.f;
};

class RotateBy : public ActionInterval {
 public:
  static RotateBy* create(float duration, float degrees);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  RotateBy(float duration, float degrees) : ActionInterval(duration), m_delta(degrees) {}
  float m_start = 0.f, m_delta;
};

class FadeTo : public ActionInterval {
 public:
  static FadeTo* create(float duration, uint8_t opacity);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), m_end(opacity) {}
  uint8_t m_start = 255, m_end;
};

// Colour to, or by signed steps per channel (saturating at 0 and 255).
class TintTo : public ActionInterval {
 public:
  static TintTo* create(float duration, const Color3B& color);
  static TintTo* createBy(float duration, int dr, int dg, int db);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  TintTo(float duration, int r, int g, int b, bool relative)
      : ActionInterval(duration), m_to{r, g, b}, m_relative(relative) {}
  int m_from[3] = {255, 255, 255};
  int m_to[3];
  bool m_relative;
};

class DelayTime : public ActionInterval {
 public:
  static DelayTime* create(float duration);
  void update(float) override {}

 private:
  explicit DelayTime(float duration) : ActionInterval(duration) {}
};

// Calls once, at its step.
class CallFunc : public ActionInterval {
 public:
  static CallFunc* create(std::function<void()> fn);
  void update(float t) override;

 private:
  explicit CallFunc(std::function<void()> fn) : ActionInterval(0.f), m_fn(std::move(fn)) {}
  std::function<void()> m_fn;
  bool m_called = false;
};

// Two actions one after the other; nest sequences for more.
class Sequence : public ActionInterval {
 public:
  static Sequence* create(ActionInterval* first, ActionInterval* second);
  ~Sequence() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 private:
  Sequence(ActionInterval* first, ActionInterval* second);
  ActionInterval* m_actions[2];
  float m_split;
  int m_last = -1;
};

// Two actions at once; the shorter one waits at its end.
class Spawn : public ActionInterval {
 public:
  static Spawn* create(ActionInterval* first, ActionInterval* second);
  ~Spawn() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 private:
  Spawn(ActionInterval* first, ActionInterval* second);
  ActionInterval* m_actions[2];
};

// The inner action `times` times in a row (at least once, at most
// kMaxTimes: an action without duration runs all its rounds in one step).
class Repeat : public ActionInterval {
 public:
  static constexpr unsigned kMaxTimes = 1000000;
  static Repeat* create(ActionInterval* inner, unsigned times);
  ~Repeat() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 private:
  Repeat(ActionInterval* inner, unsigned times);
  ActionInterval* m_inner;
  unsigned m_times;
  unsigned m_current = 0;
};

// The inner action's progress through a rate curve: In t^rate, Out
// t^(1/rate), InOut the first half In and the second Out.
class EaseRate : public ActionInterval {
 public:
  enum class Mode { In, Out, InOut };
  static EaseRate* create(ActionInterval* inner, Mode mode, float rate);
  ~EaseRate() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;

 private:
  EaseRate(ActionInterval* inner, Mode mode, float rate);
  ActionInterval* m_inner;
  Mode m_mode;
  float m_rate;
};

class Animation;

// Shows an animation's frames on a sprite, each for the animation's delay;
// on a node that is no sprite it only takes its time.
class Animate : public ActionInterval {
 public:
  static Animate* create(Animation* animation);
  ~Animate() override;
  void startWithTarget(Node* target) override;
  void update(float t) override;
  Animation* getAnimation() const { return m_animation; }

 private:
  explicit Animate(Animation* animation);
  Animation* m_animation;
  int m_shown = -1;
};

class RepeatForever : public Action {
 public:
  static RepeatForever* create(ActionInterval* inner);
  ~RepeatForever() override;
  void startWithTarget(Node* target) override;
  void stop() override;
  bool isDone() const override { return false; }
  void step(float dt) override;

 private:
  explicit RepeatForever(ActionInterval* inner);
  ActionInterval* m_inner;
};

}  // namespace engine
