-- Draws N copies of one 32x32 picture through one shader that adds a colour,
-- greys and multiplies (the engine benchmark's mask 0x0E), each copy sending
-- its own fade factors before its draw, waits for each frame to finish
-- (glFinish) and prints the mean frame time. Arguments: N FRAMES.
local ffi = require("ffi")
ffi.cdef("void glFinish(void);")
local ok, gl = pcall(ffi.load, "libGL.so.1")
if not ok then gl = ffi.C end

local W, H, SIZE = 1334, 750, 32
local count, frames = 0, 0
local image, shader
local factors = {}

local SHADER = [[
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
]]

-- The engine benchmark's picture.
local function picture()
  local data = love.image.newImageData(SIZE, SIZE)
  data:mapPixel(function(x, y) return x * 8 / 255, y * 8 / 255, 128 / 255, 1 end)
  return love.graphics.newImage(data)
end

local function load(args)
  count = tonumber(args[1]) or 1000
  frames = tonumber(args[2]) or 200
  image = picture()
  shader = love.graphics.newShader(SHADER)
  shader:send("addColor", {90 / 255, 20 / 255, 0})
  shader:send("mulColor", {200 / 255, 1, 90 / 255})
  for i = 1, count do factors[i] = 0 end
end

local function draw(dt)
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

function love.run()
  load(love.arg.parseGameArguments(arg))
  local times, drawcalls = {}, 0
  local frame = 0
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 0 end
    end
    local t0 = love.timer.getTime()
    love.graphics.origin()
    love.graphics.clear(0, 0, 0, 1)
    draw(1 / 60)
    drawcalls = love.graphics.getStats().drawcalls
    love.graphics.present()
    gl.glFinish()
    frame = frame + 1
    times[frame] = love.timer.getTime() - t0
    if frame == frames then
      -- The first tenth warms up.
      local sum, kept = 0, 0
      for i = math.floor(frames / 10) + 1, frames do
        sum = sum + times[i]
        kept = kept + 1
      end
      io.write(string.format("love effect sprites %d mean_ms %.4f drawcalls %d\n", count, sum / kept * 1000,
        drawcalls))
      io.flush()
      return 0
    end
  end
end
