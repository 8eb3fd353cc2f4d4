-- The battlefield: enemies walk from the right edge to the tower on the left
-- along routes from the navigation grid, around the level's rocks. The
-- level's archers by the tower shoot the nearest enemy in range; a tap
-- strikes the ground (a spark, a screen shake). Every unit is the skeleton character
-- (spine/hero.json), the raiders in its red skin, each over a shadow sprite;
-- a ring (a follow sprite) sits on the shadow of the archers' latest target. Waves follow each other with a dialogue band
-- between them; the round ends when the waves are beaten or the tower falls.
local ui = require("ui")
local levels = require("levels")
local progress = require("progress")
local leaderboard = require("leaderboard")
local scenes = require("scenes")
local battle = {}

local T = 32                        -- tile size in points
local COLUMNS, ROWS = 21, 11
local FIELD_TOP = ROWS * T          -- 352; the HUD is above
local TOWER = { column = 1, row = 5 }
local ENEMY_SPEED = 46              -- points a second
local ENEMY_HP = 3
local ARCHER_RANGE, ARCHER_EVERY, ARROW_SPEED = 230, 1.1, 320
local STRIKE_RADIUS, STRIKE_DAMAGE, STRIKE_COOLDOWN = 40, 2, 0.5
local SPAWN_ROWS = { 2, 5, 8 }
local FEET = 14                     -- a unit's feet below its tile centre

-- A skeleton unit playing its animation in a loop; nil when the skeleton
-- files cannot be read (the game goes on without that unit's picture).
local function unit(parent, skin, animation, x, y, z)
  local node = CreateAnmiSpine("spine/hero.json", "spine/hero.atlas", 0.7, 1)
  if not node then return nil end
  Spine_SetSkin(node, skin)
  PlaySpineAnimation(node, animation, true, 0, 0)
  local n = tolua.cast(node, "Node")
  n:setPosition(x, y - FEET)
  parent:addChild(n, z)
  return node
end

local function centre(tile) return tile * T + T / 2 end
local function distance(ax, ay, bx, by) return math.sqrt((ax - bx) ^ 2 + (ay - by) ^ 2) end

function battle.show(levelIndex)
  local level = levels[levelIndex]
  Trace_Assert(level ~= nil, "no level " .. tostring(levelIndex))
  local scene = Scene:create()
  local field = Node:create()
  scene:addChild(field)
  local state = { wave = 0, towerHp = level.tower or 5, kills = 0, enemies = {}, arrows = {}, time = 0,
                  cooldown = 0, over = false }

  -- Ground, rocks and the navigation grid that knows them.
  for c = 0, COLUMNS - 1 do
    for r = 0, ROWS - 1 do
      local g = Sprite:create("pictures/grass.png")
      g:setAnchorPoint(0, 0)
      g:setPosition(c * T, r * T)
      field:addChild(g, -2)
    end
  end
  AI_Init_Env(T, 0, 4)
  AI_Sys_Start(0, 0, COLUMNS * T - 1, ROWS * T - 1)
  AI_Enter_Scene(scene)
  for _, rect in ipairs(level.rocks) do
    local c0, r0, w, h = rect[1], rect[2], rect[3], rect[4]
    AI_AddStaticObstacl(c0 * T, r0 * T, w * T - 1, h * T - 1)
    for c = c0, c0 + w - 1 do
      for r = r0, r0 + h - 1 do
        local rock = Sprite:create("pictures/rock.png")
        rock:setAnchorPoint(0, 0)
        rock:setPosition(c * T, r * T)
        field:addChild(rock, -1)
      end
    end
  end
  AI_Gen_Clearence()

  -- The tower is an effect sprite: a red flash (the add-colour fade) when a
  -- raider reaches it, grey (the grey fade) when it falls.
  local towerEffects = CreateColorFadingSprite("pictures/tower.png", 0x02 + 0x04)
  local tower = tolua.cast(towerEffects, "Sprite")
  tower:setAnchorPoint(0.5, 0.2)
  tower:setPosition(centre(TOWER.column), centre(TOWER.row))
  field:addChild(tower, 2)
  local archers = {}
  for i, row in ipairs(level.archers or { 2, 5, 8 }) do
    local x, y = centre(TOWER.column + 1), centre(row)
    archers[i] = { node = unit(field, "default", "idle", x, y, 3 + ROWS - row), x = x, y = y, wait = 0.3 * i }
  end

  -- The target ring: a follow sprite in a batch node of its picture, kept
  -- at the field's origin.
  local rings = SpriteBatchNode:create("pictures/ring.png")
  field:addChild(rings, 0)
  local ring = CreateFollowSprite(rings:getTexture())
  rings:addChild(tolua.cast(ring, "Sprite"))
  -- With no target the ring follows a hidden sprite, and hides with it: a
  -- follow sprite whose target is gone stays drawn where it was last.
  local nobody = Sprite:create("pictures/shadow.png")
  nobody:setVisible(false)
  field:addChild(nobody)

  -- The HUD.
  ui.box(scene, 0, FIELD_TOP, 667, 375 - FIELD_TOP, { 20, 20, 30 }, 5)
  local hud = ui.label(scene, "", 13, 333, FIELD_TOP + 12, { 240, 240, 240 }, 6)
  local function refreshHud()
    hud:setString(string.format("%s   wave %d/%d   tower %d   kills %d", level.name, math.max(state.wave, 1),
                                #level.waves, state.towerHp, state.kills))
  end

  -- A story dialogue band across the field between waves: it opens from the
  -- middle when a wave is announced and closes again before the raiders
  -- come. The clip takes its place and size from a frame layer, whose
  -- position is its centre; the scene stands at the screen origin, so the
  -- position is a screen one.
  local frame = Layer:create()
  frame:setContentSize(Size:new(667, 60))
  frame:setPosition(333.5, 180)
  local talk = CreateStoryTalkClip(frame)
  scene:addChild(tolua.cast(talk, "Layer"), 8)
  local bannerBox = Sprite:create()
  bannerBox:setTextureRect(0, 0, 667, 60)
  bannerBox:setAnchorPoint(0, 0)
  bannerBox:setColor(0, 0, 0)
  bannerBox:setOpacity(170)
  local bannerText = LabelTTF:create("", ui.FONT, 24)
  bannerText:setPosition(333, 30)
  bannerText:setColor(255, 230, 140)
  addClipChild(talk, bannerBox, bannerText, nil)
  -- Two gold bars slide out from the middle of the band as it opens, on the
  -- dialogue art's 320-point design centred on the field; they are shown
  -- only while the band is open or moving.
  local bars = Node:create()
  bars:setPosition(333.5 - 160, 180)
  bars:setVisible(false)
  scene:addChild(bars, 9)
  local function bar()
    local sprite = Sprite:create()
    sprite:setTextureRect(0, 0, 3, 60)
    sprite:setColor(255, 230, 140)
    bars:addChild(sprite)
    return sprite
  end
  SetTalkBar(talk, bar(), bar())
  SkirmishWaveTalk = {
    onFadeInEnd = function() end,
    onFadeOutEnd = function() bars:setVisible(false) end,
  }
  SetTalkLuaModuleName(talk, "SkirmishWaveTalk")

  -- Spawn rows come from the game's random table, seeded by the level, so a
  -- level plays the same on every device (and in the recorded round).
  Random_Load("data/random.bin")
  Random_Seed(levelIndex)
  local function spawn()
    local row = SPAWN_ROWS[Random_Gen() % #SPAWN_ROWS + 1]
    state.spawned = state.spawned + 1
    local e = { x = centre(COLUMNS - 1), y = centre(row), hp = ENEMY_HP,
                actor = AI_Create_Actor(T - 8, T - 8, 1, 0, 1, 0), shadow = Sprite:create("pictures/shadow.png") }
    e.shadow:setPosition(e.x, e.y - FEET)
    field:addChild(e.shadow, 0)
    e.node = unit(field, "red", "walk", e.x, e.y, 1)
    AI_Actor_UpdateInfo(e.actor, 0, e.x, e.y)
    AI_Actor_FindPath(e.actor, centre(TOWER.column + 2), centre(TOWER.row), false)
    state.enemies[#state.enemies + 1] = e
  end

  local function remove(e)
    e.dead = true
    AI_Destory_Actor(e.actor)
    if e.node then tolua.cast(e.node, "Node"):removeFromParent() end
    e.shadow:removeFromParent()
    if state.marked == e then
      state.marked = nil
      SetTgaFollowSprite(ring, nobody, true)
    end
  end

  -- A spark bursts through the sheet's four frames, then goes. The animation
  -- cache keeps the animation past this frame (a bare one is released).
  SpriteFrameCache:addSpriteFrames("pictures/sheet.json")
  AnimationCache:addAnimation(Animation:create({ "spark_1.png", "spark_2.png", "spark_3.png", "spark_4.png" }, 0.08),
                              "skirmish.burst")
  local function spark(x, y, size)
    local s = Sprite:createWithSpriteFrameName("spark_1.png")
    if not s then return end
    s:setPosition(x, y)
    s:setScale(size)
    field:addChild(s, 4)
    s:runAction(Sequence:create(Animate:create(AnimationCache:getAnimation("skirmish.burst")),
                                CallFunc:create(function(node) node:removeFromParent() end)))
  end

  local function hit(e, damage)
    if e.dead then return end
    e.hp = e.hp - damage
    if e.hp <= 0 then
      audio.playEffect("sounds/hit.wav")
      state.kills = state.kills + 1
      spark(e.x, e.y, 0.8)
      remove(e)
    end
  end

  local function startWave()
    state.wave = state.wave + 1
    state.toSpawn, state.spawned, state.nextSpawn = level.waves[state.wave], 0, 0
    bannerText:setString(string.format("Wave %d: %d raiders", state.wave, state.toSpawn))
    audio.playEffect("sounds/wave.wav")
    bars:setVisible(true)
    PlayTalkFadeIn(talk)
    state.bannerLeft = 1.5
    print(string.format("skirmish: wave %d of %d at frame %d", state.wave, #level.waves,
                        Director:getInstance():getTotalFrames()))
    refreshHud()
  end

  local function finish(won)
    state.over = true
    local score = state.kills * 10 + state.towerHp * 20 + (won and 100 or 0)
    local best = progress.record(levelIndex, score, won)
    if won then audio.playEffect("sounds/win.wav") else SpriteStartFading(towerEffects, 2, 1, 0, 0, 0) end
    print(string.format("skirmish: round over at frame %d, %s, score %d%s", Director:getInstance():getTotalFrames(),
                        won and "won" or "lost", score, best and ", a new best" or ""))
    ui.box(scene, 183, 110, 300, 150, { 10, 10, 20, 220 }, 9)
    ui.label(scene, won and "Victory" or "The tower fell", 28, 333, 235, won and { 140, 230, 120 } or { 240, 110, 90 },
             10)
    ui.label(scene, string.format("score %d%s", score, best and "  (new best)" or ""), 18, 333, 200,
             { 240, 240, 240 }, 10)
    local posted = ui.label(scene, "", 12, 333, 172, { 180, 180, 200 }, 10)
    -- The title comes back by itself after a few seconds, or at once with
    -- the button (a control button swallows the touch it takes).
    local button = ControlButton:create(Sprite:createWithSpriteFrameName("button.png"))
    button:setPosition(333, 135)
    ui.label(button, "Title", 16, 60, 20, { 255, 255, 255 })
    button:addHandleOfControlEvent(function()
      if not state.left then state.leaveIn = 0 end
    end, "touchUpInside")
    scene:addChild(button, 10)
    local mine = scenes.serial()
    leaderboard.submit(progress.player(), levelIndex, score, function(ok)
      if scenes.serial() ~= mine then return end
      posted:setString(ok and "sent to the leaderboard" or "leaderboard not reached")
      print("skirmish: score " .. (ok and "sent" or "not sent"))
    end)
    state.leaveIn = 3
  end

  local function stepEnemy(e, dt)
    local c, r = AI_Path_GetNextWayPoint(e.actor)
    if not c then
      if distance(e.x, e.y, centre(TOWER.column), centre(TOWER.row)) < 3 * T then
        state.towerHp = state.towerHp - 1
        SpriteStartFading(towerEffects, 1, 0.1, 255, 40, 40)
        state.flashLeft = 0.25
        spark(e.x - 10, e.y, 0.6)
        StartShake(0.3, 8, scene)
        remove(e)
        refreshHud()
      end
      return
    end
    local tx, ty = centre(c), centre(r)
    local d = distance(e.x, e.y, tx, ty)
    local step = ENEMY_SPEED * dt
    if d <= step then
      e.x, e.y = tx, ty
      AI_Path_PopNextWayPoint(e.actor)
    else
      e.x, e.y = e.x + (tx - e.x) / d * step, e.y + (ty - e.y) / d * step
    end
    if e.node then tolua.cast(e.node, "Node"):setPosition(e.x, e.y - FEET) end
    e.shadow:setPosition(e.x, e.y - FEET)
    AI_Actor_UpdateInfo(e.actor, 0, e.x, e.y)
  end

  local function stepArchers(dt)
    for _, a in ipairs(archers) do
      a.wait = a.wait - dt
      if a.wait <= 0 then
        local target, best = nil, ARCHER_RANGE
        for _, e in ipairs(state.enemies) do
          local d = distance(a.x, a.y, e.x, e.y)
          if not e.dead and d < best then target, best = e, d end
        end
        if target then
          a.wait = ARCHER_EVERY
          if state.marked ~= target then
            state.marked = target
            SetTgaFollowSprite(ring, target.shadow, true)
          end
          if a.node then
            -- The archer's throw, then back to standing.
            PlaySpineAnimation(a.node, "wave", false, 0, 0, function()
              PlaySpineAnimation(a.node, "idle", true, 0, 0)
            end)
          end
          local arrow = Sprite:create()
          arrow:setTextureRect(0, 0, 10, 2)
          arrow:setColor(250, 240, 200)
          arrow:setPosition(a.x, a.y)
          field:addChild(arrow, 4)
          state.arrows[#state.arrows + 1] = { sprite = arrow, x = a.x, y = a.y, target = target }
        end
      end
    end
    for i = #state.arrows, 1, -1 do
      local arrow = state.arrows[i]
      local e = arrow.target
      local d = distance(arrow.x, arrow.y, e.x, e.y)
      local step = ARROW_SPEED * dt
      if e.dead or d <= step then
        if not e.dead then hit(e, 1) end
        arrow.sprite:removeFromParent()
        table.remove(state.arrows, i)
      else
        arrow.x, arrow.y = arrow.x + (e.x - arrow.x) / d * step, arrow.y + (e.y - arrow.y) / d * step
        arrow.sprite:setPosition(arrow.x, arrow.y)
        arrow.sprite:setRotation(math.deg(math.atan2(arrow.y - e.y, e.x - arrow.x)))
      end
    end
  end

  local function frame(dt)
    state.time = state.time + dt
    if state.over then
      state.leaveIn = state.leaveIn - dt
      if state.leaveIn <= 0 and not state.left then
        state.left = true
        AI_Sys_Stop()
        scenes.go("title")
      end
      return
    end
    state.cooldown = math.max(0, state.cooldown - dt)
    if state.flashLeft then
      state.flashLeft = state.flashLeft - dt
      if state.flashLeft <= 0 then
        state.flashLeft = nil
        SpriteRecoveryFading(towerEffects, 1, 0.3)
      end
    end
    if state.bannerLeft then
      state.bannerLeft = state.bannerLeft - dt
      if state.bannerLeft <= 0 then
        state.bannerLeft = nil
        PlayTalkFadeOut(talk)
      end
      return
    end
    if state.spawned < state.toSpawn then
      state.nextSpawn = state.nextSpawn - dt
      if state.nextSpawn <= 0 then
        spawn()
        state.nextSpawn = level.every
      end
    end
    AI_Sys_Update(dt)
    for _, e in ipairs(state.enemies) do
      if not e.dead then stepEnemy(e, dt) end
    end
    stepArchers(dt)
    for i = #state.enemies, 1, -1 do
      if state.enemies[i].dead then table.remove(state.enemies, i) end
    end
    refreshHud()
    if state.towerHp <= 0 then
      finish(false)
    elseif state.spawned == state.toSpawn and #state.enemies == 0 then
      if state.wave < #level.waves then startWave() else finish(true) end
    end
  end

  local function touch(phase, _, x, y)
    if phase ~= "began" or state.over or y >= FIELD_TOP or state.cooldown > 0 then return end
    state.cooldown = STRIKE_COOLDOWN
    spark(x, y, 1.2)
    audio.playEffect("sounds/hit.wav")
    StartShake(0.25, 6, scene)
    local struck = 0
    for _, e in ipairs(state.enemies) do
      if not e.dead and distance(x, y, e.x, e.y) <= STRIKE_RADIUS then
        struck = struck + 1
        hit(e, STRIKE_DAMAGE)
      end
    end
    print(string.format("skirmish: strike at %d,%d hits %d", x, y, struck))
  end

  -- The "d" key outlines the rocks, the obstacles the routes go around.
  local outlines, outlined
  local function key(event, name)
    if event ~= "pressed" then return end
    if name == "back" then
      AI_Sys_Stop()
      scenes.go("title")
    elseif name == "d" then
      outlines = outlines or Create_DebugDrawNode(field, 7)
      outlined = not outlined
      Clean_DebugDrawNode(outlines)
      if outlined then
        for _, rect in ipairs(level.rocks) do
          Add_DebugDrawRect(outlines, Rect:new(rect[1] * T, rect[2] * T, rect[3] * T, rect[4] * T))
        end
      end
    end
  end

  startWave()
  return scene, { frame = frame, touch = touch, key = key }
end

return battle
