-- Prints N strings per frame with love.graphics.print in the engine's
-- fallback font at the text benchmark's size and places, each string new in
-- every frame (or the same strings every frame with CHANGING 0), waits for
-- each frame to finish (glFinish) and prints the median frame time.
-- Arguments: N FRAMES CHANGING FONT_FILE SIZE.
local ffi = require("ffi")
ffi.cdef("void glFinish(void);")
local ok, gl = pcall(ffi.load, "libGL.so.1")
if not ok then gl = ffi.C end

local count, frames, changing = 0, 0, true
local font

-- The engine benchmark's strings and places.
local function text(i, frame)
  return string.format("Label %d: %d", i, (frame * 7919 + i * 104729) % 100000)
end

local function place(i)
  return 40 + (i % 10) * 76, 15 + math.floor(i / 10) * 29
end

local function load(args)
  count = tonumber(args[1]) or 200
  frames = tonumber(args[2]) or 200
  changing = (tonumber(args[3]) or 1) ~= 0
  local file = assert(io.open(args[4], "rb"))
  local data = love.filesystem.newFileData(file:read("*a"), "font.ttf")
  file:close()
  font = love.graphics.newFont(data, tonumber(args[5]) or 16)
  love.graphics.setFont(font)
end

local function draw(frame)
  local g = love.graphics
  for i = 0, count - 1 do
    local x, y = place(i)
    g.print(text(i, changing and frame or 0), x, y)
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
    love.graphics.origin()
    love.graphics.clear(0, 0, 0, 1)
    draw(frame)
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
      io.write(string.format("love labels %d median_ms %.4f drawcalls %d\n", count,
        kept[math.floor(#kept / 2) + 1] * 1000, drawcalls))
      io.flush()
      return 0
    end
  end
end
