-- App_Restart: nothing happens during the call; at the next frame every
-- scheduled script callback is gone and this script runs in a fresh state.
local check = require("check")
local run = tonumber(localStorageGetItem("restart.run") or "0") + 1
localStorageSetItem("restart.run", tostring(run))

if run == 1 then
  check.eq(rawget(_G, "FIRST_STATE"), nil, "fresh state at first")
  FIRST_STATE = true
  engine.scheduleScript(function()
    if localStorageGetItem("restart.run") ~= "1" then print("FAIL old callback ran after the restart") end
  end, 0)
  local frames = 0
  engine.scheduleScript(function()
    frames = frames + 1
    if frames == 2 then
      App_Restart()
      localStorageSetItem("restart.after", "still running")
    end
  end, 0)
else
  check.eq(run, 2, "update script ran once more")
  check.eq(rawget(_G, "FIRST_STATE"), nil, "no trace of the first state")
  check.eq(localStorageGetItem("restart.after"), "still running", "App_Restart returned into its caller")
  local frames = 0
  engine.scheduleScript(function()
    frames = frames + 1
    if frames == 3 then check.done() end
  end, 0)
end
