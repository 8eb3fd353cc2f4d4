-- The main script of the sample game: a scene of sprites and labels.
-- The resources version this cache holds: 1 in the package, later ones
-- from the update server (samples/hello-versions).
local resources = require("resources")
local frames = 0

local function buildScene()
  local scene = Scene:create()
  local director = Director:getInstance()
  local win = director:getWinSize()

  -- A chequered floor of tiles, each 32 points square.
  local floor = Node:create()
  scene:addChild(floor, -1)
  for x = 0, math.ceil(win.width / 32) do
    for y = 0, math.ceil(win.height / 32) do
      local tile = Sprite:create("pictures/tile.png")
      if tile then
        tile:setAnchorPoint(0, 0)
        tile:setPosition(x * 32, y * 32)
        floor:addChild(tile)
      end
    end
  end

  local title = LabelTTF:create("vantor", "DejaVuSans.ttf", 48)
  title:setPosition(win.width / 2, win.height - 60)
  title:enableStroke(Color3B:new(20, 20, 60), 3)
  scene:addChild(title)

  local subtitle = LabelTTF:create("sprites, labels and outlines on the headless GL view", "DejaVuSans.ttf", 16)
  subtitle:setPosition(win.width / 2, win.height - 110)
  subtitle:setColor(255, 220, 120)
  scene:addChild(subtitle)

  local colours = {{255, 255, 255}, {255, 150, 150}, {150, 255, 150}, {255, 230, 120}}
  for i, c in ipairs(colours) do
    local ball = Sprite:create("pictures/ball.png")
    if ball then
      ball:setPosition(win.width * i / (#colours + 1), win.height / 2 - 30)
      ball:setColor(c[1], c[2], c[3])
      ball:setScale(0.6 + 0.15 * i)
      scene:addChild(ball, 0, i)
    end
  end

  -- The skeleton character (scripts/make_skeleton_character.py draws it):
  -- it walks, waves once every few seconds and changes its shirt.
  local hero = CreateAnmiSpine("spine/hero.json", "spine/hero.atlas", 2, 1)
  if hero then
    local node = tolua.cast(hero, "Node")
    node:setPosition(win.width * 0.9, 50)
    scene:addChild(node, 2)
    local waves = 0
    local function walk()
      PlaySpineAnimation(hero, "walk", true, 0, 0)
    end
    walk()
    engine.scheduleScript(function()
      waves = waves + 1
      Spine_SetSkin(hero, waves % 2 == 1 and "red" or "default")
      PlaySpineAnimation(hero, "wave", false, 0, 0, function(track, name, what)
        print(string.format("hello: the hero's %s on track %d: %s", name, track, what))
        walk()
      end)
    end, 3)
  end

  local band = LayerColor:create(0, 0, 0, 140, win.width, 40)
  scene:addChild(band)
  local footer = LabelTTF:create("frame 0", "DejaVuSans.ttf", 14)
  footer:setPosition(win.width / 2, 20)
  scene:addChild(footer, 1, 100)

  director:runWithScene(scene)
  return scene, footer
end

function OnBegin()
  local starts = tonumber(localStorageGetItem("hello.starts") or "0") + 1
  localStorageSetItem("hello.starts", tostring(starts))
  print(string.format("hello: OnBegin, resources version %d, start number %d, writable folder %s", resources, starts,
                      engine.writablePath()))
  local _, footer = buildScene()

  engine.scheduleScript(function(dt)
    frames = frames + 1
    footer:setString(string.format("frame %d", frames))
    if frames % 30 == 0 then
      print(string.format("hello: %d frames", frames))
    end
  end, 0)
end
