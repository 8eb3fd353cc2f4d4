-- Checks for test games: each failure prints a FAIL line; done() prints PASS
-- when nothing failed and ends the game.
local check = {}
local failures = 0

local function fail(what, detail)
  failures = failures + 1
  print("FAIL " .. what .. (detail and (": " .. detail) or ""))
end

function check.eq(actual, expected, what)
  if actual ~= expected then
    fail(what, string.format("expected %q, got %q", tostring(expected), tostring(actual)))
  end
end

function check.near(actual, expected, what)
  if type(actual) ~= "number" or math.abs(actual - expected) > 0.01 then
    fail(what, string.format("expected %s, got %s", tostring(expected), tostring(actual)))
  end
end

function check.truthy(value, what)
  if not value then fail(what) end
end

function check.fail(what)
  fail(what)
end

function check.readFile(path)
  local f = io.open(path, "rb")
  if not f then return nil end
  local text = f:read("*a")
  f:close()
  return text
end

function check.done()
  if failures == 0 then print("PASS") end
  ExitGame()
end

return check
