-- Start-up: what the update script finds when it runs.
local check = require("check")
local writable = engine.writablePath()
local director = Director:getInstance()

local frame = director:getFrameSize()
local design, policy = director:getDesignResolution()
print(string.format("frame %dx%d design %.2fx%.2f %s", frame.width, frame.height, design.width, design.height, policy))
check.near(director:getContentScaleFactor(), 2, "content scale factor")
check.near(director:getAnimationInterval(), 1 / 30, "animation interval")

-- The log is open with its header line only.
check.eq(check.readFile(writable .. "log/vantor.csv"), "Message, Type, Function, Line, Time\n", "log file")

-- The local store holds its six default items.
check.eq(localStorageGetItem("Init"), "LocalStorage_InitOK", "store Init")
for _, key in ipairs({"Aoucunt", "PassWord", "Area", "AreaRecently1", "AreaRecently2"}) do
  check.eq(localStorageGetItem(key), "", "store " .. key)
end

-- The cache folder exists, named by the package version file, and the two
-- script search folders end the module path, the cache one first.
local cache = writable .. "quon/" .. (os.getenv("EXPECT_CACHE") or "1_1") .. "/caches/"
local probe = io.open(cache .. "probe", "w")
check.truthy(probe, "cache folder " .. cache .. " exists")
if probe then probe:close() os.remove(cache .. "probe") end
check.truthy(package.path:sub(-#(cache .. "script/?.lua;script/?.lua")) == cache .. "script/?.lua;script/?.lua",
             "module path ends with the script folders: " .. package.path)

-- cjson is preloaded, not global.
check.eq(rawget(_G, "cjson"), nil, "cjson is not a global")
check.eq(require("cjson").encode({1, 2}), "[1,2]", "cjson loads")
check.eq(TDGAAccount.kGenderMale, -1, "analytics constant")
check.eq(TalkingDataGA.onEvent("x", {}), nil, "analytics stub")
check.eq(GameApp_GetVersion(), "0.0.0", "version without a host")

check.done()
