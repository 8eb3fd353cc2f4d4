-- The effect benchmark's peer game: the engine benchmark's frame size, no
-- vertical sync, nothing but graphics and timing.
function love.conf(t)
  t.identity = "vantor-effect-bench"
  t.window.title = "effect bench"
  t.window.width = 1334
  t.window.height = 750
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.touch = false
  t.modules.video = false
end
