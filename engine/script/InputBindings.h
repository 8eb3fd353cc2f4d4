#pragma once
// The device's input for scripts, in the table `engine`: onKey(fn) hears key
// presses and releases (fn("pressed" or "released", key name); the back key
// is "back"), onTouch(fn) hears every touch that no handler swallowed
// (fn("began", "moved", "ended" or "cancelled", id, x, y) in design points).
// A nil fn removes the listener; both end with the state.
struct lua_State;

namespace engine {

void registerInputBindings(lua_State* L);

}  // namespace engine
