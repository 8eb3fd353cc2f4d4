-- Script errors as a run reports them: the entry script failing at its top
-- level (exit status 4), and callbacks failing every frame (each distinct
-- error once).
local case = os.getenv("ERROR_CASE")
if case == "top" then
  error("entry fails at its top level")
elseif case == "callback" then
  local frames = 0
  engine.scheduleScript(function()
    frames = frames + 1
    if frames >= 2 then error("callback fails every frame") end
  end, 0)
  engine.scheduleScript(function()
    if frames == 5 then error("another error, once") end
  end, 0)
end
