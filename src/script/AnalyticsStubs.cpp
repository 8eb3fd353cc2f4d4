#include "src/script/AnalyticsStubs.h"

#include <lua.hpp>
#include <tolua++.h>

#include "engine/script/ScriptArgs.h"

namespace {

// Arguments are ignored and nothing is returned, so a script that assigns the result of
// getDeviceId gets nil.
int doNothing(lua_State*) { return 0; }

// Both lists end with a null pointer, which stops the registration loops; a class without
// constants points to kNone, not to null.
struct StubClass {
  const char* name;
  const char* const* functions;
  const char* const* constants;
};

const char* const kTalkingDataGA[] = {"onStart", "onEvent", "setLocation", "getDeviceId", "onKill",
                                      "setVerboseLogDisabled", nullptr};
const char* const kAccountFunctions[] = {"setAccount", "setAccountName", "setAccountType", "setLevel",
                                         "setGender",  "setAge",         "setGameServer",  nullptr};
const char* const kAccountConstants[] = {
    "kAccountAnonymous", "kAccountRegistered", "kAccountSinaWeibo", "kAccountQQ",     "kAccountTencentWeibo",
    "kAccountND91",      "kAccountType1",      "kAccountType2",     "kAccountType3",  "kAccountType4",
    "kAccountType5",     "kAccountType6",      "kAccountType7",     "kAccountType8",  "kAccountType9",
    "kAccountType10",    "kGenderUnknown",     "kGenderMale",       "kGenderFemale",  nullptr};
const char* const kMission[] = {"onBegin", "onCompleted", "onFailed", nullptr};
const char* const kCurrency[] = {"onChargeRequest", "onChargeSuccess", "onReward", nullptr};
const char* const kItem[] = {"onPurchase", "onUse", nullptr};
const char* const kNone[] = {nullptr};

const StubClass kClasses[] = {
    {"TalkingDataGA", kTalkingDataGA, kNone},
    {"TDGAAccount", kAccountFunctions, kAccountConstants},
    {"TDGAMission", kMission, kNone},
    {"TDGAVirtualCurrency", kCurrency, kNone},
    {"TDGAItem", kItem, kNone},
};

const char* const kGlobals[] = {"TalkingDataAppCpa_onRegister", "TalkingDataAppCpa_onLogin",
                                "TalkingDataAppCpa_onCreateRole", "TalkingDataAppCpa_onPay",
                                "TalkingDataAppCpa_onCustEvent"};

}  // namespace

void openAnalyticsStubs(lua_State* L) {
  // tolua_cclass works on a type's metatable, so the types have to be registered before the
  // classes are opened.
  for (const StubClass& c : kClasses) tolua_usertype(L, c.name);
  tolua_module(L, nullptr, 0);
  // A null name opens the global table, so the classes become globals.
  tolua_beginmodule(L, nullptr);
  for (const StubClass& c : kClasses) {
    tolua_cclass(L, c.name, c.name, "", nullptr);
    tolua_beginmodule(L, c.name);
    // Every constant has the value -1, so scripts cannot tell two account types apart by comparing
    // them.
    for (const char* const* k = c.constants; *k; ++k) tolua_constant(L, *k, -1);
    for (const char* const* f = c.functions; *f; ++f) tolua_function(L, *f, script_args::guarded<doNothing>);
    tolua_endmodule(L);
  }
  // The class modules are closed by now, so these names land in the global table.
  for (const char* name : kGlobals) tolua_function(L, name, script_args::guarded<doNothing>);
  tolua_endmodule(L);
}
