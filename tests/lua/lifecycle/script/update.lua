-- The application's trips to the background (--background 3:6 and 8:10):
-- engine.onPause runs before the frames stop, engine.onResume after they
-- run again; nil stops a function, and a non-function is refused.
local check = require("check")
local frames = 0
local heard = {}
engine.scheduleScript(function()
  frames = frames + 1
  if frames == 6 then
    check.eq(table.concat(heard, " "), "pause@2 resume@2 pause@4", "what the game heard")
    check.done()
  end
end, 0)
engine.onPause(function() heard[#heard + 1] = "pause@" .. frames end)
engine.onResume(function()
  heard[#heard + 1] = "resume@" .. frames
  engine.onResume(nil)
end)
local ok, message = pcall(engine.onPause, 5)
check.truthy(not ok and message:find("function or nil expected"), "a number is refused: " .. tostring(message))
