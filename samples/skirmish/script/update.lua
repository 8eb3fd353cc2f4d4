-- The first script of every start. It copies the package's resources into
-- the cache (only on the first start of a package version), then brings the
-- cache up to the newest resources of the sample's server: SKIRMISH_SERVER
-- names it (an http:// or file:// address ending in "/"; the update folders
-- are under "updates/"). The update manager then runs script/main.lua and its
-- OnBegin. Without a server the game starts as packaged.
local ui = require("ui")

local server = os.getenv("SKIRMISH_SERVER")
if server == "" then server = nil end

local director = Director:getInstance()
local win = director:getWinSize()
local scene = Scene:create()
scene:addChild(LayerColor:create(24, 28, 48, 255), -1)
ui.label(scene, "Skirmish", 40, win.width / 2, win.height - 110, { 255, 230, 140 })
local status = ui.label(scene, "preparing", 14, win.width / 2, 130, { 220, 220, 220 })
local bar = ui.bar(scene, win.width / 2 - 200, 96, 400, 14, { 90, 200, 110 })
director:runWithScene(scene)

-- What to do after each error of the update run. The game always starts:
-- the error only decides what to tell the player.
local advice = {
  [99000] = "no answer from the update server: playing the resources we have",
  [99031] = "no update published here: playing the resources we have",
  [99001] = "the update server refused: playing the resources we have",
  [99004] = "this build is too old for the server: install the new version",
}
local function adviceFor(code)
  return advice[code] or "the update failed; the next start tries again"
end

SkirmishUpdate = {}
function SkirmishUpdate.ShowCheckVersion()
  status:setString("checking for new resources")
end
function SkirmishUpdate.ShowBeginUpdate()
  status:setString("fetching new resources")
  print("skirmish: fetching the changed resources")
end

local function startGame()
  require("main")
  OnBegin()
end

GameApp_ExtractApp()
local phase = "extract"
local tick
tick = engine.scheduleScript(function()
  if phase == "extract" then
    local total = GameApp_GetExtractTotalCount()
    if not GameApp_GetCacheState() then
      status:setString(string.format("unpacking %d/%d", GameApp_GetExtractCurrCount(), total))
      bar.set(total > 0 and GameApp_GetExtractCurrCount() / total or 0)
      return
    end
    print(string.format("skirmish: cache ready, %d/%d entries copied", GameApp_GetExtractCurrCount(), total))
    bar.set(1)
    if not server then
      engine.unscheduleScript(tick)
      startGame()
      return
    end
    VersionMgr_FileServer(server .. "updates/")
    VersionMg_ModuleName("SkirmishUpdate")
    VersionMgr_Start()
    bar.set(0)
    phase = "update"
  elseif VersionMgr_UpdateEnd() then
    -- The manager runs script/main.lua and OnBegin itself once the run ends.
    engine.unscheduleScript(tick)
    local code = VersionMgr_HasAnyErro()
    print(string.format("skirmish: update ended, error %d, resources version %d", code, VersionMgr_GetCurrVersion()))
    if code ~= 0 then print("skirmish: " .. adviceFor(code)) end
  else
    local leftKBytes, received, requested = VersionMgr_GetLeftFileSize()
    if requested > 0 then
      bar.set(received / requested)
      status:setString(string.format("updating: %d/%d files, %d KiB to go", received, requested, leftKBytes))
    end
  end
end, 0)
