-- The text benchmark's peer game: the window the engine's benchmark draws
-- into, no vertical sync, nothing but graphics and timing.
function love.conf(t)
  t.identity = "vantor-text-bench"
  t.window.title = "text bench"
  t.window.width = 800
  t.window.height = 600
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.touch = false
  t.modules.video = false
end
