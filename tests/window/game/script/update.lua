-- The window checks' game: a still scene (every frame is the same picture),
-- its touches and keys printed, and a script error on demand (key "e").
local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)
local win = director:getWinSize()

scene:addChild(LayerColor:create(30, 110, 70, 255))
local box = Sprite:create()
box:setTextureRect(Rect:new(0, 0, 160, 80))
box:setColor(220, 90, 40)
box:setPosition(win.width / 2, win.height / 2)
scene:addChild(box)
local label = LabelTTF:create("window check", "", 28)
label:setPosition(win.width / 2, win.height / 4)
scene:addChild(label)

engine.onTouch(function(phase, id, x, y)
  print(string.format("touch %s %d %.0f %.0f", phase, id, x, y))
end)

engine.onKey(function(event, key)
  print("key " .. event .. " " .. key)
  if event == "pressed" and key == "e" then
    engine.scheduleScript(function() error("broken on purpose") end, 0)
    -- Due in the same frame as the failing one, after it.
    engine.scheduleScript(function() print("a callback after the error ran") end, 0)
  end
end)

print(string.format("design %.2fx%.2f", win.width, win.height))
print("text: first")
print("ready")
