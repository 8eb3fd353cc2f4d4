-- The effect sprite sample: one sprite per effect module and a few
-- combinations in a grid, each with its name. Fades start at once and run
-- over the first seconds; the masked sprites show the striped mask laid over
-- the screen, and one of them follows a node that swings left and right.
--   build/host/vantor run samples/effects --dt 0.033 --frames 90 --screenshot 89:effects.png
local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)
local win = director:getWinSize()

scene:addChild(LayerColor:create(30, 34, 48, 255), -1)

local picture = "pictures/portrait.png"
local mask = Sprite:create("pictures/mask.png")
-- The mask sprite only lends its picture; it stays out of sight.
mask:setVisible(false)
scene:addChild(mask)

local columns, rows = 6, 2
local cellW, cellH = win.width / columns, win.height / rows
local placed = 0

local function place(sprite, name)
  placed = placed + 1
  local column = (placed - 1) % columns
  local row = math.floor((placed - 1) / columns)
  local x, y = cellW * (column + 0.5), win.height - cellH * (row + 0.5)
  local node = tolua.cast(sprite, "Sprite")
  node:setPosition(x, y + 14)
  node:setScale(1.4)
  scene:addChild(node)
  local label = LabelTTF:create(name, "DejaVuSans.ttf", 11)
  label:setPosition(x, y - 64)
  scene:addChild(label)
  return sprite
end

place(CreateColorFadingSprite(picture, 0x00), "plain (0x00)")
local soul = place(CreateColorFadingSprite(picture, 0x01), "soul (0x01)")
SpriteStartFading(soul, 0, 0)
local add = place(CreateColorFadingSprite(picture, 0x02), "add (0x02)")
SpriteStartFading(add, 1, 1.5, 255, 60, 40)
local grey = place(CreateColorFadingSprite(picture, 0x04), "grey (0x04)")
SpriteStartFading(grey, 2, 1.5)
local mul = place(CreateColorFadingSprite(picture, 0x08), "multiply (0x08)")
SpriteStartFading(mul, 3, 1.5, 80, 170, 255)
place(CreateColorFadingSprite(picture, 0x10), "twist (0x10)")
place(CreateColorFadingSprite(picture, 0x20), "bkg tint (0x20)")
-- Made from the noise picture, then given the portrait: the program is built again.
local bkg = place(CreateColorFadingSprite("soul.png", 0x40), "bkg (0x40)")
setSpriteTexture(tolua.cast(bkg, "Sprite"), picture)
local masked = place(CreateMaskedSprite(picture, mask, false), "mask (0x84)")
local maskedSoul = place(CreateMaskedSprite(picture, mask, true), "mask, soul (0x85)")
SpriteStartFading(maskedSoul, 0, 0)
local combo = place(CreateColorFadingSprite(picture, 0x0E), "three fades (0x0E)")
SpriteStartFading(combo, 1, 1, 60, 0, 160)
SpriteStartFading(combo, 2, 3)
SpriteStartFading(combo, 3, 1, 255, 200, 120)

-- A plain sprite turned into an effect sprite in its place, then greyed
-- half way and brought back.
local plain = Sprite:create(picture)
place(plain, "converted (0x04)")
local converted = ConvertSpriteToColorFadingSprite(plain, 0x04)
SpriteStartFading(converted, 2, 1)

local follow = Node:create()
scene:addChild(follow)
SetMaskFollowNode(masked, follow)
SpriteEnableMask(maskedSoul, true)

local all = { soul, add, grey, mul, masked, maskedSoul, combo, converted }
local supported = 0
for _, sprite in ipairs(all) do
  if SpriteSupportEffect(sprite, 0xFF) then supported = supported + 1 end
end
print(string.format("effects: %d sprites, %d with effects", placed, supported))

local elapsed = 0
engine.scheduleScript(function(dt)
  elapsed = elapsed + dt
  follow:setPosition(40 * math.sin(elapsed * 2), 0)
  if elapsed >= 1.5 and converted then
    SpriteRecoveryFading(converted, 2, 1.5)
    converted = nil
  end
end, 0)
