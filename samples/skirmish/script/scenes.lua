-- Switches between the sample's scenes. Each scene's show function builds a
-- scene and returns it with its touch, key and frame handlers; the engine's
-- listeners are set once and forward to the scene in front.
local scenes = {}
local builders = {}
local current = {}
local serial = 0

function scenes.register(name, build)
  builders[name] = build
end

function scenes.go(name, ...)
  serial = serial + 1
  local scene, handlers = builders[name](...)
  current = handlers or {}
  current.name = name
  Director:getInstance():runWithScene(scene)
  print(string.format("skirmish: scene %s at frame %d", name, Director:getInstance():getTotalFrames()))
end

-- Changes with every scene switch: answers that arrive later (HTTP) compare
-- it to know whether their scene is still in front.
function scenes.serial()
  return serial
end

function scenes.current()
  return current.name
end

engine.onTouch(function(phase, id, x, y)
  if current.touch then current.touch(phase, id, x, y) end
end)
engine.onKey(function(event, key)
  if current.key then current.key(event, key) end
end)
engine.scheduleScript(function(dt)
  if current.frame then current.frame(dt) end
end, 0)

return scenes
