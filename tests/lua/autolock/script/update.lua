-- The auto-lock countdown runs in frame time on the engine's scheduler and
-- survives a restart. Without a Java host the host calls show up only in the
-- engine log; frame markers go to the same standard error, so the test sees
-- where in the frame sequence each call happened (see CMakeLists.txt).
local check = require("check")
local phase = tonumber(localStorageGetItem("autolock.phase") or "0") + 1
localStorageSetItem("autolock.phase", tostring(phase))

local function marker(frame)
  io.stderr:write(string.format("autolock phase %d frame %d\n", phase, frame))
end

local frame = 0
engine.scheduleScript(function()
  frame = frame + 1
  if phase == 1 then
    if frame == 1 then Sys_SetAutoLockScreen(true) end
    if frame == 50 then
      marker(frame)
      Sys_SetAutoLockScreen(false)    -- keeps the screen on at once, cancels
      marker(frame + 1)
    end
    if frame == 51 then Sys_SetAutoLockScreen(true) end
    if frame == 60 then Sys_SetAutoLockScreen(true) end    -- restarts the countdown
    if frame == 100 then App_Restart() end
  else
    -- 40 updates ran in phase 1 (frames 61 to 100), the reset frame runs
    -- none: the 1920th update of 1/32 s comes with phase 2's frame 1880.
    if frame >= 1878 and frame <= 1881 then marker(frame) end
    if frame == 1885 then check.done() end
  end
end, 0)
