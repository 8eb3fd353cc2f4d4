-- What a developer reads when something is missing or gone: a missing
-- sound or sprite frame is named once per name, and an object used after
-- the frame that made it released it gets the rule.
local check = require("check")
local scene = Scene:create()
Director:getInstance():runWithScene(scene)

for _ = 1, 3 do
  audio.playEffect("sounds/nope.wav")
  check.eq(Sprite:createWithSpriteFrameName("nope.png"), nil, "no sprite of a missing frame")
end
audio.playEffect("sounds/other.wav")
audio.playEffect("here.wav")

check.eq(SpriteFrameCache:addSpriteFrames("sheet.json"), 1, "the sheet's frame")
check.truthy(Sprite:createWithSpriteFrameName("a.png"), "a sprite of a loaded frame")
-- Made in this frame and held by nothing but a script variable.
local orphan = Animation:create({"a.png"}, 0.1)
local frames = 0
engine.scheduleScript(function()
  frames = frames + 1
  if frames < 2 then return end
  local ok, message = pcall(Animate.create, Animate, orphan)
  check.truthy(not ok, "a released animation is refused")
  check.truthy(tostring(message):find("live Animation expected, got Animation (objects are released at the end of "
                                       .. "the frame that made them unless the scene holds them; add it to the "
                                       .. "scene or retain it)", 1, true), "the rule is named: " .. tostring(message))
  check.done()
end, 0)
