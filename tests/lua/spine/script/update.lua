-- Skeleton animations through the UI module's functions, on the sample's
-- generated character (SPINE_DIR): the cache's first scale wins, unknown
-- animations, slots and skins, the end callback after the animation's
-- duration and at twice the global speed, lengths, and missing, wrong and
-- released nodes for every function. Frames run at 1/16 s.
local check = require("check")
local dir = os.getenv("SPINE_DIR") .. "/"
local json, atlas = dir .. "hero.json", dir .. "hero.atlas"
local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)

local function count(...) return select("#", ...) end

-- Two nodes of one JSON path at different scales share the first parse.
local a = CreateAnmiSpine(json, atlas, 1, 1)
local b = CreateAnmiSpine(json, atlas, 2, 1)
check.eq(type(a), "userdata", "a node as a bare address")
local node = tolua.cast(a, "Node")
node:setPosition(100, 50)
scene:addChild(node)
scene:addChild(tolua.cast(b, "Node"))
local ax, ay = Spine_GetSlotRelativePos(a, "head")
local bx, by = Spine_GetSlotRelativePos(b, "head")
check.eq(ay, 48, "head bone of the first node at scale 1")
check.eq(by, 48, "the second node uses the first scale too")
check.eq(ax + bx, 0, "head bones on the axis")
local wx, wy = Spine_GetSlotPos(a, "head")
check.near(wx, 100, "world x of the head bone")
check.near(wy, 98, "world y of the head bone")

-- Lengths exactly as keyed.
check.eq(GetSpineAnimationLength(a, "walk"), 0.5, "walk length")
check.eq(GetSpineAnimationLength(a, "wave"), 1.25, "wave length")
check.eq(GetSpineAnimationLength(a, "idle"), 1, "idle length")
check.eq(GetSpineAnimationLength(a, "dance"), 0, "unknown animation length")
check.eq(GetSpineAnimationLength(a), 0, "no name")

-- Unknown names: no animation, no values, no binding.
local wrongCalled = false
check.eq(PlaySpineAnimation(a, "dance", true, 0, 0, function() wrongCalled = true end), false, "unknown animation")
check.eq(count(Spine_GetSlotPos(a, "tail")), 0, "unknown slot: no world position")
check.eq(count(Spine_GetSlotRelativePos(a, "tail")), 0, "unknown slot: no position")
local marker = Sprite:create()
check.eq(Spine_BindSlot(a, "tail", marker, false), false, "binding to an unknown slot")
check.eq(Spine_BindSlot(a, "arm-front", marker, true), true, "binding to a slot")
check.eq(marker:getParent(), node, "the bound node joined the skeleton node")
Spine_SetSkin(a, "plaid")
Spine_SetSkin(a, "red")
SetSpineMix(a, "walk", "wave", 0.25)
SetSpineMix(a, "walk", "nothing", 0.25)

-- Files that cannot be read give no node, once and for good until the cache is cleared.
check.eq(count(CreateAnmiSpine("nowhere.json", atlas, 1, 1)), 0, "missing skeleton")
check.eq(count(CreateAnmiSpine("spine/broken.json", atlas, 1, 1)), 0, "broken skeleton")
check.eq(count(CreateAnmiSpine("spine/broken.json", atlas, 1, 1)), 0, "broken skeleton, cached")
check.eq(count(CreateAnmiSpine(dir .. "other.json", "nowhere.atlas", 1, 1)), 0, "missing atlas")
check.eq(count(CacheSpineResources(json, atlas, 3)), 0, "preloading returns nothing")

-- Anything that is not a live skeleton node counts as none.
local function everyFunction(n, what)
  check.eq(PlaySpineAnimation(n, "walk", true, 0, 0), true, what .. ": play")
  check.eq(GetSpineAnimationLength(n, "walk"), 0, what .. ": length")
  check.eq(count(SetSpineMix(n, "walk", "wave", 1)), 0, what .. ": mix")
  check.eq(Spine_BindSlot(n, "head", marker, false), false, what .. ": bind")
  check.eq(Spine_BindSlot(a, "head", n, false), false, what .. ": bind it")
  check.eq(count(Spine_GetSlotPos(n, "head")), 0, what .. ": slot position")
  check.eq(count(Spine_GetSlotRelativePos(n, "head")), 0, what .. ": relative position")
  check.eq(count(Spine_SetSkin(n, "red")), 0, what .. ": skin")
end
everyFunction(nil, "nil")
everyFunction(7, "a number")
everyFunction("hero", "a text")
local released = CreateAnmiSpine(json, atlas, 1, 1)

-- The walk's "soundeffect_step" events reach the skeleton sound handler.
local sounds = {}
combatSoundRegister(function(name) sounds[#sounds + 1] = name end)

-- The end callback: frames after the play until it comes, at speed 1 and 2.
local frame, ended, args = 0, nil, nil
local function play(name, start, track)
  frame, ended, args = 0, nil, nil
  return PlaySpineAnimation(a, name, false, start or 0, track or 0, function(...)
    -- Nodes advance before this script's per-frame function runs.
    ended = frame + 1
    args = { ... }
  end)
end

local firstCalled = false
local steps
steps = {
  function()
    check.truthy(play("walk"), "walk plays")
  end,
  function()
    -- The unattached node went with the first frame's autorelease pool.
    everyFunction(released, "a released node")
    check.eq(ended, 8, "walk (0.5 s) ends after 8 frames of 1/16 s")
    check.eq(table.concat(args, ","), "0,walk,AnimationEnd,0", "the callback's arguments")
    check.eq(table.concat(sounds, ","), "step,step", "a step sound at 0.25 s and at 0.5 s")
    Spin_SeteTimeScale(2)
    play("walk")
  end,
  function()
    check.eq(ended, 4, "twice the global speed: half the frames")
    Spin_SeteTimeScale(1)
    play("wave", 0.25, 2)
  end,
  function()
    check.eq(ended, 16, "wave (1.25 s) from 0.25 s ends after 16 frames")
    check.eq(args[1], 2, "on its track")
    -- Playing again drops the previous function: only the new one is called.
    PlaySpineAnimation(a, "walk", false, 0, 0, function() firstCalled = true end)
    play("walk")
  end,
  function()
    check.eq(firstCalled, false, "the replaced function is not called")
    check.truthy(ended, "the new function is called")
    check.eq(wrongCalled, false, "the unknown animation's function never runs")
    -- The cache forgets; nodes made before keep working, new ones read the files again.
    ClearSpineSkeletonCache()
    local c = CreateAnmiSpine(json, atlas, 2, 1)
    local _, cy = Spine_GetSlotRelativePos(c, "head")
    check.eq(cy, 96, "after clearing, the new scale counts")
    local _, ay2 = Spine_GetSlotRelativePos(a, "head")
    check.eq(ay2, 48, "the old node still has its skeleton")
    check.truthy(play("walk"), "and still plays")
  end,
  function()
    -- A callback that plays the next animation on its own node, the usual chain.
    frame, ended = 0, nil
    PlaySpineAnimation(a, "walk", false, 0, 1, function()
      PlaySpineAnimation(a, "walk", false, 0, 1, function()
        ended = frame + 1
      end)
    end)
  end,
  function()
    check.eq(ended, 16, "the chained walk ends 8 frames after the first")
    -- Each play lets the function of the one before go.
    local alive = setmetatable({}, {__mode = "k"})
    for i = 1, 200 do
      local f = function() return i end
      alive[f] = true
      PlaySpineAnimation(a, "walk", false, 0, 3, f)
    end
    collectgarbage()
    collectgarbage()
    local kept = 0
    for _ in pairs(alive) do kept = kept + 1 end
    check.eq(kept, 1, "only the last play's function is held")
    -- A callback that takes its own node out of the scene, releasing it.
    local gone = tolua.cast(CreateAnmiSpine(json, atlas, 1, 1), "Node")
    scene:addChild(gone)
    frame, ended = 0, nil
    PlaySpineAnimation(gone, "walk", false, 0, 0, function()
      gone:removeFromParent()
      ended = frame + 1
    end)
  end,
  function()
    check.eq(ended, 8, "the callback that released its node ran once")
  end,
}

local step = 1
engine.scheduleScript(function()
  frame = frame + 1
  if step == 1 or ended or frame > 100 then
    if frame > 100 then check.fail("no end callback within 100 frames (step " .. step .. ")") end
    local run = steps[step]
    step = step + 1
    if not run then
      check.done()
      return
    end
    run()
  end
end, 0)
