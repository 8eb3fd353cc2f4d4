-- A callback request still under way when the game restarts: its answer
-- arrives in the fresh state, where its functions no longer exist, and is
-- dropped without a call and without a script error.
local check = require("check")
local base = os.getenv("VANTOR_TEST_HTTP")
local run = tonumber(localStorageGetItem("http_restart.run") or "0") + 1
localStorageSetItem("http_restart.run", tostring(run))

if run == 1 then
  Http_Multi_Request(function() print("FAIL success function of the old state called") end,
                     function() print("FAIL failure function of the old state called") end,
                     false, base .. "/slow", "old")
  App_Restart()
else
  -- Sent after the old request, with the same delay: when this answer is in,
  -- the old one has been delivered (or dropped) already.
  local answered = false
  Http_Multi_Request(function(body)
    check.eq(body, "slow", "answer in the new state")
    answered = true
  end, function(code, err) check.fail("new request failed: " .. code .. " " .. err) end, false, base .. "/slow", "new")
  local frames = 0
  engine.scheduleScript(function()
    if answered then frames = frames + 1 end
    if frames == 2 then check.done() end
  end, 0)
end
