-- A restart voids the functions handed to the SDK: an answer that arrives
-- after it must not reach the new state's function that happens to get the
-- same handler id.
return function(check)
  local run = tonumber(localStorageGetItem("sdk.run") or "0") + 1
  localStorageSetItem("sdk.run", tostring(run))
  return function(tick)
    if run == 1 then
      if tick == 1 then
        App_SdkSetLogoutCallBack(function() print("FAIL the old logout function was called") end)
        App_SdkLogin(function() print("FAIL the old login function was called") end)
        App_Restart()
      end
      return false
    end
    if tick == 1 then
      -- Refs the same handler ids as the two functions of the first run.
      PlayGameMovie("none.mp4", function() print("FAIL an old handler id reached a new function") end)
      PlayGameMovie("none.mp4", function() print("FAIL an old handler id reached a new function") end)
      local _, message = App_SdkIniteState()
      check.eq(message, "", "no message after the restart")
    end
    local _, message = App_SdkIniteState()
    return message == "account switched"
  end
end
