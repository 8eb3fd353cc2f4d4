-- The game's entry once the cache is current: the update manager (or
-- update.lua without a server) runs this file and then OnBegin.
local title = require("title")
local battle = require("battle")
local scenes = require("scenes")

function OnBegin()
  print(string.format("skirmish: OnBegin, %d levels, writable folder %s", #require("levels"),
                      engine.writablePath()))
  scenes.register("title", title.show)
  scenes.register("battle", battle.show)
  -- A frame of another shape than the design leaves bars: they show a
  -- pattern instead of black.
  ShowEdgeUI(Sprite:create("pictures/edge.png"), Sprite:create("pictures/edge.png"))
  audio.playMusic("sounds/theme.wav")
  scenes.go("title")
end
