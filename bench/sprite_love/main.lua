-- Draws N moving copies of one 32x32 picture per frame, waits for each frame
-- to finish (glFinish) and prints the median frame time, like the engine's
-- sprite benchmark. Arguments: N FRAMES [CHURN]: with CHURN, that many of
-- the sprites (the oldest) are dropped and as many new ones made every frame.
local ffi = require("ffi")
ffi.cdef("void glFinish(void);")
local ok, gl = pcall(ffi.load, "libGL.so.1")
if not ok then gl = ffi.C end

local W, H, SIZE = 800, 600, 32
local sprites, image = {}, nil
local count, frames, churn = 0, 0, 0
local oldest = 1

-- The same picture and the same starting places and speeds as the engine's side.
local function picture()
  local data = love.image.newImageData(SIZE, SIZE)
  data:mapPixel(function(x, y)
    return ((x * 8) % 256) / 255, ((y * 8) % 256) / 255, (((x + y) * 4) % 256) / 255, 1
  end)
  return love.graphics.newImage(data)
end

local seed = 12345
local function nextValue(bound)
  seed = (seed * 1664525 + 1013904223) % 4294967296
  return math.floor(seed / 256) % bound
end

local function newSprite()
  return {x = nextValue(W), y = nextValue(H), vx = nextValue(200) - 100, vy = nextValue(200) - 100}
end

local function load(args)
  count = tonumber(args[1]) or 1000
  frames = tonumber(args[2]) or 200
  churn = math.min(tonumber(args[3]) or 0, count)
  image = picture()
  for i = 1, count do sprites[i] = newSprite() end
end

-- The slots form a ring from the oldest sprite on.
local function replaceOldest()
  for _ = 1, churn do
    sprites[oldest] = newSprite()
    oldest = oldest % count + 1
  end
end

local function update(dt)
  for i = 1, count do
    local s = sprites[i]
    s.x = s.x + s.vx * dt
    s.y = s.y + s.vy * dt
    if s.x < 0 or s.x > W then s.vx = -s.vx end
    if s.y < 0 or s.y > H then s.vy = -s.vy end
  end
end

local function draw()
  local g = love.graphics
  for i = 1, count do
    local s = sprites[i]
    g.draw(image, s.x, s.y, 0, 1, 1, SIZE / 2, SIZE / 2)
  end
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
    replaceOldest()
    update(1 / 60)
    love.graphics.origin()
    love.graphics.clear(0, 0, 0, 1)
    draw()
    drawcalls = love.graphics.getStats().drawcalls
    love.graphics.present()
    gl.glFinish()
    frame = frame + 1
    times[frame] = love.timer.getTime() - t0
    if frame == frames then
      -- The first tenth warms up.
      local kept = {}
      for i = math.floor(frames / 10) + 1, frames do kept[#kept + 1] = times[i] end
      table.sort(kept)
      io.write(string.format("love sprites %d median_ms %.4f drawcalls %d\n", count,
        kept[math.floor(#kept / 2) + 1] * 1000, drawcalls))
      io.flush()
      return 0
    end
  end
end
