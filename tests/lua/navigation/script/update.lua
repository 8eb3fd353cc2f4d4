-- A battlefield with a wall: a class-1 unit walks around it, a class-2 unit
-- walks through it but around another class-2 unit; routes are served over
-- frames and followed waypoint by waypoint.
local check = require("check")

local T = 32
local function centre(tile) return tile * T + T / 2 end
local function tileOf(pos) return math.floor(pos / T) end

AI_Init_Env(T, 0, 2)
AI_Sys_Start(0, 0, 640, 320)            -- 21 × 11 tiles
AI_AddStaticObstacl(10 * T, 0, T, 8 * T) -- column 10, rows 0 to 7
AI_Enter_Scene(Scene:create())

-- Handles: nil, a table and a destroyed actor all count as no actor.
local gone = AI_Create_Actor(T, T, 1, 0, 1, 0)
check.truthy(type(gone) == "userdata", "an actor is a userdata handle")
AI_Destory_Actor(gone)
for _, case in ipairs({ { "missing" }, { "table", {} }, { "number", 5 }, { "destroyed", gone } }) do
  local what, h = case[1], case[2]
  check.eq(AI_Path_IsEmpty(h), true, "IsEmpty of " .. what)
  check.eq(AI_Path_GetNextWayPoint(h), nil, "next waypoint of " .. what)
  check.eq(AI_Actor_GetMinCollectionId(h), -1, "collision of " .. what)
  check.eq(AI_Path_CheckValidate(h), false, "check of " .. what)
  AI_Actor_FindPath(h, 10, 10, true)
  AI_Actor_UpdateInfo(h, 3, 10, 10)
  AI_Register_PathListener(h, function() check.fail("listener of " .. what) end)
end
AI_Destory_Actor(gone)

-- Collisions: positions are truncated to whole units before they become tiles.
local a = AI_Create_Actor(T, T, 1, 0, 1, 0)
local b = AI_Create_Actor(T, T, 1, 0, 1, 0)
AI_SetActorId(a, 11)
AI_SetActorId(b, 12)
AI_Actor_UpdateInfo(a, 0, 64, 64)
AI_Actor_UpdateInfo(b, 7, 95.9, 95.9)    -- still tile (2, 2)
AI_Sys_UpdateObstacle()
check.eq(AI_Actor_GetMinCollectionId(a), 12, "a meets the later actor")
check.eq(AI_Actor_GetMinCollectionId(b), 12, "b reports itself, the later one")
AI_Actor_SetActive(b, false)
AI_Sys_UpdateObstacle()
check.eq(AI_Actor_GetMinCollectionId(a), -1, "an inactive actor is not on the grid")
AI_Destory_Actor(a)
AI_Destory_Actor(b)

local units = {}
local function unit(name, movementClass, column, row, goalColumn, goalRow, window)
  local u = { name = name, h = AI_Create_Actor(T, T, movementClass, 0, 1, 0), x = centre(column), y = centre(row),
              goal = { goalColumn, goalRow }, window = window, calls = {}, tiles = {} }
  AI_Register_PathListener(u.h, function(found) table.insert(u.calls, found) end)
  AI_Actor_UpdateInfo(u.h, 0, u.x, u.y)
  units[name] = u
  return u
end
local function request(u) AI_Actor_FindPath(u.h, centre(u.goal[1]), centre(u.goal[2]), u.window) end

local hero = unit("hero", 1, 2, 2, 18, 2, false)
local runner = unit("runner", 2, 2, 5, 18, 5, true)
local blocker = unit("blocker", 2, 6, 5, 6, 5, false)
check.eq(AI_Path_GetNextWayPoint(hero.h), nil, "no route before a search")
request(hero)      -- before the clearance map exists: refused
request(runner)
request(blocker)
AI_PathOp_SetEnable(blocker.h, false)

local SPEED = 16
local function follow(u)
  local c, r = AI_Path_GetNextWayPoint(u.h)
  if not c then return end
  check.truthy(u.name ~= "hero" or AI_Path_CheckValidate(u.h), "hero's next step is free")
  local tx, ty = centre(c), centre(r)
  local dx, dy = tx - u.x, ty - u.y
  local d = math.sqrt(dx * dx + dy * dy)
  if d <= SPEED then
    u.x, u.y = tx, ty
    AI_Path_PopNextWayPoint(u.h)
  else
    u.x, u.y = u.x + dx / d * SPEED, u.y + dy / d * SPEED
  end
  table.insert(u.tiles, { tileOf(u.x), tileOf(u.y) })
end

local frame = 0
engine.scheduleScript(function(dt)
  frame = frame + 1
  for _, u in pairs(units) do AI_Actor_UpdateInfo(u.h, 0, u.x, u.y) end
  AI_Sys_Update(dt)
  if frame == 1 then
    check.eq(#hero.calls, 1, "two searches per update: the hero first")
    check.eq(#runner.calls, 1, "then the runner")
    check.eq(hero.calls[1], true, "a refused search still stores the start tile")
    local c, r = AI_Path_GetNextWayPoint(hero.h)
    check.eq(c, 2, "refused route column")
    check.eq(r, 2, "refused route row")
    check.eq(AI_Path_PopNextWayPoint(hero.h), true, "popping the only waypoint empties the route")
    AI_Gen_Clearence()
    request(hero)
    return
  end
  for _, u in pairs(units) do follow(u) end
  if frame > 200 or (AI_Path_IsEmpty(hero.h) and AI_Path_IsEmpty(runner.h) and frame > 3) then
    check.eq(#hero.calls, 2, "hero searched twice")
    check.eq(#runner.calls, 1, "runner searched once")
    check.eq(#blocker.calls, 0, "a disabled request is dropped")
    for _, u in ipairs({ hero, runner }) do
      check.eq(tileOf(u.x), u.goal[1], u.name .. " column at the end")
      check.eq(tileOf(u.y), u.goal[2], u.name .. " row at the end")
    end
    local throughWall, overBlocker, heroInWall = false, false, false
    for _, t in ipairs(runner.tiles) do
      if t[1] == 10 and t[2] <= 7 then throughWall = true end
      if t[1] == 6 and t[2] == 5 then overBlocker = true end
    end
    for _, t in ipairs(hero.tiles) do
      if t[1] == 10 and t[2] <= 7 then heroInWall = true end
    end
    check.truthy(throughWall, "class 2 passes static tiles")
    check.eq(overBlocker, false, "the window keeps class 2 off another class-2 unit")
    check.eq(heroInWall, false, "class 1 goes around the wall")
    check.truthy(#hero.tiles > #runner.tiles, "the detour is longer")
    AI_Sys_Stop()
    check.eq(AI_Path_IsEmpty(hero.h), true, "actors are gone after a stop")
    AI_Sys_Update(0)
    check.done()
  end
end, 0)
