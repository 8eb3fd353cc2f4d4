// The application's trips to the background and back for scripts
// (engine.onPause, engine.onResume) and the host's statistics overlay
// (engine.showStats).
#include <lua.hpp>

#include "engine/scene/Director.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

// One function of each kind for the process: a reload's state sets its own,
// and one left by an older state calls nothing. Kept to the end of the
// process, so none is destroyed after the registry it looks itself up in.
ScriptCallback* g_onPause = nullptr;
ScriptCallback* g_onResume = nullptr;

int setCallback(lua_State* L, ScriptCallback** slot) {
  if (!lua_isnoneornil(L, 1) && !lua_isfunction(L, 1)) return script_args::typeError(L, 1, "function or nil");
  delete *slot;
  *slot = lua_isfunction(L, 1) ? new ScriptCallback(L, 1) : nullptr;
  return 0;
}

int engine_onPause(lua_State* L) { return setCallback(L, &g_onPause); }
int engine_onResume(lua_State* L) { return setCallback(L, &g_onResume); }

int engine_showStats(lua_State* L) {
  Director::getInstance()->setStatsShown(script_args::boolean(L, 1, true));
  return 0;
}

}  // namespace

void registerAppBindings(lua_State* L) {
  using script_args::guarded;
  script_args::registerTable(L, "engine",
                             {
                                 {"onPause", guarded<engine_onPause>},
                                 {"onResume", guarded<engine_onResume>},
                                 {"showStats", guarded<engine_showStats>},
                             });
}

void notifyScriptsOfBackground(bool background) {
  const ScriptCallback* callback = background ? g_onPause : g_onResume;
  if (callback) callback->call(background ? "engine.onPause" : "engine.onResume", [](lua_State*) { return 0; });
}

}  // namespace engine
