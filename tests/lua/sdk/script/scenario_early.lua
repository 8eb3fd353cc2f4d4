-- A login asked for at the very top of the update script, from a coroutine,
-- before the plug-in that the host readied before the renderer has loaded:
-- the request waits for the plug-in, and the answer reaches the function.
return function(check)
  local answered
  local co = coroutine.create(function()
    App_SdkLogin(function(code, message) answered = {code, message} end)
  end)
  check.truthy(coroutine.resume(co), "login from a coroutine")
  local start = os.time()
  return function()
    if not answered then
      -- Frames run back to back: wait in wall time for the plug-in's delay.
      if os.time() - start > 5 then
        check.fail("the early login was never answered")
        return true
      end
      return false
    end
    check.eq(answered[1], 7, "login code")
    check.eq(answered[2], "welcome back", "login message")
    return true
  end
end
