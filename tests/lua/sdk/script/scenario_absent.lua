-- Without the plug-in every getter is empty and login calls nothing.
return function(check)
  local called = false
  return function(tick)
    if tick == 1 then
      check.eq(App_IsSdkActive(), false, "no plug-in")
      check.eq(App_GetPluginName(), "", "no plug-in name")
      check.eq(App_SdkGetSessionId(), "", "session id")
      check.eq(App_SdkGetAge(), "", "age")
      check.eq(App_SdkGetUserId(), "", "user id")
      check.eq(App_SdkGetServerId(), "HW", "server id")
      App_SdkSetLogoutCallBack(function() called = true end)
      App_SdkLogin(function() called = true end)
      App_SdkLogout(function() called = true end)
      App_ShowUserCenter()
      App_SdkShowFloatButton(true)
      App_SetSdkStringParam(1, "text")
      App_SdkInite()
    end
    if tick < 60 then return false end
    check.eq(called, false, "no function called")
    check.eq(App_SdkIsInited(), false, "never initialised")
    local state, message = App_SdkIniteState()
    check.eq(state, -1, "init state")
    check.eq(message, "", "no message")
    return true
  end
end
