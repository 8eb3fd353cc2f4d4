-- Login, then the application goes to the background (frames 2 to 39) while
-- the plug-in answers: the function gets (code, message) on the first frame
-- after the foreground event, and only then.
return function(check)
  local calls = {}
  local director = Director:getInstance()
  local function onLogin(code, message)
    calls[#calls + 1] = {code = code, message = message, animating = director:isAnimating(),
                         frames = director:getTotalFrames()}
  end
  return function(tick)
    if tick == 1 then
      check.eq(App_IsSdkActive(), true, "plug-in loaded")
      check.eq(App_GetPluginName(), "UserHW", "plug-in name")
      check.eq(App_SdkGetSessionId(), "", "no session before login")
      App_SdkLogin(onLogin)
      return false
    end
    check.eq(#calls, 1, "login function called once, before the second tick")
    local call = calls[1] or {}
    check.eq(call.code, 7, "login code")
    check.eq(call.message, "welcome back", "login message")
    check.eq(call.animating, true, "called in the foreground")
    check.eq(call.frames, 1, "called on the first frame after the foreground event")
    check.eq(App_SdkIsInited(), true, "initialised by the init answer meanwhile")
    local state, message = App_SdkIniteState()
    check.eq(state, 1, "init state")
    check.eq(message, "welcome back", "last message")
    check.eq(App_SdkGetSessionId(), "sess-42", "session after login")
    check.eq(App_SdkGetUserId(), "player-9", "user id after login")
    check.eq(App_SdkGetAge(), "21", "age after login")
    return true
  end
end
