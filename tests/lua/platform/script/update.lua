-- The platform functions without a Java host: analytics and sharing do
-- nothing whatever they are given, device queries are empty.
local check = require("check")

local silent = {
  "App_SetDWB", "App_KY_initReport", "App_KY_userloginReport", "App_KY_registerReport",
  "App_KY_userlogoutReport", "App_KY_makedealReport", "CKDoLogin", "CKDoRegister", "CKDoGuide",
  "CKDoPayed", "CKDoCustom", "CKDoViewBegin", "CKDoViewEnd", "CKDoEvent",
  "DA_SetAccount", "DA_SetAccountType", "DA_SetName", "DA_SetLevel", "DA_SetGameServer", "DA_Reward",
  "DA_ItemPurchase", "DA_ItemUse", "DA_BeginMission", "DA_FinishMission", "DA_FailMission",
  "DA_GameEvent", "DA_ChargeRequest", "DA_ChargeSuccess",
}
local argumentSets = {{}, {1, "two", true}, {nil, {}, function() end, 3.5}}
for _, name in ipairs(silent) do
  for i, args in ipairs(argumentSets) do
    check.eq(select("#", _G[name](unpack(args, 1, 4))), 0, name .. " results, arguments " .. i)
  end
end

for _, name in ipairs({"WeChatIsInstalled", "WeChatShareText", "WeChatShareImage", "WeChatShareLink"}) do
  local count = select("#", _G[name](1, "a", "b", "c", "last"))
  check.eq(count, 1, name .. " gives one result")
  check.eq(_G[name](1, "a", "b", "c", "last"), nil, name .. " result")
end

local texts = {
  {"GetUdId", ""}, {"GetMacAdress", ""}, {"GetIDFA", ""}, {"GetIDFV", ""}, {"App_GetKYDevInfo", ""},
  {"App_SdkGetServerId", "HW"}, {"App_GetSubVersionName", ""},
}
for _, case in ipairs(texts) do check.eq(_G[case[1]](), case[2], case[1]) end
check.eq(App_EncodeKYInfo("uid=1", "x"), "", "App_EncodeKYInfo without the host's encryption")
check.eq(App_EncodeKYInfo(), "", "App_EncodeKYInfo without fields")
check.eq(IsUseAppStore(), false, "IsUseAppStore")
check.eq(PlayGameMovie("film.mp4", function() check.fail("film end without a host") end), false,
         "PlayGameMovie without a host")
check.eq(PlayGameMovie(), false, "PlayGameMovie without arguments")
check.eq(select("#", App_ShowWebByUrl("https://example.com/")), 0, "App_ShowWebByUrl results")
check.eq(select("#", App_ShowWebByUrl()), 0, "App_ShowWebByUrl without an address")
App_SetSdkStringParam(1)
App_SetSdkStringParam()
App_SdkShowFloatButton()

local ticks = 0
engine.scheduleScript(function()
  ticks = ticks + 1
  if ticks == 3 then check.done() end
end, 0)
