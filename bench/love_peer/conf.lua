-- The benchmarks' peer game: no vertical sync, nothing but graphics and
-- timing; each scene sets the window size of the engine benchmark it faces.
function love.conf(t)
  t.identity = "vantor-bench"
  t.window.title = "vantor bench peer"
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
