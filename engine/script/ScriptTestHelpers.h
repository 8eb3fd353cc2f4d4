#pragma once
// Helpers that only test runs get (the environment variable
// VANTOR_TEST_HELPERS=1 when a state is made): the global table `vantor_test`
// with address(n), a bare address made from a number, addressOf(object), the
// number of an object's address, and stackFaults(), the count of native
// functions that broke their stack promise. They let a hostile test script
// hand the engine made-up addresses, which no game can make.
struct lua_State;

namespace engine {

void openScriptTestHelpersIfRequested(lua_State* L);

}  // namespace engine
