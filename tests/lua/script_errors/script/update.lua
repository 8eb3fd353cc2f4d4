-- Script errors as a run reports them: the entry script failing at its top
-- level (exit status 4), callbacks failing every frame (each distinct error
-- once), and what a reported error does to a headless run's end (status 5).
local case = os.getenv("ERROR_CASE")
local frames = 0
local function everyFrame(fn) engine.scheduleScript(function() frames = frames + 1; fn() end, 0) end

if case == "top" then
  error("entry fails at its top level")
elseif case == "callback" then
  everyFrame(function()
    if frames >= 2 then error("callback fails every frame") end
  end)
  engine.scheduleScript(function()
    if frames == 5 then error("another error, once") end
  end, 0)
elseif case == "repro" then
  -- The run goes on to its last frame, and then says that it failed.
  engine.scheduleScript(function() error("x") end, 0)
  everyFrame(function() if frames == 10 then print("frame 10 ran") end end)
elseif case == "stop" then
  -- --stop-on-error ends the run with the frame of the first error.
  everyFrame(function()
    if frames == 3 then error("first error at frame 3") end
    if frames > 3 then print("FAIL frame " .. frames .. " ran after the error") end
  end)
  -- Due after the failing one in the same frame: it does not run either.
  engine.scheduleScript(function()
    if frames >= 3 then print("FAIL a callback ran after the error in its frame") end
  end, 0)
elseif case == "exit" then
  -- The game's own exit after an error says so too.
  everyFrame(function()
    if frames == 2 then error("an error before the exit") end
    if frames == 4 then
      print("exiting")
      ExitGame()
    end
    if frames > 4 then print("FAIL frame " .. frames .. " ran after ExitGame") end
  end)
elseif case == "caught" then
  -- An error the script catches itself is no reported error.
  everyFrame(function()
    local ok = pcall(error, "caught by the script")
    if not ok and frames == 5 then print("PASS") end
  end)
end
