-- A story dialogue that opens, holds, closes and opens again, with two bars
-- that slide out to the ends of the dialogue art and back. The clip calls
-- the functions of the table named on it when a movement ends.
local scene = Scene:create()
Director:getInstance():runWithScene(scene)
local win = Director:getInstance():getWinSize()
scene:addChild(LayerColor:create(20, 24, 40, 255), -1)

-- The dialogue: a frame layer gives the place and size; the clip takes them.
local frame = Layer:create()
frame:setContentSize(Size:new(300, 90))
frame:setPosition(win.width / 2, 80)
local talk = CreateStoryTalkClip(frame)
scene:addChild(tolua.cast(talk, "Layer"))

local panel = LayerColor:create(235, 225, 200, 255, 300, 90)
local name = LabelTTF:create("Mira", "", 18)
name:setAnchorPoint(Point:new(0, 1))
name:setPosition(12, 84)
name:setFontFillColor(Color3B:new(120, 40, 20))
local line = LabelTTF:create("The tide turns at dusk.", "", 16)
line:setAnchorPoint(Point:new(0, 0.5))
line:setPosition(12, 36)
line:setFontFillColor(Color3B:new(30, 30, 30))
addClipChild(talk, panel, name, line)

-- The bars sit at x 148 / 172 closed and 9 / 311 open on a 320-point design:
-- a holder puts that design's origin under the dialogue's left end.
local bars = Node:create()
bars:setPosition(win.width / 2 - 160, 80)
scene:addChild(bars)
local function bar()
  local sprite = Sprite:create()
  sprite:setTextureRect(Rect:new(0, 0, 4, 100))
  sprite:setColor(Color3B:new(200, 160, 60))
  bars:addChild(sprite)
  return sprite
end
SetTalkBar(talk, bar(), bar())

-- Each end waits a second, then starts the other movement.
local wait, next = 0, nil
StoryTalk = {
  onFadeInEnd = function() print("talk: open") wait, next = 1, PlayTalkFadeOut end,
  onFadeOutEnd = function() print("talk: closed") wait, next = 1, PlayTalkFadeIn end,
}
SetTalkLuaModuleName(talk, "StoryTalk")
PlayTalkFadeIn(talk)

engine.scheduleScript(function(dt)
  if not next then return end
  wait = wait - dt
  if wait <= 0 then
    local start = next
    next = nil
    start(talk)
  end
end, 0)
