-- A logout function receives code 6 (here from the user centre) and stays
-- the pending function: the next result (code 5) reaches it too, as does a
-- logout's code 3; once cleared, the logout's own function gets code 3.
return function(check)
  local seen = {}
  local function record(name)
    return function(code, message) seen[#seen + 1] = name .. " " .. code .. " " .. message end
  end
  local expected = {"g 6 account switched", "g 5 float shown", "g 3 logout success", "h 3 logout success"}
  local started = {}
  local function once(n, action)
    if #seen == n and not started[n] then
      started[n] = true
      action()
    end
  end
  return function(tick)
    once(0, function()
      App_SdkSetLogoutCallBack(record("g"))
      App_ShowUserCenter()
    end)
    once(1, function() App_SdkShowFloatButton(true) end)
    once(2, function() App_SdkLogout(record("h")) end)
    once(3, function()
      App_SdkClearLogoutCallBack()
      App_SdkLogout(record("h"))
    end)
    if #seen < #expected then return false end
    for i, text in ipairs(expected) do check.eq(seen[i], text, "result " .. i) end
    return true
  end
end
