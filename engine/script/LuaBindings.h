#pragma once
// The engine's own script bindings: the classes "Director", "Node" and
// "Scene" (tolua++), tolua.cast, and the table `engine` with scheduleScript,
// unscheduleScript and writablePath. Opened in every fresh script state.
struct lua_State;

namespace engine {

void registerEngineBindings(lua_State* L);

}  // namespace engine
