-- Device services through the Java host; DEVICE_HOST names what it offers.
-- The host readies the channel SDK from its own thread before the renderer
-- starts, and reports the film's end twice from another thread before the
-- first frame.
local full = os.getenv("DEVICE_HOST") == "full"
local failures = 0
local function eq(actual, expected, what)
  if actual ~= expected then
    failures = failures + 1
    print(string.format("FAIL %s: expected %q, got %q", what, tostring(expected), tostring(actual)))
  end
end

local encoded = "%3Cprogramme%3Dmirso%26appid%3Dky-77%26channel%3DHW%26uid%3D5+x%3E"
eq(GetUdId(), full and "udid-\195\169-42" or "", "GetUdId")
eq(GetMacAdress(), full and "02:00:00:00:00:01" or "", "GetMacAdress")
eq(App_GetKYDevInfo(), full and "model=Desk top;os=linux" or "", "App_GetKYDevInfo")
eq(App_EncodeKYInfo("uid=5 x", "unused"), full and encoded or "", "App_EncodeKYInfo")

local ends = 0
eq(PlayGameMovie("film/intro.mp4", function() ends = ends + 1 end, true), full, "PlayGameMovie")

local ticks = 0
engine.scheduleScript(function()
  ticks = ticks + 1
  if ticks == 1 then
    eq(ends, 1, "film end on the first frame")
    -- The main activity readied the SDK before the renderer existed: the
    -- manager ran on the first frame; no plug-in is registered in this host.
    local log = io.open(engine.writablePath() .. "log/vantor.csv")
    local text = log and log:read("*a") or ""
    if log then log:close() end
    eq(text:find("SDK not inited", 1, true) ~= nil, true, "channel SDK readied")
    eq(App_IsSdkActive(), false, "no plug-in in this host")
  end
  if ticks == 5 then
    eq(ends, 1, "film end called once")
    if failures == 0 then print("PASS") end
    ExitGame()
  end
end, 0)
