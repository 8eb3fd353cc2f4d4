// The engine's actions for scripts: interval actions, their combinations and
// eases, a call of a script function, frame animations; run, stop by tag and
// stop all on a node. Actions are autoreleased: run or combine one in the
// frame that made it.
#include <memory>
#include <vector>

#include <lua.hpp>

#include "engine/base/RefPtr.h"
#include "engine/scene/Action.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Node.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"
#include "engine/script/bindings/BindingSupport.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using namespace bindings;
using script_args::checkObject;
using script_args::guarded;

// fn(node) once each time the action runs (each round of a repeat included).
class ScriptCallFunc : public ActionInterval {
 public:
  // The constructor is private, so every ScriptCallFunc is made here and is autoreleased.
  static ScriptCallFunc* create(lua_State* L, int index) {
    auto* action = new ScriptCallFunc(L, index);
    action->autorelease();
    return action;
  }
  // Clears the flag that update sets, so an action started again calls its function again.
  void startWithTarget(Node* target) override {
    ActionInterval::startWithTarget(target);
    m_called = false;
  }
  void update(float) override {
    if (m_called) return;
    // Set before the call, so an update reached from inside the function does not call it a second
    // time.
    m_called = true;
    Node* target = m_target;
    // The function may stop this action, or remove the node.
    RefPtr<Ref> keep(this);
    // The 1 returned by the lambda is the count of arguments pushed. The function's own result is
    // ignored, and after a reload call() returns 0 without pushing, so the action passes as an
    // empty step.
    m_callback.call("action script function", [target](lua_State* S) {
      pushNode(S, target);
      return 1;
    });
  }

 private:
  // Made with length 0, yet still an ActionInterval, which is what intervalArgs demands of the
  // parts of a Sequence or Spawn.
  ScriptCallFunc(lua_State* L, int index) : ActionInterval(0.f), m_callback(L, index) {}
  ScriptCallback m_callback;
  bool m_called = false;
};

// The first match wins, so ActionInterval and Action come last. A class without a test of its own,
// such as MoveTo, goes out under a more general name and offers scripts only that class's methods.
const char* classOfAction(Action* action) {
  if (dynamic_cast<ScriptCallFunc*>(action)) return "CallFunc";
  if (dynamic_cast<Animate*>(action)) return "Animate";
  if (dynamic_cast<Sequence*>(action)) return "Sequence";
  if (dynamic_cast<Spawn*>(action)) return "Spawn";
  if (dynamic_cast<Repeat*>(action)) return "Repeat";
  if (dynamic_cast<RepeatForever*>(action)) return "RepeatForever";
  if (dynamic_cast<EaseRate*>(action)) return "EaseRate";
  if (dynamic_cast<ActionInterval*>(action)) return "ActionInterval";
  return "Action";
}

// The duration is argument 2 because a call like MoveTo:create(...) passes the class itself as
// argument 1. Zero, negative numbers and NaN all fail the test d > 0 and give 0, so -3 becomes an
// action without length.
float duration(lua_State* L) {
  const double d = script_args::checkNumber(L, 2);
  return d > 0 ? script_args::saturateToFloat(d) : 0.f;
}

int moveTo_create(lua_State* L) {
  pushAction(L, MoveTo::create(duration(L), script_args::checkPoint(L, 3)));
  return 1;
}

int moveBy_create(lua_State* L) {
  pushAction(L, MoveBy::create(duration(L), script_args::checkPoint(L, 3)));
  return 1;
}

// (duration, scale) or (duration, scaleX, scaleY)
int scaleTo_create(lua_State* L) {
  // Read first because it serves twice, as scaleX and as the default for scaleY: (1, 2) scales
  // both axes by 2, while (1, 2, 3) gives 2 and 3.
  const float sx = script_args::checkFloat(L, 3);
  pushAction(L, ScaleTo::create(duration(L), sx, script_args::optFloat(L, 4, sx)));
  return 1;
}

int scaleBy_create(lua_State* L) {
  const float sx = script_args::checkFloat(L, 3);
  pushAction(L, ScaleBy::create(duration(L), sx, script_args::optFloat(L, 4, sx)));
  return 1;
}

int rotateTo_create(lua_State* L) {
  pushAction(L, RotateTo::create(duration(L), script_args::checkFloat(L, 3)));
  return 1;
}

int rotateBy_create(lua_State* L) {
  pushAction(L, RotateBy::create(duration(L), script_args::checkFloat(L, 3)));
  return 1;
}

int fadeIn_create(lua_State* L) {
  // FadeIn has no class of its own behind it: it is a FadeTo that ends at 255, as FadeOut is one
  // that ends at 0.
  pushAction(L, FadeTo::create(duration(L), 255));
  return 1;
}

int fadeOut_create(lua_State* L) {
  pushAction(L, FadeTo::create(duration(L), 0));
  return 1;
}

int fadeTo_create(lua_State* L) {
  // Saturated rather than cast, since converting a double outside 0 to 255 straight to uint8_t is
  // undefined.
  pushAction(L, FadeTo::create(duration(L), script_args::saturate<uint8_t>(script_args::checkNumber(L, 3))));
  return 1;
}

// (duration, r, g, b) or (duration, Color3B)
int tintTo_create(lua_State* L) {
  pushAction(L, TintTo::create(duration(L), script_args::optColor(L, 3)));
  return 1;
}

int tintBy_create(lua_State* L) {
  // Channels are signed changes, so they are not held to 0 to 255. The remainder keeps the sign
  // and the value within -511 to 511: 600 becomes 88 and -600 becomes -88.
  auto channel = [L](int i) { return script_args::truncateToInt32(script_args::checkNumber(L, i)) % 512; };
  pushAction(L, TintTo::createBy(duration(L), channel(3), channel(4), channel(5)));
  return 1;
}

int delayTime_create(lua_State* L) {
  pushAction(L, DelayTime::create(duration(L)));
  return 1;
}

int callFunc_create(lua_State* L) {
  // Checked here because ScriptCallback takes a non-function without complaint and stays empty;
  // the mistake would otherwise surface only as an action that does nothing.
  script_args::checkFunction(L, 2);
  pushAction(L, ScriptCallFunc::create(L, 2));
  return 1;
}

// The interval actions of arguments 2.. or of a list at 2.
std::vector<ActionInterval*> intervalArgs(lua_State* L) {
  std::vector<ActionInterval*> actions;
  // A table at 2 is read as the whole list, and arguments after it are ignored.
  if (lua_istable(L, 2)) {
    const int n = static_cast<int>(lua_objlen(L, 2));
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, 2, i);
      // The pointer is used after the pop; the list at argument 2 still refers to the object, so
      // popping does not drop its last reference.
      ActionInterval* a = script_args::object<ActionInterval>(L, -1);
      lua_pop(L, 1);
      // The error is reported against argument 2, the list, so the message has to name the item.
      if (!a) luaL_argerror(L, 2, lua_pushfstring(L, "item %d is no live interval action", i));
      actions.push_back(a);
    }
  } else {
    for (int i = 2; i <= lua_gettop(L); ++i) actions.push_back(checkObject<ActionInterval>(L, i, "ActionInterval"));
  }
  // Reached by an empty list as well as by no arguments. combine relies on this check, as back()
  // of an empty vector is undefined.
  if (actions.empty()) luaL_argerror(L, 2, "at least one action expected");
  return actions;
}

// Folds from the right: a, b, c runs as a then (b then c).
template <class Pair>
ActionInterval* combine(const std::vector<ActionInterval*>& actions) {
  ActionInterval* result = actions.back();
  // The index is lowered in the test, so the unsigned value never wraps inside the body. For a, b,
  // c it starts at 2: the first round has i = 1 and pairs b with c, the second has i = 0 and pairs
  // a with that result.
  for (size_t i = actions.size() - 1; i-- > 0;) result = Pair::create(actions[i], result);
  return result;
}

int sequence_create(lua_State* L) {
  const auto actions = intervalArgs(L);
  // Sequence::create takes a pair, so a single action is joined with a delay of 0 and the script
  // still receives a Sequence.
  pushAction(L, actions.size() == 1 ? Sequence::create(actions[0], DelayTime::create(0.f)) : combine<Sequence>(actions));
  return 1;
}

int spawn_create(lua_State* L) {
  const auto actions = intervalArgs(L);
  pushAction(L, actions.size() == 1 ? Spawn::create(actions[0], DelayTime::create(0.f)) : combine<Spawn>(actions));
  return 1;
}

int repeat_create(lua_State* L) {
  ActionInterval* inner = checkObject<ActionInterval>(L, 2, "ActionInterval");
  const double times = script_args::checkNumber(L, 3);
  // Written as a negated range so that NaN, which fails every comparison, is refused too. The
  // range is checked before the conversion to unsigned.
  if (!(times >= 1 && times <= Repeat::kMaxTimes)) return luaL_argerror(L, 3, "at least 1 and at most 1000000 expected");
  pushAction(L, Repeat::create(inner, script_args::saturate<unsigned>(times)));
  return 1;
}

int repeatForever_create(lua_State* L) {
  ActionInterval* inner = checkObject<ActionInterval>(L, 2, "ActionInterval");
  // An inner action without length is refused, so each round of the endless repeat takes time.
  if (inner->getDuration() <= 0.f) return luaL_argerror(L, 2, "an action that takes time expected");
  pushAction(L, RepeatForever::create(inner));
  return 1;
}

// One body for EaseIn, EaseOut and EaseInOut. The mode is a template argument, so each instance is
// a plain function that guarded can wrap.
template <EaseRate::Mode M>
int ease_create(lua_State* L) {
  ActionInterval* inner = checkObject<ActionInterval>(L, 2, "ActionInterval");
  const double rate = script_args::optNumber(L, 3, 2);
  // The rate is 2 when left out. Zero, negative numbers and NaN fail the range, as does anything
  // above 100.
  if (!(rate > 0 && rate <= 100)) return luaL_argerror(L, 3, "a rate above 0 and at most 100 expected");
  pushAction(L, EaseRate::create(inner, M, static_cast<float>(rate)));
  return 1;
}

int animate_create(lua_State* L) {
  Animation* animation = checkObject<Animation>(L, 2, "Animation");
  pushAction(L, Animate::create(animation));
  return 1;
}

int action_setTag(lua_State* L) {
  checkObject<Action>(L, 1, "Action")->setTag(script_args::checkInteger(L, 2));
  return 0;
}

int action_getTag(lua_State* L) {
  lua_pushinteger(L, checkObject<Action>(L, 1, "Action")->getTag());
  return 1;
}

int action_isDone(lua_State* L) {
  lua_pushboolean(L, checkObject<Action>(L, 1, "Action")->isDone());
  return 1;
}

int action_getDuration(lua_State* L) {
  // Asks for an ActionInterval, not just an Action, because the duration is read through that
  // class.
  lua_pushnumber(L, checkObject<ActionInterval>(L, 1, "ActionInterval")->getDuration());
  return 1;
}

// Node side

}  // namespace

namespace bindings {
void pushAction(lua_State* L, Action* action) {
  // A null action is pushed as nil, so the name chosen for it is never used.
  pushObject(L, action, action ? classOfAction(action) : "Action");
}
}  // namespace bindings

void registerActionBindings(lua_State* L) {
  using E = EaseRate::Mode;
  // Each entry gives a class, its base and its methods, and a base stands above the classes that
  // name it; keep that order when adding one. EaseRate has no methods but must be listed, as
  // classOfAction pushes all three eases under that name. RepeatForever sits under Action, so
  // scripts find no getDuration on it.
  script_args::registerClasses(
      L, {
             {"Action",
              "",
              {{"setTag", guarded<action_setTag>},
               {"getTag", guarded<action_getTag>},
               {"isDone", guarded<action_isDone>}}},
             {"ActionInterval", "Action", {{"getDuration", guarded<action_getDuration>}}},
             {"MoveTo", "ActionInterval", {{"create", guarded<moveTo_create>}}},
             {"MoveBy", "ActionInterval", {{"create", guarded<moveBy_create>}}},
             {"ScaleTo", "ActionInterval", {{"create", guarded<scaleTo_create>}}},
             {"ScaleBy", "ActionInterval", {{"create", guarded<scaleBy_create>}}},
             {"RotateTo", "ActionInterval", {{"create", guarded<rotateTo_create>}}},
             {"RotateBy", "ActionInterval", {{"create", guarded<rotateBy_create>}}},
             {"FadeIn", "ActionInterval", {{"create", guarded<fadeIn_create>}}},
             {"FadeOut", "ActionInterval", {{"create", guarded<fadeOut_create>}}},
             {"FadeTo", "ActionInterval", {{"create", guarded<fadeTo_create>}}},
             {"TintTo", "ActionInterval", {{"create", guarded<tintTo_create>}}},
             {"TintBy", "ActionInterval", {{"create", guarded<tintBy_create>}}},
             {"DelayTime", "ActionInterval", {{"create", guarded<delayTime_create>}}},
             {"CallFunc", "ActionInterval", {{"create", guarded<callFunc_create>}}},
             {"Sequence", "ActionInterval", {{"create", guarded<sequence_create>}}},
             {"Spawn", "ActionInterval", {{"create", guarded<spawn_create>}}},
             {"Repeat", "ActionInterval", {{"create", guarded<repeat_create>}}},
             {"RepeatForever", "Action", {{"create", guarded<repeatForever_create>}}},
             {"EaseRate", "ActionInterval", {}},
             {"EaseIn", "EaseRate", {{"create", guarded<ease_create<E::In>>}}},
             {"EaseOut", "EaseRate", {{"create", guarded<ease_create<E::Out>>}}},
             {"EaseInOut", "EaseRate", {{"create", guarded<ease_create<E::InOut>>}}},
             {"Animate", "ActionInterval", {{"create", guarded<animate_create>}}},
         });
}

}  // namespace engine
