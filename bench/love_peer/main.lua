-- The benchmarks' peer: draws one scene per frame as the engine benchmark of
-- the same name does, waits for each frame to finish (glFinish) and prints
-- the median and mean frame time (the first tenth warms up) and the draw
-- calls of the last frame. Arguments: SCENE FRAMES, then the scene's own:
--   sprites N [CHURN]  N moving copies of one 32x32 picture in 800x600; with
--                      CHURN, that many (the oldest) dropped and as many new
--                      ones made every frame
--   effects N          N copies through one shader that adds a colour, greys
--                      and multiplies (mask 0x0E), each sending its own fade
--                      factors, in 1334x750
--   text N CHANGING FONT SIZE
--                      N strings printed with love.graphics.print in the
--                      font file at that size, new strings every frame
--                      unless CHANGING is 0, in 800x600
local ffi = require("ffi")
ffi.cdef("void glFinish(void);")
local ok, gl = pcall(ffi.load, "libGL.so.1")
if not ok then gl = ffi.C end

-- The engine benchmark's sequence of places and speeds.
local seed = 12345
local function nextValue(bound)
  seed = (seed * 1664525 + 1013904223) % 4294967296
  return math.floor(seed / 256) % bound
end

local scenes = {}

scenes.sprites = function(args)
  local W, H, SIZE = 800, 600, 32
  local count, churn = tonumber(args[1]) or 1000, 0
  churn = math.min(tonumber(args[2]) or 0, count)
  local data = love.image.newImageData(SIZE, SIZE)
  data:mapPixel(function(x, y)
    return ((x * 8) % 256) / 255, ((y * 8) % 256) / 255, (((x + y) * 4) % 256) / 255, 1
  end)
  local image = love.graphics.newImage(data)
  local function newSprite()
    return {x = nextValue(W), y = nextValue(H), vx = nextValue(200) - 100, vy = nextValue(200) - 100}
  end
  local sprites, oldest = {}, 1
  for i = 1, count do sprites[i] = newSprite() end
  return W, H, function(_, dt)
    -- The slots form a ring from the oldest sprite on.
    for _ = 1, churn do
      sprites[oldest] = newSprite()
      oldest = oldest % count + 1
    end
    local g = love.graphics
    for i = 1, count do
      local s = sprites[i]
      s.x = s.x + s.vx * dt
      s.y = s.y + s.vy * dt
      if s.x < 0 or s.x > W then s.vx = -s.vx end
      if s.y < 0 or s.y > H then s.vy = -s.vy end
      g.draw(image, s.x, s.y, 0, 1, 1, SIZE / 2, SIZE / 2)
    end
  end
end

scenes.effects = function(args)
  local W, H, SIZE = 1334, 750, 32
  local count = tonumber(args[1]) or 1000
  local data = love.image.newImageData(SIZE, SIZE)
  data:mapPixel(function(x, y) return x * 8 / 255, y * 8 / 255, 128 / 255, 1 end)
  local image = love.graphics.newImage(data)
  local shader = love.graphics.newShader([[
uniform float addFactor;
uniform vec3 addColor;
uniform float grayFactor;
uniform float mulFactor;
uniform vec3 mulColor;
vec4 effect(vec4 color, Image tex, vec2 tc, vec2 sc) {
  vec4 c = Texel(tex, tc);
  vec3 screen = addColor * addFactor * c.a;
  c.rgb = 1.0 - (1.0 - c.rgb) * (1.0 - screen);
  float gray = dot(c.rgb, vec3(0.299, 0.587, 0.114));
  c.rgb = vec3(gray) * grayFactor + c.rgb * (1.0 - grayFactor);
  c.rgb = mix(c.rgb, c.rgb * mulColor, mulFactor);
  return color * c;
}
]])
  shader:send("addColor", {90 / 255, 20 / 255, 0})
  shader:send("mulColor", {200 / 255, 1, 90 / 255})
  local factors = {}
  for i = 1, count do factors[i] = 0 end
  return W, H, function(_, dt)
    local g = love.graphics
    g.setShader(shader)
    for i = 1, count do
      -- Each copy's own fade, as slow as the engine benchmark's.
      local f = factors[i] + dt * 1e-6
      factors[i] = f
      shader:send("addFactor", f)
      shader:send("grayFactor", f)
      shader:send("mulFactor", f)
      g.draw(image, (i - 1) * 37 % W, (i - 1) * 53 % H, 0, 1, 1, SIZE / 2, SIZE / 2)
    end
    g.setShader()
  end
end

scenes.text = function(args)
  local count, changing = tonumber(args[1]) or 200, (tonumber(args[2]) or 1) ~= 0
  local file = assert(io.open(args[3], "rb"))
  local fontData = love.filesystem.newFileData(file:read("*a"), "font.ttf")
  file:close()
  love.graphics.setFont(love.graphics.newFont(fontData, tonumber(args[4]) or 16))
  return 800, 600, function(frame)
    local g = love.graphics
    for i = 0, count - 1 do
      -- The engine benchmark's strings and places.
      local n = ((changing and frame or 0) * 7919 + i * 104729) % 100000
      g.print(string.format("Label %d: %d", i, n), 40 + (i % 10) * 76, 15 + math.floor(i / 10) * 29)
    end
  end
end

function love.run()
  local args = love.arg.parseGameArguments(arg)
  local name, frames = args[1], tonumber(args[2]) or 200
  local rest = {}
  for i = 3, #args do rest[#rest + 1] = args[i] end
  local w, h, draw = scenes[name](rest)
  love.window.setMode(w, h, {vsync = 0})
  local times, drawcalls, frame = {}, 0, 0
  return function()
    love.event.pump()
    for event in love.event.poll() do
      if event == "quit" then return 0 end
    end
    local t0 = love.timer.getTime()
    love.graphics.origin()
    love.graphics.clear(0, 0, 0, 1)
    draw(frame, 1 / 60)
    drawcalls = love.graphics.getStats().drawcalls
    love.graphics.present()
    gl.glFinish()
    frame = frame + 1
    times[frame] = love.timer.getTime() - t0
    if frame == frames then
      local kept, sum = {}, 0
      for i = math.floor(frames / 10) + 1, frames do
        kept[#kept + 1] = times[i]
        sum = sum + times[i]
      end
      table.sort(kept)
      io.write(string.format("love %s %d median_ms %.4f mean_ms %.4f drawcalls %d\n", name, tonumber(rest[1]) or 0,
        kept[math.floor(#kept / 2) + 1] * 1000, sum / #kept * 1000, drawcalls))
      io.flush()
      return 0
    end
  end
end
