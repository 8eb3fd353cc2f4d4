-- Screen shake and debug rectangles through the UI module's functions: the
-- very first shake, its decay to a standstill at the origin, a shake started
-- over a running one, and the rectangle node's list.
local check = require("check")
local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)

-- Echo results: the last argument comes back; without a scene nothing runs.
check.eq(StartShake(1, 10), 10, "no scene: the strength comes back")
check.eq(StartShake(1, 10, nil), nil, "nil scene")
check.eq(StartShake(1, 10, "not a node"), "not a node", "text for the scene")
local x0, y0 = scene:getPosition()
check.eq(x0 + y0, 0, "the scene has not moved")

-- The debug rectangle node, its parent and its list.
check.eq(Create_DebugDrawNode(nil, 3), 3, "no parent: z comes back")
local before = scene:getChildrenCount()
local rects = Create_DebugDrawNode(scene, 5)
check.eq(type(rects), "userdata", "node as a bare address")
check.eq(scene:getChildrenCount(), before + 1, "added to the parent")
check.eq(tolua.cast(rects, "Node"):getParent(), scene, "parent")
Add_DebugDrawRect(rects, Rect:new(10, 10, 40, 20))
Add_DebugDrawRect(rects, nil)
Add_DebugDrawRect(rects, Point:new(1, 2))
Add_DebugDrawRect(scene, Rect:new(0, 0, 5, 5))
Add_DebugDrawRect(nil, Rect:new(0, 0, 5, 5))
Clean_DebugDrawNode(scene)
Clean_DebugDrawNode(nil)
Clean_DebugDrawNode(rects)
Add_DebugDrawRect(rects, Rect:new(0, 0, 8, 8))

-- Frames run at 0.033 s. The first step sees no elapsed time: full strength.
check.eq(StartShake(1, 10, scene), scene, "the scene comes back")
local diagonals = { "++", "+-", "-+", "--" }
local function diagonal(x, y)
  return (x > 0 and "+" or "-") .. (y > 0 and "+" or "-")
end
local function following(d)
  for i, v in ipairs(diagonals) do
    if v == d then return diagonals[i % 4 + 1] end
  end
end

local frame = 0
local last
local phase = "first"
engine.scheduleScript(function()
  frame = frame + 1
  local x, y = scene:getPosition()
  if phase == "first" then
    local decay = math.log10(1 / math.sqrt(math.max(0.01, (frame - 1) * 0.033)))
    if frame == 1 then
      check.eq(diagonal(x, y), "++", "the very first step goes up and right")
    end
    if frame <= 30 then
      for _, v in ipairs({ x, y }) do
        check.truthy(math.abs(v) >= 5 * decay - 0.01 and math.abs(v) <= 10 * decay + 0.01,
                     string.format("frame %d: offset %.3f within the decayed strength %.3f", frame, v, 10 * decay))
      end
      if last then check.eq(diagonal(x, y), following(last), "frame " .. frame .. " turns on") end
      last = diagonal(x, y)
    end
    if frame == 32 then
      check.eq(x, 0, "back at the origin (x)")
      check.eq(y, 0, "back at the origin (y)")
      scene:setPosition(40, 30)
      StartShake(2, 10, scene)
      phase = "second"
      frame = 0
      last = nil
    end
  elseif phase == "second" then
    if frame == 1 then
      check.truthy(math.abs(x) >= 5 and math.abs(x) <= 10, "about the origin, not (40, 30)")
    end
    last = diagonal(x, y)
    if frame == 5 then
      StartShake(1, 4, scene)
      local sx, sy = scene:getPosition()
      check.eq(sx, 0, "a new shake starts from the origin (x)")
      check.eq(sy, 0, "a new shake starts from the origin (y)")
      phase = "third"
      frame = 0
    end
  else
    if frame == 1 then
      check.truthy(math.abs(x) >= 2 and math.abs(x) <= 4, "the new strength")
      check.eq(diagonal(x, y), following(last), "the turn goes on from the replaced shake")
    end
    if frame == 40 then
      check.eq(x, 0, "third shake ends at the origin (x)")
      check.eq(y, 0, "third shake ends at the origin (y)")
      check.done()
    end
  end
end, 0)
