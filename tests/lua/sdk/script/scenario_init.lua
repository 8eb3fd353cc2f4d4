-- Code 4 sets the initialised flag with no function pending; initialising
-- again afterwards only logs "SDK inited".
return function(check)
  return function(tick)
    if tick == 1 then
      check.eq(App_SdkIsInited(), false, "not initialised before the answer")
      local state, message = App_SdkIniteState()
      check.eq(state, -1, "init state before the answer")
      check.eq(message, "", "no message before the answer")
    end
    if not App_SdkIsInited() then return false end
    local state, message = App_SdkIniteState()
    check.eq(state, 1, "init state")
    check.eq(message, "ready", "init message")
    App_SdkInite()
    local log = check.readFile(engine.writablePath() .. "log/vantor.csv") or ""
    check.truthy(log:find("SDK not inited", 1, true), "first initialisation logged")
    check.truthy(log:find("SDK inited", 1, true), "second initialisation only logged")
    for _, key in ipairs({"HW_APP_ID", "HW_APP_FLOATID", "HW_APP_FLOATKEY"}) do
      check.truthy(log:find(key, 1, true), key .. " logged")
    end
    return true
  end
end
