-- The story dialogue clip at --dt 0.05 in a 667x375 frame (one point a
-- pixel). Clip 1 (284 wide, the width at which the bars reach their ends) is
-- read frame by frame through its bars: bar A stands at 148 - 139 * w / 284.
-- It opens (asked twice), is paused and resumed with its holder, opens to
-- its end, closes, turns back while closing, opens again and closes. Clip 2
-- (300 x 80 at (333.5, 250), the engine layer's anchor (0.5, 0.5)) opens with
-- no module and is photographed by the test at frames 1 and 40.
local check = require("check")
local dt = 0.05

local scene = Scene:create()
Director:getInstance():runWithScene(scene)
local win = Director:getInstance():getWinSize()
check.eq(win.width, 667, "design width")

local calls = {}
TalkCalls = setmetatable({}, { __index = function(_, fn)
  return function(...)
    check.eq(select("#", ...), 0, fn .. " gets no arguments")
    calls[#calls + 1] = fn
  end
end })

local function clipOf(width, height, x, y, colour)
  local layer = Layer:create()
  layer:setContentSize(Size:new(width, height))
  layer:setPosition(x, y)
  local clip = CreateStoryTalkClip(layer)
  check.eq(type(clip), "userdata", "a clip")
  -- Larger than the clip on every side: only the band may show of it.
  local picture = LayerColor:create(colour[1], colour[2], colour[3], 255, width + 100, height + 120)
  picture:setPosition(-50, -60)
  check.eq(addClipChild(clip, picture, nil, nil), nil, "echo of the last argument")
  return clip, tolua.cast(clip, "Layer")
end

local holder = Node:create()
scene:addChild(holder)
local clip1, node1 = clipOf(284, 60, 333.5, 80, { 0, 255, 0 })
holder:addChild(node1)
local barA, barB = Sprite:create(), Sprite:create()
barA:setPosition(0, 20)
barB:setPosition(0, 20)
scene:addChild(barA)
scene:addChild(barB)
check.eq(SetTalkBar(clip1, barA, barB), barB, "echo")
check.eq(SetTalkLuaModuleName(clip1, "TalkCalls"), "TalkCalls", "echo")

local clip2, node2 = clipOf(300, 80, 333.5, 250, { 255, 0, 0 })
scene:addChild(node2)

-- The model the bars are checked against: the glide step of the lists.
local model = { w = 0, opening = false, closing = false, paused = false }
local function glide(target)
  local step = (target - model.w) * dt * 5
  if step > 10000 then step = 10000 elseif step < -10000 then step = -10000
  elseif step > 0 and step < 5 then step = 5 elseif step < 0 and step > -5 then step = -5 end
  if math.abs(target - model.w) < math.abs(step) then
    model.w = target
    return true
  end
  model.w = model.w + step
  return false
end
local function step(made)
  if model.paused then return end
  if model.opening and glide(284) then
    model.opening = false
    made[#made + 1] = "onFadeInEnd"
  end
  if model.closing and glide(0) then
    model.closing = false
    made[#made + 1] = "onFadeOutEnd"
  end
end

-- Script actions after a frame's update, with what they do to the model.
local actions = {
  [1] = function()
    check.eq(PlayTalkFadeIn(clip1), clip1, "echo")
    PlayTalkFadeIn(clip1)
    PlayTalkFadeIn(clip2)
    model.opening = true
  end,
  [3] = function()
    check.eq(SetSchedulerAndActionsState(holder, true), true, "echo")
    model.paused = true
  end,
  [6] = function()
    SetSchedulerAndActionsState(holder, false)
    model.paused = false
  end,
  [25] = function()
    check.eq(PlayTalkFadeOut(clip1), clip1, "echo")
    model.opening, model.closing = false, true
  end,
  [28] = function()
    PlayTalkFadeIn(clip1)
    model.opening, model.closing = true, false
  end,
  [45] = function()
    PlayTalkFadeOut(clip1)
    PlayTalkFadeOut(clip1)
    model.opening, model.closing = false, true
  end,
}

local seen = { onFadeInEnd = 0, onFadeOutEnd = 0 }
local frame = 0
engine.scheduleScript(function()
  frame = frame + 1
  local expected = {}
  step(expected)
  local made = calls
  calls = {}
  for _, c in ipairs(made) do seen[c] = seen[c] + 1 end
  local ax = barA:getPosition()
  local bx = barB:getPosition()
  local width = (148 - ax) * 284 / 139
  print(string.format("frame %d width %.4f bars %.4f %.4f%s", frame, width, ax, bx,
                      #made > 0 and (" calls " .. table.concat(made, ", ")) or ""))
  if frame > 1 then
    check.near(width, model.w, "frame " .. frame .. " width")
    check.near(bx, 172 + 139 * model.w / 284, "frame " .. frame .. " bar B")
  end
  check.eq(table.concat(made, ", "), table.concat(expected, ", "), "frame " .. frame .. " calls")
  if frame == 2 then check.near(width, 71, "the first step: a quarter of 284") end
  if frame == 20 then
    check.eq(ax, 9, "bar A at its end")
    check.eq(bx, 311, "bar B at its end")
  end
  if actions[frame] then actions[frame]() end
  if frame == 70 then
    check.eq(ax, 148, "bar A back in the middle")
    check.eq(bx, 172, "bar B back in the middle")
    check.eq(seen.onFadeInEnd, 2, "one call per opening")
    check.eq(seen.onFadeOutEnd, 1, "one call per closing")
    check.done()
    ExitGame()
  end
end, 0)
