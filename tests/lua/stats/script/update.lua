-- The frame statistics: the --stats log's numbers for a scene of known
-- make-up, and the overlay that F3 (from the input file) shows and
-- engine.showStats hides, photographed at frames 3 and 5.
local check = require("check")
local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)
local win = director:getWinSize()

-- Seven nodes: the scene, the background, three sprites of one 32x32
-- picture (4 KiB of texture) and a group of one.
scene:addChild(LayerColor:create(255, 0, 0, 255))
for i = 1, 3 do
  local sprite = Sprite:create("green32.png")
  sprite:setPosition(win.width / 2 + 40 * i, win.height / 2)
  scene:addChild(sprite)
end
local group = Node:create()
group:addChild(Node:create())
scene:addChild(group)

engine.onKey(function(event, key) check.fail("the script heard " .. key .. " " .. event) end)

-- Frames of the run that draw nothing (the application in the background).
local undrawn = {}
for frame in (os.getenv("STATS_UNDRAWN") or ""):gmatch("%d+") do undrawn[tonumber(frame)] = true end

local frames = 0
local held
engine.scheduleScript(function()
  frames = frames + 1
  -- 2 MiB held from frame 2 on: Lua memory grows by as much.
  if frames == 2 then held = string.rep("x", 2 * 1024 * 1024) end
  if frames == 4 then engine.showStats(false) end
  if frames < 6 then return end
  local text = check.readFile(os.getenv("STATS_FILE")) or ""
  local lines = {}
  for line in text:gmatch("[^\n]+") do lines[#lines + 1] = line end
  check.eq(lines[1], "frame,ms,draw_calls,nodes,lua_kib,texture_kib", "the header")
  local rows = {}
  for i = 2, 6 do
    local frame, ms, calls, nodes, lua, textures = lines[i]:match("^(%d+),([%d.]+),(%d+),(%d+),([%d.]+),([%d.]+)$")
    check.eq(tonumber(frame), i - 1, "line " .. i .. " frame")
    check.truthy(tonumber(ms) > 0 or undrawn[i - 1], "line " .. i .. " has a frame time")
    -- The background, then the three sprites in one batch.
    check.eq(tonumber(calls), undrawn[i - 1] and 0 or 2, "line " .. i .. " draw calls")
    check.eq(tonumber(nodes), 7, "line " .. i .. " nodes")
    rows[i - 1] = {lua = tonumber(lua), textures = tonumber(textures)}
  end
  -- The overlay, shown before frame 2 ran, draws its text from a texture of
  -- its own, which is not the game's.
  check.eq(rows[1].textures, 4, "texture KiB before the overlay")
  check.eq(rows[2].textures, 4, "texture KiB with the overlay")
  check.truthy(rows[2].lua - rows[1].lua >= 2048, "Lua KiB grew by the held string")
  check.truthy(held, "the string is held")
  check.done()
end, 0)
