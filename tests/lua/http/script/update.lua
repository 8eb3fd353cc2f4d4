-- HTTP requests for scripts against the server that http_server.py started:
-- the callback requests first (all at once), then the polled request step by
-- step over frames.
local check = require("check")
local base = os.getenv("VANTOR_TEST_HTTP")
local refused = "http://127.0.0.1:" .. os.getenv("VANTOR_TEST_REFUSED_PORT") .. "/echo"

local JSON = '{"name": "vantor", "list": [1, 2, 3], "text": "a b\\u00e9"}'
local function bigText()
  local parts = {}
  for i = 0, 8333 do parts[#parts + 1] = string.format("%05d ", i) end
  return table.concat(parts):sub(1, 50000)
end
-- libcurl refuses a URL with a literal space before sending anything.
local BAD_URL = "URL using bad/illegal format or missing URL"
local function connectError(err) return type(err) == "string" and err:lower():find("connect") ~= nil end

check.truthy(base, "server address given")
-- Bounds of hostile answers: a body cap and an overall deadline per transfer.
local CAP = 4 * 1024 * 1024
Http_SetMaxBodySize(CAP)
Net_TimeoutForTransfer(2)
local function emptyBlocks()
  return "\x78\x01" .. string.rep("\0\0\0\xff\xff", math.floor(3 * 1024 * 1024 / 5))
end
local state, code, text = Http_Response()
check.eq(state, 0, "response after start-up: state")
check.eq(code, 0, "response after start-up: code")
check.eq(text, "no response", "response after start-up: text")

-- name, function, post, URL, parameters, expected body or (code, error check).
local M, M2 = Http_Multi_Request, Http_Multi_Request2
local cases = {
  {"multi get", M, false, base .. "/echo", "a=1&b=2", body = "GET /echo?a=1&b=2\n"},
  {"multi get spaces", M, false, base .. "/echo", "a=1 b=2", body = "GET /echo?a=1%20b=2\n"},
  {"multi get empty", M, false, base .. "/echo", "", body = "GET /echo?\n"},
  {"multi post", M, true, base .. "/echo", "a=1&b=2", body = "POST /echo\na=1&b=2"},
  {"multi post spaces", M, true, base .. "/echo", "a=1 b=2", body = "POST /echo\na=1%20b=2"},
  {"multi2 get", M2, false, base .. "/echo", "a=1&b=2", body = "GET /echo?a=1&b=2\n"},
  {"multi2 get spaces", M2, false, base .. "/echo", "a=1 b=2", code = -1,
   err = function(e) return e == BAD_URL end},
  {"multi2 post", M2, true, base .. "/echo", "a=1&b=2", body = "POST /echo\na=1&b=2"},
  {"multi2 post spaces", M2, true, base .. "/echo", "a=1 b=2", body = "POST /echo\na=1 b=2"},
  {"status 404", M, false, base .. "/status/404", "", code = 404,
   err = function(e) return e == "HTTP status 404" end},
  {"refused", M, false, refused, "", code = -1, err = connectError},
  {"gzip body", M, false, base .. "/gzip", "", body = JSON},
  {"zlib body", M2, false, base .. "/zlib", "", body = JSON},
  {"plain json", M, false, base .. "/json", "", body = JSON},
  {"empty body", M, false, base .. "/empty", "", body = ""},
  {"50000 bytes cut", M, false, base .. "/big", "", body = bigText():sub(1, 40960)},
  {"nul in plain body", M, false, base .. "/nul-plain", "", body = "ab\0cd"},
  {"nul in gzip body", M, false, base .. "/nul-gzip", "", body = "before"},
  {"one-byte body", M, false, base .. "/one", "", body = "1"},
  {"endless body", M, false, base .. "/endless", "", code = -1,
   err = function(e) return e == "Body larger than " .. CAP .. " bytes" end},
  -- Inflation gives up past its input bound and hands the body on as it came.
  {"endless empty deflate blocks", M, false, base .. "/empty-blocks", "", body = emptyBlocks()},
}

local results = {}
-- The functions handed over, held weakly: once the native side has let go of
-- them after the call, a collection removes them.
local watched = setmetatable({}, {__mode = "k"})
for _, case in ipairs(cases) do
  local name = case[1]
  local function success(...)
    results[name] = results[name] or {calls = 0}
    local r = results[name]
    r.calls, r.kind, r.n, r.body = r.calls + 1, "success", select("#", ...), ...
  end
  local function failure(...)
    results[name] = results[name] or {calls = 0}
    local r = results[name]
    r.calls, r.kind, r.n = r.calls + 1, "failure", select("#", ...)
    r.code, r.err = ...
  end
  watched[success], watched[failure] = true, true
  check.eq(select("#", case[2](success, failure, case[3], case[4], case[5])), 0, name .. ": no results")
end
-- No functions: nothing to call, nothing breaks.
Http_Multi_Request(nil, nil, false, base .. "/json", "")
Http_Multi_Request2("not a function", 7, true, base .. "/echo", "x")

local function checkCallbacks()
  for _, case in ipairs(cases) do
    local name, r = case[1], results[case[1]]
    check.eq(r.calls, 1, name .. ": called once")
    if case.body then
      check.eq(r.kind, "success", name .. ": success function")
      check.eq(r.n, 1, name .. ": one argument")
      check.eq(r.body, case.body, name .. ": body")
    else
      check.eq(r.kind, "failure", name .. ": failure function")
      check.eq(r.n, 2, name .. ": two arguments")
      check.eq(r.code, case.code, name .. ": code")
      check.truthy(case.err(r.err), name .. ": error text " .. tostring(r.err))
    end
  end
  collectgarbage("collect")
  collectgarbage("collect")
  check.eq(next(watched), nil, "callback functions released after their request")
end

-- post, URL, parameters, expected code and text (or a check of the text).
local polled = {
  {false, base .. "/echo", "a=1 b=2", 200, "GET /echo?a=1%20b=2\n"},
  {true, base .. "/echo", "a=1 b=2", 200, "POST /echo\na=1%20b=2"},
  {false, base .. "/gzip", "", 200, JSON},
  {false, base .. "/status/500", "", 500, "HTTP status 500"},
  {false, refused, "", -1, connectError},
  -- Bytes keep coming, so only the overall deadline ends it and frees the slot.
  {false, base .. "/trickle", "", -1, "Transfer time-out: not complete after 2 s"},
  {false, base .. "/one", "", 200, "1"},
}
local step, waiting = 0, false
local function pack(...) return {n = select("#", ...), ...} end

local function startPolled()
  step = step + 1
  local p = polled[step]
  local what = "polled " .. step
  local first = pack(Http_Request(p[1], p[2], p[3]))
  check.eq(first.n, 2, what .. ": first call gives two values")
  check.eq(first[1], 0, what .. ": state before")
  check.eq(first[2], 1, what .. ": new state")
  local second = pack(Http_Request(p[1], p[2], p[3]))
  check.eq(second.n, 1, what .. ": a call while busy gives one value")
  check.eq(second[1], 1, what .. ": state while busy")
  local s, c, t = Http_Response()
  check.eq(s, 1, what .. ": under way")
  check.eq(c, 0, what .. ": no code yet")
  check.eq(t, "no response", what .. ": no text yet")
  waiting = true
end

local function pollPolled()
  local s, c, t = Http_Response()
  if s == 1 then return end
  local p = polled[step]
  local what = "polled " .. step
  check.eq(s, 2, what .. ": answer ready")
  check.eq(c, p[4], what .. ": code")
  if type(p[5]) == "function" then
    check.truthy(p[5](t), what .. ": text " .. tostring(t))
  else
    check.eq(t, p[5], what .. ": text")
  end
  s, c, t = Http_Response()
  check.eq(s, 0, what .. ": idle after the answer")
  check.eq(c, 0, what .. ": code reset")
  check.eq(t, "no response", what .. ": text reset")
  waiting = false
end

local phase = "callbacks"
engine.scheduleScript(function()
  if phase == "callbacks" then
    for _, case in ipairs(cases) do
      if not results[case[1]] then return end
    end
    checkCallbacks()
    phase = "polled"
  elseif phase == "polled" then
    if waiting then
      pollPolled()
    elseif step < #polled then
      startPolled()
    else
      check.done()
    end
  end
end, 0)
