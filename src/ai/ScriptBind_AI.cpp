/*
 * Lets Lua scripts drive the navigation system through global functions that read arguments from
 * the Lua stack, call AISystem or one AIActor, and push the result. Actors travel to the script as
 * bare addresses, so each handle is checked against the system's actor set before use. Without an
 * AISystem, calls that need it do nothing or push a fallback such as nil or -1. Search results go
 * the other way, through the path listener into the callback that the script registered for the
 * actor.
 */
#include "src/ai/ScriptBind_AI.h"

#include "engine/scene/Scene.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"
#include "src/ai/AISystem.h"
#include "src/script/LuaFun.h"

namespace {

using script_args::boolean;
using script_args::integer;
using script_args::number;

AISystem* System() { return AISystem::ms_pInstance; }

// An actor handle is accepted only while it names an actor of the actor set;
// anything else, a destroyed actor included, counts as nil.
AIActor* ActorArg(lua_State* L, int index) {
  AISystem* sys = System();
  if (!sys) return nullptr;
  auto* actor = static_cast<AIActor*>(script_args::address(L, index));
  // A non-null result also proves that the system exists, so callers may use System() without a
  // second check.
  return sys->HasActor(actor) ? actor : nullptr;
}

class ScriptPathListener : public AIPathListener {
 public:
  void OnPathSearched(const engine::ScriptCallback* listener, bool found) override {
    if (!listener) return;
    // The lambda returns the number of values it pushed; a second argument for the script would
    // need a return of 2.
    listener->call("path listener", [found](lua_State* L) {
      lua_pushboolean(L, found);
      return 1;
    });
  }
};

int AI_Init_Env(lua_State* L) {
  const int32_t tile = integer(L, 1);
  // A tile size below 1 would divide by zero in every conversion.
  if (tile > 0) GridTileSize = tile;
  if (AISystem* sys = System()) {
    sys->SetDebugFlags(integer(L, 2));
    sys->SetSearchesPerUpdate(integer(L, 3));
  }
  return 0;
}

int AI_Sys_Start(lua_State* L) {
  if (AISystem* sys = System()) sys->Start(integer(L, 1), integer(L, 2), integer(L, 3), integer(L, 4));
  return 0;
}

int AI_Sys_Stop(lua_State*) {
  if (AISystem* sys = System()) sys->Stop();
  return 0;
}

int AI_Sys_UpdateObstacle(lua_State*) {
  if (AISystem* sys = System()) sys->UpdateAllObstacle();
  return 0;
}

int AI_Create_Actor(lua_State* L) {
  AISystem* sys = System();
  if (!sys) {
    lua_pushnil(L);
    return 1;
  }
  // Script arguments 1, 2 and 4 go into the allocation; 3, 5 and 6 are set afterwards.
  AIActor* actor = sys->AllocateActor(integer(L, 1), integer(L, 2), integer(L, 4));
  actor->SetMovementClass(integer(L, 3));
  actor->SetReportMode(integer(L, 5));
  actor->SetKind(integer(L, 6));
  // Light userdata has no finalizer, so dropping the handle in Lua does not destroy the actor;
  // AI_Destory_Actor must be called.
  lua_pushlightuserdata(L, actor);
  return 1;
}

int AI_Destory_Actor(lua_State* L) {
  if (AIActor* actor = ActorArg(L, 1)) System()->DestoryActor(actor);
  return 0;
}

int AI_Sys_Update(lua_State* L) {
  if (AISystem* sys = System()) sys->Update(float(number(L, 1)));
  return 0;
}

int AI_Actor_UpdateInfo(lua_State* L) {
  AIActor* actor = ActorArg(L, 1);
  if (!actor) return 0;
  actor->SetTurn(AI_GetUnitDir(integer(L, 2)));
  actor->SetPositiion(float(integer(L, 3)), float(integer(L, 4)));
  return 0;
}

int AI_Actor_FindPath(lua_State* L) {
  if (AIActor* actor = ActorArg(L, 1))
    System()->RequestPath(actor, float(number(L, 2)), float(number(L, 3)), boolean(L, 4));
  return 0;
}

int AI_Path_GetNextWayPoint(lua_State* L) {
  AIActor* actor = ActorArg(L, 1);
  // Returning 0 gives the script no values, so both coordinates read as nil.
  if (!actor || actor->Waypoints().empty()) return 0;
  // Waypoints are stored in reverse, with the next one last, so taking one off is a pop_back that
  // moves no other element.
  const AIPoint& next = actor->Waypoints().back();
  lua_pushnumber(L, next.x);
  lua_pushnumber(L, next.y);
  return 2;
}

// Tells whether the path is used up after the pop: with two waypoints the first call gives false,
// the second true. An unaccepted actor or an already empty path gives true as well, so a loop that
// pops until true ends.
int AI_Path_PopNextWayPoint(lua_State* L) {
  AIActor* actor = ActorArg(L, 1);
  bool empty = true;
  if (actor && !actor->Waypoints().empty()) {
    actor->Waypoints().pop_back();
    empty = actor->Waypoints().empty();
  }
  lua_pushboolean(L, empty);
  return 1;
}

int AI_Path_CheckValidate(lua_State* L) {
  AIActor* actor = ActorArg(L, 1);
  lua_pushboolean(L, actor && System()->CheckPathValidate(*actor));
  return 1;
}

int AI_Actor_SetActive(lua_State* L) {
  if (AIActor* actor = ActorArg(L, 1)) actor->SetActive(boolean(L, 2));
  return 0;
}

int AI_Actor_GetMinCollectionId(lua_State* L) {
  AIActor* actor = ActorArg(L, 1);
  lua_pushinteger(L, actor ? System()->GetMinCollectionId(*actor) : -1);
  return 1;
}

int AI_SetActorId(lua_State* L) {
  if (AIActor* actor = ActorArg(L, 1)) actor->SetId(integer(L, 2));
  return 0;
}

int AI_AddStaticObstacl(lua_State* L) {
  if (AISystem* sys = System()) sys->AddStaticObstacle(integer(L, 1), integer(L, 2), integer(L, 3), integer(L, 4));
  return 0;
}

int AI_Path_IsEmpty(lua_State* L) {
  AIActor* actor = ActorArg(L, 1);
  lua_pushboolean(L, !actor || actor->Waypoints().empty());
  return 1;
}

int AI_Path_Clear(lua_State* L) {
  if (AIActor* actor = ActorArg(L, 1)) actor->Waypoints().clear();
  return 0;
}

int AI_Set_DebugActor(lua_State*) { return 0; }

int AI_Gen_Clearence(lua_State*) {
  if (AISystem* sys = System()) sys->GenClearenceMap();
  return 0;
}

int AI_Enter_Scene(lua_State* L) {
  if (AISystem* sys = System()) sys->SetScene(script_args::object<engine::Scene>(L, 1));
  return 0;
}

int AI_Register_PathListener(lua_State* L) {
  AIActor* actor = ActorArg(L, 1);
  if (actor) actor->SetListener(engine::ScriptCallback::take(L, 2));
  return 0;
}

int AI_PathOp_SetEnable(lua_State* L) {
  if (AIActor* actor = ActorArg(L, 1)) actor->SetRequestEnabled(boolean(L, 2));
  return 0;
}

}  // namespace

// One static listener can serve all actors because it holds no state and gets the callback as an
// argument. It outlives the AISystem that GameApp deletes, and its receiver must not delete it.
AIPathListener* ScriptBind_AI::PathListener() {
  static ScriptPathListener listener;
  return &listener;
}

// CLuaFun::s_luaState must already hold the new state: GameApp::ReloadScriptSystem sets it before
// the module creators run, and repeats both on each reload, since globals belong to one Lua state.
void ScriptBind_AI::Create() {
  using script_args::guarded;
  static const script_args::Function functions[] = {
      {"AI_Init_Env", guarded<AI_Init_Env>},
      {"AI_Sys_Start", guarded<AI_Sys_Start>},
      {"AI_Sys_Stop", guarded<AI_Sys_Stop>},
      {"AI_Sys_UpdateObstacle", guarded<AI_Sys_UpdateObstacle>},
      {"AI_Create_Actor", guarded<AI_Create_Actor>},
      {"AI_Destory_Actor", guarded<AI_Destory_Actor>},
      {"AI_Sys_Update", guarded<AI_Sys_Update>},
      {"AI_Actor_UpdateInfo", guarded<AI_Actor_UpdateInfo>},
      {"AI_Actor_FindPath", guarded<AI_Actor_FindPath>},
      {"AI_Path_GetNextWayPoint", guarded<AI_Path_GetNextWayPoint>},
      {"AI_Path_PopNextWayPoint", guarded<AI_Path_PopNextWayPoint>},
      {"AI_Path_CheckValidate", guarded<AI_Path_CheckValidate>},
      {"AI_Actor_SetActive", guarded<AI_Actor_SetActive>},
      {"AI_Actor_GetMinCollectionId", guarded<AI_Actor_GetMinCollectionId>},
      {"AI_SetActorId", guarded<AI_SetActorId>},
      {"AI_AddStaticObstacl", guarded<AI_AddStaticObstacl>},
      {"AI_Path_IsEmpty", guarded<AI_Path_IsEmpty>},
      {"AI_Path_Clear", guarded<AI_Path_Clear>},
      {"AI_Set_DebugActor", guarded<AI_Set_DebugActor>},
      {"AI_Gen_Clearence", guarded<AI_Gen_Clearence>},
      {"AI_Enter_Scene", guarded<AI_Enter_Scene>},
      {"AI_Register_PathListener", guarded<AI_Register_PathListener>},
      {"AI_PathOp_SetEnable", guarded<AI_PathOp_SetEnable>},
  };
  script_args::registerGlobals(CLuaFun::s_luaState, functions);
}
