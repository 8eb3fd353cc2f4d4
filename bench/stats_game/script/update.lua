-- The frame statistics' benchmark game: 400 moving sprites, a label that
-- changes every frame, and two marks on standard output (frames 100 and 600)
-- that the benchmark times. STATS_OVERLAY=1 shows the overlay.
local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)
local win = director:getWinSize()
scene:addChild(LayerColor:create(20, 30, 60, 255))
local sprites = {}
for i = 1, 400 do
  local s = Sprite:create()
  s:setTextureRect(Rect:new(0, 0, 8, 8))
  s:setColor((i * 37) % 256, (i * 91) % 256, 200)
  s:setPosition((i * 13) % win.width, (i * 7) % win.height)
  scene:addChild(s)
  sprites[i] = s
end
local label = LabelTTF:create("frame 0", "", 20)
label:setPosition(win.width / 2, win.height - 20)
scene:addChild(label)
if os.getenv("STATS_OVERLAY") == "1" then engine.showStats(true) end

local frame = 0
engine.scheduleScript(function(dt)
  frame = frame + 1
  for i, s in ipairs(sprites) do
    local x = s:getPosition()
    s:setPosition((x + i % 5 + 1) % win.width, (i * 7) % win.height)
  end
  label:setString("frame " .. frame)
  if frame == 100 or frame == 600 then
    print("mark " .. frame)
    io.stdout:flush()
  end
end, 0)
