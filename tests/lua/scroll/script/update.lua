-- List widgets driven by the touches of --input; SCROLL_SCENARIO names the
-- scenario. Each scenario returns its view's position reader and a table
-- of frames: what the view shows after that frame (position along its axis,
-- page) and the module calls made during it, plus script actions to run.
-- The game prints every frame's position and the test compares them.
local check = require("check")
local name = os.getenv("SCROLL_SCENARIO") or "missing"
local scenario = require("scenario_" .. name)

local scene = Scene:create()
Director:getInstance():runWithScene(scene)

-- The module the views call: every call is kept as "name arg".
local calls = {}
local function recorder()
  return setmetatable({}, { __index = function(_, fn)
    return function(...)
      local args = { fn }
      for _, a in ipairs({ ... }) do args[#args + 1] = tostring(a) end
      calls[#calls + 1] = table.concat(args, " ")
    end
  end })
end
ListCalls = recorder()

local run = scenario(check, scene)
local frame = 0
engine.scheduleScript(function()
  frame = frame + 1
  local made = calls
  calls = {}
  print(string.format("frame %d pos %.4f%s", frame, run.position(), #made > 0 and (" calls " .. table.concat(made, ", ")) or ""))
  local want = run.frames[frame]
  if want then
    if want.pos then check.near(run.position(), want.pos, "frame " .. frame .. " position") end
    if want.page then check.eq(GetCurPage(run.view), want.page, "frame " .. frame .. " page") end
    check.eq(table.concat(made, ", "), table.concat(want.calls or {}, ", "), "frame " .. frame .. " calls")
    if want.action then want.action() end
  elseif #made > 0 and not run.anyCalls then
    check.fail("frame " .. frame .. ": unexpected calls " .. table.concat(made, ", "))
  end
  if frame == run.last then check.done() end
end, 0)
