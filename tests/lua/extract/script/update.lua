-- Package extraction as the update script drives it: the first start of a
-- zip package copies its resources into the cache, the second finds the cache
-- ready; a folder package has nothing to copy. Frames run back to back, so
-- the copy spans many of them.
local check = require("check")
local run = tonumber(os.getenv("VANTOR_TEST_RUN"))
local folderPackage = os.getenv("EXPECT_FOLDER_PACKAGE") == "1"
local cache = engine.writablePath() .. "quon/4_2/caches/"
local entries = 4  -- VerisonPack.cfg, data/a.txt and the two scripts

check.eq(GameApp_GetCacheState(), false, "not ready before extraction is asked for")
check.eq(GameApp_ExtractApp(), true, "GameApp_ExtractApp")

if folderPackage or run == 2 then
  check.eq(GameApp_GetCacheState(), true, "ready at once")
  check.eq(GameApp_GetExtractTotalCount(), 0, "nothing counted")
  check.eq(GameApp_GetExtractCurrCount(), 0, "nothing copied")
  check.eq(check.readFile(cache .. "check.ver"), (not folderPackage) and "4" or nil, "stamp")
  check.done()
  return
end

check.eq(GameApp_GetExtractTotalCount(), entries, "total counted before the worker starts")
check.eq(GameApp_ExtractApp(), true, "a second call")
check.eq(GameApp_GetExtractTotalCount(), entries, "a second call counts nothing more")

local last = 0
engine.scheduleScript(function()
  local ready = GameApp_GetCacheState()
  local current = GameApp_GetExtractCurrCount()
  check.truthy(current >= last and current <= entries, "count rises within the total: " .. current)
  last = current
  if ready then
    check.eq(current, entries, "every entry copied")
    check.eq(check.readFile(cache .. "check.ver"), "4", "stamp holds the base version")
    check.eq(check.readFile(cache .. "assets/data/a.txt"), "a", "resource copied under assets/")
    check.eq(check.readFile(cache .. "assets/VerisonPack.cfg"), "4 2\n", "version file copied")
    check.done()
  end
end, 0)
