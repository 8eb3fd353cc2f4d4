-- The UI rows that reach engine objects, at --dt 0.05 in a 667x375 frame
-- (one point a pixel; touches at frame pixels (px, py) are at points
-- (px, 375 - py)). The test photographs frames 2 and 4 around a z order change.
local check = require("check")

local function results(...) return select("#", ...), ... end

-- ccpLerpBySpeed: {current, target, from, speed, dt, arrived, x, y}.
local p = function(x, y) return Point:new(x, y) end
for i, c in ipairs({
  { p(0, 0), p(10, 0), p(0, 0), 4, 1, false, 4, 0 },
  { p(0, 0), p(10, 0), p(0, 0), 4, 3, true, 10, 0 },
  { p(0, 0), p(10, 0), p(0, 0), 4, 2.5, false, 10, 0 },   -- ends on the target: not past it
  { p(2, 2), p(5, 5), p(5, 5), 1, 1, false, 3, 2 },       -- from = target: along (1, 0)
  { p(0, 0), p(0, -10), p(0, 0), 5, 1, false, 0, -5 },
  { p(3, 4), p(0, 0), p(6, 8), 10, 1, true, 0, 0 },
}) do
  local n, arrived, at = results(ccpLerpBySpeed(c[1], c[2], c[3], c[4], c[5]))
  check.eq(n, 2, "case " .. i .. " results")
  check.eq(arrived, c[6], "case " .. i .. " arrived")
  check.eq(tolua.type(at), "Point", "case " .. i .. " a new point")
  check.near(at.x, c[7], "case " .. i .. " x")
  check.near(at.y, c[8], "case " .. i .. " y")
end
do
  local target = p(10, 0)
  local _, at = ccpLerpBySpeed(p(0, 0), target, p(0, 0), 4, 3)
  at.x = 99
  check.eq(target.x, 10, "the result is a copy of the target")
  check.eq(select("#", ccpLerpBySpeed(p(0, 0), nil, p(0, 0), 4, 1)), 0, "no result without a point")
  check.eq(select("#", ccpLerpBySpeed(p(0, 0), Size:new(1, 1), p(0, 0), 4, 1)), 0, "a size is no point")
end

local scene = Scene:create()
Director:getInstance():runWithScene(scene)

-- Edit boxes: the refreshed text shows; the echo is the last argument.
local box = EditBox:create(Size:new(100, 30))
check.eq(freshText(box, "hello"), "hello", "freshText echo")
check.eq(box:getText(), "hello", "freshText shows the text")
freshText(box, nil)
check.eq(box:getText(), "hello", "freshText without a text")
check.eq(setTextfiledHidden(box, true), true, "setTextfiledHidden echo")
check.eq(SetCanTouchDown(box, false), false, "SetCanTouchDown echo")
check.eq(setTextfiledHidden(nil, true), true, "nothing without a box, still the echo")

local label = LabelTTF:create("outlined", "", 20)
check.eq(SetTTFStroke(label, Color3B:new(255, 0, 0), 2), 2, "SetTTFStroke echo")
check.eq(select("#", SetTTFStroke(label, nil, 2)), 0, "no colour: no result")
check.eq(select("#", SetTTFStroke(box, Color3B:new(255, 0, 0), 2)), 0, "an edit box is no label")

-- Z order: blue, added later, covers red where they overlap (x 150 .. 200)
-- until red is put above it at frame 3.
local red = LayerColor:create(255, 0, 0, 255, 100, 100)
red:setPosition(100, 100)
scene:addChild(red)
local blue = LayerColor:create(0, 0, 255, 255, 100, 100)
blue:setPosition(150, 100)
scene:addChild(blue)
check.eq(select("#", SetNodeZOrder(Node:create(), 3)), 0, "no result")

-- Two paged lists in the same place, both taking the touch; the first
-- registered hears it first. Neither swallows until the script says so in
-- the middle of the touch: from then on only the first one follows it.
local function list()
  local holder = Node:create()
  holder:setPosition(100, 350)
  scene:addChild(holder, -1)
  local content = Node:create()
  for _ = 1, 7 do
    local item = Node:create()
    item:setContentSize(100, 50)
    item:setAnchorPoint(Point:new(0, 1))
    content:addChild(item)
  end
  local view = CreateDuckScrollView(content, 3, 0, 0, 10, 1, 1, 20)
  local node = tolua.cast(view, "Layer")
  holder:addChild(node)
  node:setTouchEnabled(true)
  return node
end
local first, second = list(), list()
local function y(node) local _, vy = node:getPosition() return vy end
check.eq(select("#", setSwallow(first, true)), 0, "setSwallow gives no result")
setSwallow(first, false)
setSwallow(red, true)  -- a layer without a targeted handler: nothing

local frame = 0
engine.scheduleScript(function()
  frame = frame + 1
  if frame == 3 then SetNodeZOrder(red, 1) end
  if frame == 11 then
    check.eq(y(first), 15, "first list follows the touch")
    check.eq(y(second), 15, "second list follows the touch")
    setSwallow(first, true)
  end
  if frame == 12 then
    check.eq(y(first), 30, "first list goes on")
    check.eq(y(second), 15, "second list hears no more of the touch")
  end
  if frame == 20 then check.done() end
end, 0)
