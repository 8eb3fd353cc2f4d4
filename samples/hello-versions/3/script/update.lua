-- The sample's update script, the first script of every start: copies the
-- package's resources into the cache, then brings the cache to the newest
-- resources of the file server named by HELLO_UPDATE_SERVER (a folder written
-- by `vantor publish`, as a file:// or http:// address ending in "/"). At the
-- end of the update the update manager runs script/main.lua and its OnBegin;
-- without a server the game starts as packaged.
local server = os.getenv("HELLO_UPDATE_SERVER")
if server == "" then server = nil end

print("hello: update script, version " .. GameApp_GetVersion())
local size, policy = Director:getInstance():getDesignResolution()
print(string.format("hello: design %.2fx%.0f (%s)", size.width, size.height, policy))

-- The update manager calls these by name in the table named by
-- VersionMg_ModuleName.
HelloUpdate = {}
function HelloUpdate.ShowCheckVersion()
  print("hello: checking the resource version")
end
function HelloUpdate.ShowBeginUpdate()
  print("hello: fetching the changed resources")
end

-- Prints a progress line only when its text changes: frames may run back to
-- back.
local shown
local function show(text)
  if text ~= shown then
    print(text)
    shown = text
  end
end

local function startUpdate()
  VersionMgr_FileServer(server)
  VersionMg_ModuleName("HelloUpdate")
  VersionMgr_Start()
end

GameApp_ExtractApp()
local phase = "extract"
local tick
tick = engine.scheduleScript(function()
  if phase == "extract" then
    if not GameApp_GetCacheState() then
      show(string.format("hello: extracting %d/%d", GameApp_GetExtractCurrCount(), GameApp_GetExtractTotalCount()))
      return
    end
    print(string.format("hello: cache ready, %d/%d entries copied", GameApp_GetExtractCurrCount(),
                        GameApp_GetExtractTotalCount()))
    if not server then
      engine.unscheduleScript(tick)
      require("main")
      OnBegin()
      return
    end
    print("hello: updating from " .. server)
    startUpdate()
    phase = "update"
  elseif VersionMgr_UpdateEnd() then
    engine.unscheduleScript(tick)
    print(string.format("hello: update ended, error %d, skipped %d, resources version %d", VersionMgr_HasAnyErro(),
                        VersionMgr_IsSkiped(), VersionMgr_GetCurrVersion()))
  else
    local leftKBytes, received, requested = VersionMgr_GetLeftFileSize()
    show(string.format("hello: update state %d, %d/%d files, %d KiB left", VersionMgr_GetCurState(), received,
                       requested, leftKBytes))
  end
end, 0)
