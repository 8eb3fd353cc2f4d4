-- Calls every native function of a fresh script state, and every method and
-- field accessor of every bound class, with hostile arguments, over two
-- frames: the second gets the objects that the first frame's pool released.
-- Errors are expected; a crash, a sanitizer report or a broken stack promise
-- is what fails.
local check = require("check")
local helper = vantor_test
check.truthy(helper, "the test helpers are open")

-- What a fresh state offers, read before anything else runs.
local standard = {}
for _, name in ipairs({"assert", "collectgarbage", "dofile", "error", "gcinfo", "getfenv", "getmetatable",
                       "ipairs", "load", "loadfile", "loadstring", "module", "newproxy", "next", "pairs", "pcall",
                       "print", "rawequal", "rawget", "rawlen", "rawset", "require", "select", "setfenv",
                       "setmetatable", "tonumber", "tostring", "type", "unpack", "xpcall", "coroutine", "debug",
                       "io", "jit", "math", "os", "package", "string", "table", "bit", "_G", "_VERSION",
                       "vantor_test", "check"}) do
  standard[name] = true
end
-- They end or restart the run, which the other tests cover.
local ending = {ExitGame = true, App_Restart = true, DoVesionUpdate = true}

local function isNative(f)
  return type(f) == "function" and debug.getinfo(f, "S").what == "C"
end

local targets = {}  -- {name, function, class table or nil}
local function addTable(prefix, t, class)
  local names = {}
  for k, v in pairs(t) do
    if type(k) == "string" and isNative(v) and k:sub(1, 2) ~= "__" then names[#names + 1] = k end
  end
  table.sort(names)
  for _, k in ipairs(names) do targets[#targets + 1] = {prefix .. k, t[k], class} end
end

local globals = {}
for name in pairs(_G) do
  if type(name) == "string" and not standard[name] then globals[#globals + 1] = name end
end
table.sort(globals)
for _, name in ipairs(globals) do
  local v = _G[name]
  if isNative(v) and not ending[name] then
    targets[#targets + 1] = {name, v}
  elseif type(v) == "table" then
    addTable(name .. ".", v, v)
    for _, accessors in ipairs({".get", ".set"}) do
      local fields = rawget(v, accessors)
      if type(fields) == "table" then addTable(name .. accessors .. ".", fields, v) end
    end
  end
end
addTable("tolua.", tolua)
print(string.format("fuzz: %d native functions", #targets))
check.truthy(#targets > 150, "the modules' functions are all there")

-- One live object of every class that can make one, as `self`.
local function sample(class)
  for _, make in ipairs({"getInstance", "create", "new"}) do
    local f = rawget(class, make)
    if f then
      local ok, object = pcall(f, class, 10, 10, 10, 10)
      if ok and type(object) == "userdata" then return object end
    end
  end
end

local longText = string.rep("ab\0%s%n\255", 700)
local function hostileValues(released)
  local co = coroutine.create(function() end)
  local values = {
    false, true, 0, -1, 1, 2 ^ 31 - 1, -2 ^ 31, 2 ^ 31, 2 ^ 53, 1e30, -1e30, 0 / 0, 1 / 0, -1 / 0, 1e-310,
    "", "a", "1e30", "script/update.lua", "/dev/zero", "../../etc/passwd", longText,
    {}, {1, 2, 3}, setmetatable({}, {__index = function() error("trap") end}),
    function() end, function() error("hostile callback") end, co, newproxy(true),
    helper.address(0), helper.address(8), helper.address(0xdeadbeef), helper.address(2 ^ 47 - 4096),
  }
  -- Engine objects of every kind, live and wrong for most functions.
  for _, make in ipairs({
    function() return Node:create() end, function() return Sprite:create() end,
    function() return LabelTTF:create("x", "", 12) end, function() return Point:new(1, 2) end,
    function() return Rect:new(0, 0, 4, 4) end, function() return Size:new(3, 3) end,
    function() return Color3B:new(1, 2, 3) end, function() return Director:getInstance() end,
    function() return Director:getInstance():getRunningScene() end,
  }) do
    local ok, object = pcall(make)
    if ok and object ~= nil then
      values[#values + 1] = object
      local at = helper.addressOf(object)
      if at > 0 then values[#values + 1] = helper.address(at + 8) end
    end
  end
  for _, object in ipairs(released) do values[#values + 1] = object end
  return values
end

local ownEntry
local calls, failures = 0, 0
local function call(f, ...)
  calls = calls + 1
  if not pcall(f, ...) then failures = failures + 1 end
end

-- FUZZ_TRACE=1 names each function before its calls, to find a crash.
local trace = os.getenv("FUZZ_TRACE") == "1"

local function fuzz(released)
  local values = hostileValues(released)
  for _, target in ipairs(targets) do
    local name, f, class = target[1], target[2], target[3]
    if trace then
      io.stderr:write("fuzz: ", name, "\n")
      io.stderr:flush()
    end
    local self = class and sample(class)
    call(f)
    for _, v in ipairs(values) do
      if not (f == engine.unscheduleScript and v == ownEntry) then
        call(f, v)
        call(f, v, v, v, v, v, v, v, v)
        call(f, 1, v, 2, v)
        if self ~= nil then
          call(f, self, v)
          call(f, self, v, v, v, v, v)
        end
      end
    end
  end
  collectgarbage()
end

local function releasable()
  local objects = {Node:create(), Sprite:create(), Scene:create(), Layer:create(), ScrollView:create(Size:new(5, 5))}
  local ok, actor = pcall(AI_Create_Actor, 1, 1, 0, 0, 0, 0)
  if ok and actor then
    AI_Destory_Actor(actor)
    objects[#objects + 1] = actor
  end
  return objects
end

local scene = Scene:create()
Director:getInstance():runWithScene(scene)
local released = releasable()
fuzz({})
print(string.format("fuzz frame 1: %d calls", calls))

local frame = 0
ownEntry = engine.scheduleScript(function()
  frame = frame + 1
  if frame < 2 then return end
  -- `released` were never attached: the first frame's pool freed them. This
  -- pass runs in a coroutine, whose stack is not the main state's.
  local co = coroutine.create(fuzz)
  local ok, err = coroutine.resume(co, released)
  check.truthy(ok, "the coroutine pass ran: " .. tostring(err))
  print(string.format("fuzz frame 2: %d calls, %d raised errors", calls, failures))
  check.eq(helper.stackFaults(), 0, "no native function broke its stack promise")
  check.done()
  engine.unscheduleScript(ownEntry)
  ExitGame()
end, 0)
