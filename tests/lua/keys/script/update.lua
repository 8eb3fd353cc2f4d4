-- Keys fed by `vantor run --input`: engine.onKey and a layer's key handler
-- hear every press and release in order, engine.isKeyPressed follows them
-- frame by frame, and the back key's release ends the game.
local check = require("check")
local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)

local heard, layerHeard = {}, {}
local frame = 0
local layer = Layer:create()
layer:registerScriptKeyHandler(function(event, key)
  layerHeard[#layerHeard + 1] = string.format("%d %s %s", frame + 1, event, key)
end)
scene:addChild(layer)

-- What is down while each frame runs.
local down = {}
local function downNow()
  local names = {}
  for _, key in ipairs({"left", "a", "z", "back"}) do
    if engine.isKeyPressed(key) then names[#names + 1] = key end
  end
  return table.concat(names, ",")
end

engine.onKey(function(event, key)
  -- The keys of a frame arrive before it runs.
  heard[#heard + 1] = string.format("%d %s %s", frame + 1, event, key)
  if event == "released" and key == "back" then
    local expected = table.concat({"2 pressed left", "3 pressed a", "3 released left", "4 released a",
                                   "6 pressed back", "7 released back"}, " | ")
    check.eq(table.concat(heard, " | "), expected, "engine.onKey heard the keys in order")
    check.eq(table.concat(layerHeard, " | "), expected, "the layer's key handler heard them too")
    check.eq(table.concat(down, " | "), "1: | 2:left | 3:a | 4: | 5: | 6:back", "keys down frame by frame")
    check.eq(engine.isKeyPressed("back"), false, "back is up once released")
    check.done()
  end
end)

engine.scheduleScript(function()
  frame = frame + 1
  down[#down + 1] = frame .. ":" .. downNow()
end, 0)
