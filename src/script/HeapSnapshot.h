#pragma once
// The script heap snapshot: every table, userdata, function and thread
// reachable from the registry, with the objects that refer to it and under
// which name. It only reads the state; its working sets live in a scratch
// state of their own.
struct lua_State;

// Pushes the snapshot table (object address as light userdata -> text).
void PushHeapSnapshot(lua_State* L);
