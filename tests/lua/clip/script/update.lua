-- Clip views, the clip sprite, the mask sprite, the follow sprite and the
-- letterbox bars through the UI module's functions, with bad input for each.
-- Run at 867x375: the design resolution is 667x375 at scale 1, drawn 100
-- pixels from the left, with a bar of 100 pixels on each side. The
-- screenshots are checked by the test (pixel = 100 + x, row = 374 - y).
local check = require("check")
local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)
scene:addChild(LayerColor:create(0, 0, 255, 255, 667, 375), -10)

local function count(...) return select("#", ...) end
local function isNull(pointer) return tolua.cast(pointer, "Node") == nil end

-- A colour far larger than a view, to show what clips it.
local function flood(r, g, b)
  local layer = LayerColor:create(r, g, b, 255, 2000, 2000)
  layer:setPosition(-1000, -1000)
  return layer
end

-- Clip views: (50, 50)-(150, 110); and 40x20 at (300, 50) scaled by 2 about
-- its centre, which clips to (280, 40)-(360, 80).
local plain = CreateClipView(100, 60)
check.eq(type(plain), "userdata", "clip view as a bare address")
local plainView = tolua.cast(plain, "Layer")
plainView:setPosition(50, 50)
plainView:addChild(flood(255, 0, 0))
scene:addChild(plainView)
local scaled = tolua.cast(CreateClipView(40, 20), "Layer")
scaled:setPosition(300, 50)
scaled:setScale(2)
scaled:addChild(flood(0, 255, 0))
scene:addChild(scaled)

check.truthy(not isNull(CreateClipView()), "no size: an empty view")
check.truthy(isNull(CreateClipView(-5, 10)), "negative width: a null pointer")
check.truthy(isNull(CreateClipView(0 / 0, 10)), "NaN width: a null pointer")
check.truthy(isNull(CreateClipView(10, 1e39)), "a height beyond a float: a null pointer")
check.truthy(not isNull(CreateClipView("wide", {})), "no numbers count as 0")

-- The clip sprite: the mask stays at its grandparent's origin (450, 150),
-- opaque on its left half; the parent moves the picture 8 to the right at
-- frame 2, so yellow shows at x 466..482 only.
local frameNode = Node:create()
frameNode:setPosition(450, 150)
scene:addChild(frameNode)
local mover = Node:create()
frameNode:addChild(mover)
local clipSprite = tolua.cast(CreateClipViewBySprite("pictures/mask.png"), "Sprite")
check.truthy(clipSprite, "clip sprite")
clipSprite:setTexture(Sprite:create("pictures/yellow.png"):getTexture())
clipSprite:setTextureRect(0, 0, 32, 32)
clipSprite:setAnchorPoint(0, 0)
mover:addChild(clipSprite)

check.truthy(isNull(CreateClipViewBySprite(nil)), "no mask file: a null pointer")
check.truthy(isNull(CreateClipViewBySprite({})), "a table for the file: a null pointer")
check.truthy(not isNull(CreateClipViewBySprite("pictures/missing.png")), "a missing mask still makes the sprite")

-- Mask sprites are made hidden; no picture, no result.
local mask = CreateMaskSprite("pictures/mask.png")
check.eq(tolua.cast(mask, "Sprite"):isVisible(), false, "a mask sprite is hidden")
check.eq(count(CreateMaskSprite("pictures/missing.png")), 0, "missing picture: no result")
check.eq(count(CreateMaskSprite(nil)), 0, "no file: no result")
check.eq(count(CreateMaskSprite(scene)), 0, "a node for the file: no result")
-- Not attached: it is gone after this frame.
local dead = CreateMaskSprite("pictures/red.png")

-- The follow sprite: green, in a batch, on a red target under a parent at
-- (520, 40) scaled by 2: the target covers (530, 50)-(546, 66), and from
-- frame 2 (540, 50)-(556, 66).
local holder = Node:create()
holder:setPosition(520, 40)
holder:setScale(2)
scene:addChild(holder)
local target = Sprite:create("pictures/red.png")
target:setAnchorPoint(0, 0)
target:setPosition(5, 5)
holder:addChild(target)
local batch = SpriteBatchNode:create("pictures/green.png")
scene:addChild(batch, 5)
check.eq(SpriteBatchNode:create("pictures/missing.png"), nil, "batch of a missing picture")
check.eq(SpriteBatchNode:create(), nil, "batch without a picture")
check.eq(SpriteBatchNode:create("pictures/green.png", 1e12):getTexture(), batch:getTexture(), "one texture per picture")
check.eq(batch:getTexture():getContentSize().width, 8, "16 pixels are 8 points")
local plainSprite = Sprite:create()
plainSprite:setTexture(batch:getTexture())
check.eq(plainSprite:getTexture(), batch:getTexture(), "a sprite takes a texture")
plainSprite:setTexture("not a texture")
check.eq(plainSprite:getTexture(), nil, "anything else leaves it without a texture")
local follower = CreateFollowSprite(batch:getTexture())
check.eq(type(follower), "userdata", "follow sprite as a bare address")
batch:addChild(tolua.cast(follower, "Sprite"))
check.eq(SetTgaFollowSprite(follower, target, true), true, "the flag comes back")

check.eq(count(CreateFollowSprite(nil)), 0, "no texture: no result")
check.eq(count(CreateFollowSprite(target)), 0, "a sprite is no texture: no result")
check.eq(count(CreateFollowSprite("pictures/green.png")), 0, "a file name is no texture: no result")
check.eq(count(SetTgaFollowSprite(nil, target, true)), 0, "no follow sprite: no result")
check.eq(count(SetTgaFollowSprite(follower, nil, true)), 0, "no target: no result")
check.eq(count(SetTgaFollowSprite(follower, scene, true)), 0, "a scene is no sprite: no result")
check.eq(count(SetTgaFollowSprite(target, target, true)), 0, "a plain sprite does not follow: no result")
check.eq(count(SetTgaFollowSprite()), 0, "no arguments: no result")

-- Bars in the edge picture's magenta on both sides.
check.eq(ShowEdgeUI(Sprite:create("pictures/edge.png"), "not a sprite"), "not a sprite", "its last argument comes back")
check.eq(count(ShowEdgeUI()), 1, "no arguments: one result")
check.eq(ShowEdgeUI(), nil, "no arguments: nil")

local frame = 0
engine.scheduleScript(function()
  frame = frame + 1
  if frame == 2 then
    mover:setPosition(8, 0)
    target:setPosition(10, 5)
    -- Released objects count as none.
    check.eq(count(CreateFollowSprite(dead)), 0, "a released sprite: no result")
    check.eq(count(SetTgaFollowSprite(follower, dead, true)), 0, "a released target: no result")
    check.eq(count(SetTgaFollowSprite(dead, target, true)), 0, "a released follow sprite: no result")
    check.eq(ShowEdgeUI(dead, dead), dead, "released sprites: nothing shown, the last argument back")
  elseif frame == 7 then
    -- The target's last reference goes: the follow sprite stays where it was.
    target:removeFromParent()
    check.eq(count(SetTgaFollowSprite(follower, target, true)), 0, "the released target: no result")
  elseif frame == 10 then
    check.done()
  end
end, 0)
