-- Every native function of a fresh state called with no argument, with nil,
-- and, where its first argument is an object, with a released object and
-- with values of the wrong kind: each gives what its row gives for a missing
-- argument. A function marked echo ("nil" here) hands back its last
-- argument, so the wrong kinds are passed with a nil after them.
--
-- Results: "none" (no value), values as Lua shows them (texts quoted),
-- "address" / "null" for a light userdata (a null one), "number" for a value
-- that changes, "error" for a script error (a required argument), "ends"
-- for a function that ends or restarts the run (not called). Flags: object
-- (the first argument is an object), once (the result depends on earlier
-- calls: only the first call is checked).
local check = require("check")
local helper = vantor_test
check.truthy(helper, "the test helpers are open")

local expected = {}
for line in ([[
AI_Actor_FindPath = none
AI_Actor_GetMinCollectionId = -1
AI_Actor_SetActive = none
AI_Actor_UpdateInfo = none
AI_AddStaticObstacl = none
AI_Create_Actor = address
AI_Destory_Actor = none
AI_Enter_Scene = none
AI_Gen_Clearence = none
AI_Init_Env = none
AI_PathOp_SetEnable = none
AI_Path_CheckValidate = false
AI_Path_Clear = none
AI_Path_GetNextWayPoint = none
AI_Path_IsEmpty = true
AI_Path_PopNextWayPoint = true
AI_Register_PathListener = none
AI_SetActorId = none
AI_Set_DebugActor = none
AI_Sys_Start = none
AI_Sys_Stop = none
AI_Sys_Update = none
AI_Sys_UpdateObstacle = none
Add_DebugDrawRect = none | object
App_CleanRecordTextureCache = none
App_EncodeKYInfo = ""
App_GetIPAddress = nil
App_GetKYDevInfo = ""
App_GetPluginName = ""
App_GetSubVersionName = ""
App_IsSdkActive = false
App_KY_initReport = none
App_KY_makedealReport = none
App_KY_registerReport = none
App_KY_userloginReport = none
App_KY_userlogoutReport = none
App_Restart = ends
App_SdkClearLogoutCallBack = none
App_SdkGetAge = ""
App_SdkGetServerId = "HW"
App_SdkGetSessionId = ""
App_SdkGetUserId = ""
App_SdkInite = none
App_SdkIniteState = -1, ""
App_SdkIsInited = false
App_SdkLogin = none
App_SdkLogout = none
App_SdkSetLogoutCallBack = none
App_SdkShowFloatButton = none
App_SetDWB = none
App_SetSdkStringParam = none
App_ShowUserCenter = none
App_ShowWeb = none
App_ShowWebByUrl = none
App_StartRecordTextureCache = none
App_StopRecordTextureCache = none
CKDoCustom = none
CKDoEvent = none
CKDoGuide = none
CKDoLogin = none
CKDoPayed = none
CKDoRegister = none
CKDoViewBegin = none
CKDoViewEnd = none
CacheSpineResources = none
CalcCurPage = none | object
CheckItemOutSideAndMove = none | object
Clean_DebugDrawNode = none | object
ClearSpineSkeletonCache = none
ConvertSpriteToColorFadingSprite = null | object
CreateAnmiSpine = none
CreateClipView = address
CreateClipViewBySprite = null
CreateColorFadingSprite = null
CreateDuckScrollView = none | object
CreateFollowSprite = none | object
CreateMaskSprite = none
CreateMaskedSprite = none
CreateScrollView = nil | object
CreateStoryTalkClip = none | object
CreateUnPagedScrollView = none | object
Create_DebugDrawNode = nil | object
DA_BeginMission = none
DA_ChargeRequest = none
DA_ChargeSuccess = none
DA_FailMission = none
DA_FinishMission = none
DA_GameEvent = none
DA_ItemPurchase = none
DA_ItemUse = none
DA_Reward = none
DA_SetAccount = none
DA_SetAccountType = none
DA_SetGameServer = none
DA_SetLevel = none
DA_SetName = none
DoVesionUpdate = ends
ExitGame = ends
GameApp_BOOM = none
GameApp_ExtractApp = true | once
GameApp_GetCacheState = true
GameApp_GetExtractCurrCount = 0
GameApp_GetExtractTotalCount = 0
GameApp_GetVersion = "0.0.0"
GetASCIILength = 0
GetCurPage = none | object
GetCurrentTime = number
GetIDFA = ""
GetIDFV = ""
GetMacAdress = ""
GetScrollDownPos = none | object
GetScrollViewSize = nil, nil
GetSpineAnimationLength = 0 | object
GetUTF8CharAt = ""
GetUTF8StringLen = 0
GetUdId = ""
Http_Multi_Request = none
Http_Multi_Request2 = none
Http_Request = 0, 1 | once
Http_Response = 1, 0, "no response" | once
Http_SetMaxBodySize = none
IsScrollTouch = none | object
IsUseAppStore = false
JumpToPage = none | object
Net_TimeoutForRead = none
Net_TimeoutForTransfer = none
OpenMoveBack = none | object
ParseString = ""
ParseStringCN = ""
PlayGameMovie = false
PlaySpineAnimation = true | object
PlayTalkFadeIn = none | object
PlayTalkFadeOut = none | object
Random_Gen = 0 | once
Random_LastGen = 0
Random_Load = error
Random_Seed = none
ReplaceStringAll = ""
ScrollBarDragging = none | object
SetCanTouchDown = nil | object
SetDVLuaModuleName = none | object
SetDuckScrollBar = none | object
SetDuckScrollViewTouchClip = none | object
SetIsCheckMoveOut = none | object
SetLuaModuleName = none | object
SetMaskFollowNode = none | object
SetNodeZOrder = none | object
SetSchedulerAndActionsState = nil | object
SetSpineMix = none | object
SetSrcSpriteTex = nil | object
SetTTFStroke = none | object
SetTalkBar = none | object
SetTalkLuaModuleName = none | object
SetTgaFollowSprite = none | object
SetUNLuaModuleName = none | object
SetUnpageScrollBar = none | object
SetUnpagedScrollViewTouchClip = none | object
ShowEdgeUI = nil
Spin_SeteTimeScale = none
Spine_BindSlot = false | object
Spine_GetAnimations = none | object
Spine_GetBoneWorld = none | object
Spine_GetBones = none | object
Spine_GetSkins = none | object
Spine_GetSlotPos = none | object
Spine_GetSlotRelativePos = none | object
Spine_GetSlots = none | object
Spine_ResetPhysics = none | object
Spine_SetBonePosition = false | object
Spine_SetConstraintMix = false | object
Spine_SetSkin = none | object
Spine_SetSkins = false | object
SpriteEnableMask = none | object
SpriteRecoveryFading = none | object
SpriteStartFading = none | object
SpriteSupportEffect = none | object
StartShake = nil
Sys_SetAutoLockScreen = none
TalkingDataAppCpa_onCreateRole = none
TalkingDataAppCpa_onCustEvent = none
TalkingDataAppCpa_onLogin = none
TalkingDataAppCpa_onPay = none
TalkingDataAppCpa_onRegister = none
Trace_Assert = error
Trace_Erro = error
Trace_Info = error
Trace_Warn = error
UnPagedGetCurPos = none | object
UnPagedScrollBarDragging = none | object
UnPagedSetToPos = none | object
UnPagedSetToPosByIndex = none | object
VersionMg_ModuleName = none
VersionMgr_FileServer = none
VersionMgr_GetBaseVersion = 1
VersionMgr_GetCurState = -1
VersionMgr_GetCurrVersion = 1
VersionMgr_GetLeftFileSize = 0, 0, 0
VersionMgr_HasAnyErro = 0
VersionMgr_IsSkiped = 0
VersionMgr_OperatorName = none
VersionMgr_Start = none | once
VersionMgr_UpdateEnd = false
WeChatIsInstalled = nil
WeChatShareImage = nil
WeChatShareLink = nil
WeChatShareText = nil
addClipChild = none | object
ccpLerpBySpeed = none
changeIpAddrByNet = ""
combatSoundRegister = true
freshText = nil | object
localStorageGetItem = nil
localStorageRemoveItem = none
localStorageSetItem = none
openCheckChildEnabled = none | object
setCoeff = none | object
setSpriteTexture = nil | object
setSwallow = none | object
setTextfiledHidden = nil | object
snapshot = table
]]):gmatch("[^\n]+") do
  local name, result, flags = line:match("^(%S+) = ([^|]-)%s*|%s*(.*)$")
  if not name then name, result = line:match("^(%S+) = (.-)%s*$") end
  local row = { result = result }
  for flag in (flags or ""):gmatch("%S+") do row[flag] = true end
  expected[name] = row
end

local null = helper.address(0)
local function show(ok, ...)
  if not ok then return "error" end
  local out = {}
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    local t = type(v)
    if t == "string" then out[#out + 1] = string.format("%q", v)
    elseif t == "userdata" and v == null then out[#out + 1] = "null"
    elseif t == "userdata" and tolua.type(v) == "userdata" then out[#out + 1] = "address"
    elseif t == "userdata" then out[#out + 1] = tolua.type(v)
    elseif t == "table" or t == "function" then out[#out + 1] = t
    elseif t == "number" and i == 1 and select("#", ...) == 1 and v > 1e9 then out[#out + 1] = "number"
    else out[#out + 1] = tostring(v) end
  end
  return #out == 0 and "none" or table.concat(out, ", ")
end

-- The state's own functions, less Lua's and the test helpers.
local lua = {}
for name in ([[assert collectgarbage dofile error gcinfo getfenv getmetatable ipairs load loadfile
  loadstring module newproxy next pairs pcall print rawequal rawget rawset require select setfenv
  setmetatable tonumber tostring type unpack xpcall]]):gmatch("%S+") do
  lua[name] = true
end
local names = {}
for name, value in pairs(_G) do
  if type(value) == "function" and not lua[name] then names[#names + 1] = name end
end
table.sort(names)
local registered = {}
for _, name in ipairs(names) do
  registered[name] = true
  check.truthy(expected[name], name .. " has a row in this table")
end
for name, row in pairs(expected) do
  if not registered[name] then check.fail(name .. " is not registered") end
end

local function called(name, ...)
  if expected[name].result == "ends" then return end
  return true, show(pcall(_G[name], ...))
end

local scene = Scene:create()
Director:getInstance():runWithScene(scene)
local count = 0
for _, name in ipairs(names) do
  local row = expected[name]
  if row and row.result ~= "ends" then
    count = count + 1
    local _, none = called(name)
    check.eq(none, row.result, name .. "()")
    if not row.once then
      local _, withNil = called(name, nil)
      check.eq(withNil, row.result, name .. "(nil)")
    end
  end
end
print(string.format("%d functions checked with no argument", count))

-- A node that dies with this frame's pool, and wrong kinds of values.
local doomed = Node:create()
local released = helper.address(helper.addressOf(doomed))
doomed = nil
local wrong = { { "a text", "x" }, { "a number", 7 }, { "a table", {} }, { "a rectangle", Rect:new(0, 0, 1, 1) },
                { "a bare address", helper.address(0xdeadbeef) }, { "a scene", scene } }

local anyNode = { SetNodeZOrder = true, SetSchedulerAndActionsState = true, Create_DebugDrawNode = true,
                  CreateDuckScrollView = true, CreateUnPagedScrollView = true }

local frame = 0
engine.scheduleScript(function()
  frame = frame + 1
  if frame ~= 2 then return end
  local checked = 0
  for _, name in ipairs(names) do
    local row = expected[name]
    if row and row.object and not row.once then
      checked = checked + 1
      local _, r = called(name, released, nil)
      check.eq(r, row.result, name .. "(a released object)")
      for _, w in ipairs(wrong) do
        -- A scene is a live node: only functions of other kinds must refuse it.
        if w[1] ~= "a scene" or not anyNode[name] then
          local _, got = called(name, w[2], nil)
          check.eq(got, row.result, name .. "(" .. w[1] .. ")")
        end
      end
    end
  end
  print(string.format("%d object functions checked with released objects and wrong kinds", checked))
  check.eq(helper.stackFaults(), 0, "every function kept its stack promise")
  check.done()
end, 0)
