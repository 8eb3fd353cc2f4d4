/*
 * Registers the global script function snapshot in CLuaFun::s_luaState, which must be set first;
 * the function returns the one table that PushHeapSnapshot leaves.
 */
#include "src/script/ScriptBind_Util.h"

#include "engine/script/ScriptArgs.h"
#include "src/script/HeapSnapshot.h"
#include "src/script/LuaFun.h"

namespace {

int snapshot(lua_State* L) {
  PushHeapSnapshot(L);
  return 1;
}

}  // namespace

void ScriptBind_Util::Create() {
  using script_args::guarded;
  static const script_args::Function functions[] = {
      {"snapshot", guarded<snapshot>},
  };
  script_args::registerGlobals(CLuaFun::s_luaState, functions);
}
