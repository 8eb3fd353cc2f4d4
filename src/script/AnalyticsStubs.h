#pragma once
// The script names of the analytics service: functions that accept any
// arguments and do nothing, so game scripts written for it run unchanged.
struct lua_State;

void openAnalyticsStubs(lua_State* L);
