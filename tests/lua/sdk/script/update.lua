-- Channel SDK scenarios; SDK_SCENARIO names the one to run. The plug-in
-- loads at the start of the first frame (the host readies it before the
-- renderer), so every scenario starts from its first tick.
local check = require("check")
local scenario = require("scenario_" .. (os.getenv("SDK_SCENARIO") or "missing"))

local ticks = 0
local step = scenario(check)
engine.scheduleScript(function()
  ticks = ticks + 1
  if step(ticks) then check.done() end
end, 0)
