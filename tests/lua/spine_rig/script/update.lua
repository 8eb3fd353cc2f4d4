-- Skeleton listing, part skins, bone positions, constraint mixes, held
-- bones and the physics reset through the UI module's functions, on a small
-- rig made for this test (RIG_FILE: its skeleton, JSON or its binary twin, or
-- else RIG_DIR/rig.json; SPINE_DIR: an atlas to load it with).
-- Frames run at 1/16 s.
local check = require("check")
local rig = os.getenv("RIG_FILE") or os.getenv("RIG_DIR") .. "/rig.json"
local atlas = os.getenv("SPINE_DIR") .. "/hero.atlas"
local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)

local function count(...) return select("#", ...) end

local a = CreateAnmiSpine(rig, atlas, 1, 1)
check.eq(type(a), "userdata", "the rig loads")
local node = tolua.cast(a, "Node")
scene:addChild(node)

check.eq(table.concat(Spine_GetAnimations(a), ","), "idle,sway", "animations in the file's order")
check.eq(table.concat(Spine_GetSkins(a), ","), "default,hat,coat", "skins")
check.eq(table.concat(Spine_GetBones(a), ","), "root,arm,gun,crosshair,feather,tail,hair", "bones")
check.eq(table.concat(Spine_GetSlots(a), ","), "body,head", "slots")

-- The gun at (10, 5) turned 30; its aim is off until a script holds its mix.
local x, y, r = Spine_GetBoneWorld(a, "gun")
check.near(x, 10, "gun x")
check.near(y, 5, "gun y")
check.near(r, 30, "gun rotation without the aim")
check.eq(count(Spine_GetBoneWorld(a, "nothing")), 0, "an unknown bone")
check.eq(count(Spine_GetBoneWorld(a, "feather")), 0, "a bone its skin leaves inactive")

check.eq(Spine_SetConstraintMix(a, "aim", 1), true, "the aim held on")
check.eq(Spine_SetConstraintMix(a, "nothing", 1), false, "an unknown constraint")
check.eq(Spine_SetConstraintMix(a, "aim", 0 / 0), false, "not a number")
check.eq(PlaySpineAnimation(a, "idle", true, 0, 0), true, "the animation plays")
x, y, r = Spine_GetBoneWorld(a, "gun")
check.near(r, 90, "the gun aims at the crosshair straight above it, over the animation")
check.eq(Spine_SetConstraintMix(a, "aim", 0.5), true, "half way")
PlaySpineAnimation(a, "idle", true, 0, 0)
x, y, r = Spine_GetBoneWorld(a, "gun")
check.near(r, 60, "half way to the crosshair")
check.eq(Spine_SetConstraintMix(a, "aim", nil), true, "handed back")
check.eq(Spine_SetConstraintMix(a, "aim", nil), false, "nothing held any more")
PlaySpineAnimation(a, "idle", true, 0, 0)
x, y, r = Spine_GetBoneWorld(a, "gun")
check.near(r, 30, "the animation's own mix again")

-- Aiming at a touch: the crosshair held where the touch is, the aim held on.
Spine_SetConstraintMix(a, "aim", 1)
check.eq(Spine_SetBonePosition(a, "crosshair", 50, 5), true, "the crosshair held")
PlaySpineAnimation(a, "idle", true, 0, 0)
x, y, r = Spine_GetBoneWorld(a, "gun")
check.near(r, 0, "the gun aims at the held crosshair")
x, y = Spine_GetBoneWorld(a, "crosshair")
check.near(x, 50, "held x")
check.near(y, 5, "held y")
check.eq(Spine_SetBonePosition(a, "nothing", 1, 2), false, "an unknown bone")
check.eq(Spine_SetBonePosition(a, "crosshair", 0 / 0, 2), false, "not a number")
check.eq(Spine_SetBonePosition(a, "crosshair", 1e300, 2), false, "beyond a float's range")
check.eq(Spine_SetBonePosition(a, "crosshair", 2, -1e300), false, "beyond a float's range below")
check.eq(Spine_SetBonePosition(a, "crosshair", nil), true, "released")
check.eq(Spine_SetBonePosition(a, "crosshair"), false, "nothing held any more")
PlaySpineAnimation(a, "idle", true, 0, 0)
x, y, r = Spine_GetBoneWorld(a, "gun")
check.near(r, 90, "aiming at the crosshair's own place again")
Spine_SetConstraintMix(a, "aim", nil)

-- Part skins combined: the bones of both parts are active.
check.eq(Spine_SetSkins(a, { "hat", "coat" }), true, "two part skins")
PlaySpineAnimation(a, "idle", true, 0, 0)
x, y = Spine_GetBoneWorld(a, "feather")
check.near(y, 30, "the hat's feather")
x, y = Spine_GetBoneWorld(a, "tail")
check.near(x, -20, "the coat's tail")
check.eq(Spine_SetSkins(a, { "hat", "scarf" }), false, "an unknown part changes nothing")
check.eq(count(Spine_GetBoneWorld(a, "tail")), 2 + 1, "the coat is still on")
check.eq(Spine_SetSkins(a, {}), false, "no parts")
check.eq(Spine_SetSkins(a, { "hat", 3 }), false, "a part that is no name")
check.eq(Spine_SetSkins(a, "hat"), false, "no table")
Spine_SetSkin(a, "hat")
PlaySpineAnimation(a, "idle", true, 0, 0)
check.eq(count(Spine_GetBoneWorld(a, "tail")), 0, "one skin again: the tail is gone")

-- Anything that is not a live skeleton node counts as none.
local function everyFunction(n, what)
  check.eq(count(Spine_GetAnimations(n)), 0, what .. ": no animations")
  check.eq(count(Spine_GetSkins(n)), 0, what .. ": no skins")
  check.eq(count(Spine_GetBones(n)), 0, what .. ": no bones")
  check.eq(count(Spine_GetSlots(n)), 0, what .. ": no slots")
  check.eq(Spine_SetSkins(n, { "hat" }), false, what .. ": no skins set")
  check.eq(count(Spine_GetBoneWorld(n, "gun")), 0, what .. ": no bone")
  check.eq(Spine_SetConstraintMix(n, "aim", 1), false, what .. ": no mix")
  check.eq(Spine_SetBonePosition(n, "gun", 1, 2), false, what .. ": no bone held")
  check.eq(count(Spine_ResetPhysics(n)), 0, what .. ": no reset")
end
everyFunction(nil, "nil")
everyFunction(7, "a number")
everyFunction("rig", "a text")

-- The hair follows the node with a lag; a jump or a reset puts it back on its pose.
local frame = 0
local steps = {
  [2] = function() node:setPosition(3, 0) end,
  [3] = function()
    local hx = Spine_GetBoneWorld(a, "hair")
    check.truthy(hx < -1, "the hair lags behind a move of the node: " .. hx)
  end,
  [4] = function() node:setPosition(2000, 0) end,
  [5] = function()
    local hx = Spine_GetBoneWorld(a, "hair")
    check.near(hx, 0, "a jump beyond the physics limit restarts it at the pose")
    node:setPosition(2003, 0)
  end,
  [6] = function() Spine_ResetPhysics(a) end,
  [7] = function()
    local hx = Spine_GetBoneWorld(a, "hair")
    check.near(hx, 0, "reset: on the pose again")
    check.done()
  end,
}
engine.scheduleScript(function()
  frame = frame + 1
  if steps[frame] then steps[frame]() end
end, 0)
