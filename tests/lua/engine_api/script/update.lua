-- A small game written against the engine's script API alone: touch
-- handlers on layers, a menu and a control button, actions, sprite sheets
-- and a frame animation, a layout file, sound and the crypto module. Run
-- with --size 667x375 (one frame pixel per design point) and --dt 0.125.
local check = require("check")
local director = Director:getInstance()
local scene = Scene:create()
director:runWithScene(scene)

local function join(list) return table.concat(list, " | ") end

-- Touches: the top layer claims what falls on its box and swallows it;
-- the bottom layer claims the rest without swallowing, so the multi-touch
-- layer still hears those.
local box = LayerColor:create(0, 255, 0, 255, 100, 100)
box:setPosition(0, 275)
scene:addChild(box)
local heard = {top = {}, bottom = {}, multi = {}}
local top = Layer:create()
top:registerScriptTouchHandler(function(phase, x, y, id)
  table.insert(heard.top, string.format("%s %d %g %g", phase, id, x, y))
  if phase == "began" then return box:hitTest(x, y) end
end, false, -10, true)
top:setTouchEnabled(true)
scene:addChild(top)
local bottom = Layer:create()
bottom:registerScriptTouchHandler(function(phase, x, y, id)
  table.insert(heard.bottom, string.format("%s %d %g %g", phase, id, x, y))
  return true
end, false, 0)
bottom:setSwallowsTouches(false)
bottom:setTouchEnabled(true)
scene:addChild(bottom)
local multi = Layer:create()
multi:registerScriptTouchHandler(function(phase, touches)
  for _, t in ipairs(touches) do
    table.insert(heard.multi, string.format("%s %d %g %g", phase, t.id, t.x, t.y))
  end
end, true)
multi:setTouchEnabled(true)
scene:addChild(multi)
check.eq(top:getTouchPriority(), -10, "touch priority")
check.eq(bottom:isSwallowsTouches(), false, "swallowing switched off")

-- A menu item and a control button, each with its script function.
local taps, buttonEvents = {}, {}
local menu = Menu:create()
local item = MenuItem:create(function(tapped) taps[#taps + 1] = tapped end)
item:setContentSize(50, 50)
item:setAnchorPoint(0.5, 0.5)
item:setPosition(300, 325)
menu:addChild(item)
scene:addChild(menu)
local face = Sprite:create()
face:setTextureRect(0, 0, 50, 50)
local button = ControlButton:create(face)
button:setPosition(375, 300)
button:addHandleOfControlEvent(function(b, event) buttonEvents[#buttonEvents + 1] = event end,
                               {"touchDown", "touchUpInside"})
scene:addChild(button)

-- Sprite sheets in both layouts; frames that lie outside the picture are
-- skipped, turned ones kept.
check.eq(SpriteFrameCache:addSpriteFrames("ui/sheet.json"), 4, "hash sheet frames")
check.eq(SpriteFrameCache:addSpriteFrames("ui/sheet-array.json"), 2, "array sheet frames")
check.eq(SpriteFrameCache:getSpriteFrame("turned.png"):isRotated(), true, "a rotated frame")
check.eq(SpriteFrameCache:getSpriteFrame("blue.png"):isRotated(), false, "an upright frame")
local missing, why = SpriteFrameCache:addSpriteFrames("ui/none.json")
check.eq(missing, nil, "a missing sheet")
check.eq(why, "not found", "a missing sheet's reason")
-- Sheets count in pixels, sprites in points.
local pixel = 1 / director:getContentScaleFactor()
local narrow = Sprite:createWithSpriteFrameName("a_blue")
check.near(narrow:getContentSize().width, 4 * pixel, "a frame gives the sprite its size")
check.eq(Sprite:createWithSpriteFrameName("nothing"), nil, "no sprite from a missing frame")
local frameRect = SpriteFrameCache:getSpriteFrame("blue.png"):getRect()
check.near(frameRect.x, 8 * pixel, "frame rectangle")

-- A trimmed frame keeps its place in the untrimmed picture: the red corner
-- shows at the top right of a sprite of the whole picture's size.
local corner = Sprite:createWithSpriteFrameName("corner.png")
check.near(corner:getContentSize().width, 8 * pixel, "a trimmed frame gives the untrimmed size")
corner:setScale(8)
corner:setPosition(500, 300)
scene:addChild(corner)

-- The frame animation: red for half a second, then blue; the screenshots
-- of frames 3 and 12 show one and then the other.
local flag = Sprite:createWithSpriteFrameName("red.png")
flag:setScale(8)
flag:setPosition(600, 300)
scene:addChild(flag)
local animation = Animation:create({"red.png", SpriteFrameCache:getSpriteFrame("blue.png")}, 0.5)
check.near(animation:getDuration(), 1, "animation duration")
AnimationCache:addAnimation(animation, "flag")
flag:runAction(Animate:create(AnimationCache:getAnimation("flag")))

-- Actions; each row: the node's action and what it must have reached.
local actions = {}
local function act(name, action, checkEnd, setup)
  local node = Node:create()
  if setup then setup(node) end
  scene:addChild(node)
  node:runAction(action)
  actions[#actions + 1] = {name = name, node = node, check = checkEnd}
end
act("scale to", ScaleTo:create(0.25, 2, 3), function(n) return n:getScaleX() == 2 and n:getScaleY() == 3 end)
act("scale by", ScaleBy:create(0.25, 3), function(n) return n:getScale() == 6 end, function(n) n:setScale(2) end)
act("rotate to the short way", RotateTo:create(0.25, 350), function(n) return n:getRotation() == -10 end,
    function(n) n:setRotation(10) end)
act("rotate by", RotateBy:create(0.25, 90), function(n) return n:getRotation() == 90 end)
act("fade out", FadeOut:create(0.25), function(n) return n:getOpacity() == 0 end)
act("fade in", FadeIn:create(0.25), function(n) return n:getOpacity() == 255 end, function(n) n:setOpacity(0) end)
act("fade to", FadeTo:create(0.25, 128), function(n) return n:getOpacity() == 128 end)
act("tint to", TintTo:create(0.25, 10, 20, 30), function(n)
  local c = n:getColor()
  return c.r == 10 and c.g == 20 and c.b == 30
end)
act("tint by saturates", TintBy:create(0.25, -300, 10, -5), function(n)
  local c = n:getColor()
  return c.r == 0 and c.g == 255 and c.b == 250
end)
act("spawn", Spawn:create(MoveBy:create(0.25, 10, 0), FadeTo:create(0.5, 0)), function(n)
  return n:getPosition() == 10 and n:getOpacity() == 0
end)
act("repeat", Repeat:create(MoveBy:create(0.125, 5, 0), 3), function(n) return n:getPosition() == 15 end)
act("ease in out", EaseInOut:create(MoveTo:create(0.5, 100, 0), 3), function(n) return n:getPosition() == 100 end)
act("move to a point", MoveTo:create(0.25, Point:new(7, 8)), function(n)
  local x, y = n:getPosition()
  return x == 7 and y == 8
end)
local rounds = 0
act("call each round", Repeat:create(Sequence:create(DelayTime:create(0.125), CallFunc:create(function()
  rounds = rounds + 1
end)), 3), function() return rounds == 3 end)

-- The sequence with a call in the middle, timed by frames.
local mover = Node:create()
scene:addChild(mover)
local called = {}
local eased = Node:create()
scene:addChild(eased)
local spinner = Node:create()
scene:addChild(spinner)
local forever = RepeatForever:create(RotateBy:create(0.25, 90))
forever:setTag(7)
spinner:runAction(forever)

-- Nodes: lookup, removal with cleanup, the node's own schedules.
local parent = Node:create()
scene:addChild(parent)
local named = Node:create()
named:setName("named")
parent:addChild(named, 4)
check.eq(parent:getChildByName("named"), named, "child by name")
check.eq(named:getName(), "named", "name")
check.eq(named:getLocalZOrder(), 4, "z order")
local ticks, interval = 0, 0
named:scheduleUpdate(function(dt) ticks = ticks + 1 end)
local every = named:schedule(function(dt) interval = interval + 1 end, 0.25, 1)
check.truthy(named:isScheduled(every), "an interval schedule")

-- Crypto against the system's own tools.
local dataPath = engine.writablePath() .. "crypto.bin"
local data = "hello, vantor\n" .. string.char(0, 1, 2, 255) .. string.rep("x", 70000)
do
  local f = assert(io.open(dataPath, "wb"))
  f:write(data)
  f:close()
end
local function tool(command)
  local p = assert(io.popen(command .. " < '" .. dataPath .. "'"))
  local out = p:read("*a")
  p:close()
  return out
end
check.eq(crypto.sha256(data), tool("sha256sum"):match("^%x+"), "sha256 of a text")
check.eq(crypto.md5(data), tool("md5sum"):match("^%x+"), "md5 of a text")
check.eq(crypto.sha1(data), tool("sha1sum"):match("^%x+"), "sha1 of a text")
check.eq(crypto.sha256File(dataPath), tool("sha256sum"):match("^%x+"), "sha256 of a file")
check.eq(crypto.md5File(dataPath), tool("md5sum"):match("^%x+"), "md5 of a file")
check.eq(crypto.base64Encode(data), tool("base64 -w0"), "base64")
check.eq(crypto.base64Decode(tool("base64")), data, "base64 decodes the tool's wrapped lines")
check.eq(crypto.hmac("sha256", "key", data), tool("openssl dgst -sha256 -hmac key -r"):match("^%x+"), "hmac")
check.eq(crypto.base64Decode("a$b="), nil, "not base64")
check.eq(crypto.md5File("no/such/file"), nil, "md5 of a missing file")
check.eq(crypto.sha1File("/dev/zero"), nil, "no digest of a device, which never ends")

-- Sound: what the script asks for is what the audio engine holds.
audio.preloadEffect("sound/click.wav")
audio.playMusic("sound/theme.ogg")
check.eq(audio.isMusicPlaying(), true, "music playing")
audio.pauseMusic()
check.eq(audio.isMusicPlaying(), false, "music paused")
audio.resumeMusic()
audio.setMusicVolume(2)
check.eq(audio.getMusicVolume(), 1, "music volume clamps")
local effect = audio.playEffect("sound/click.wav")
check.truthy(effect > 0, "effect id")
audio.stopEffect(effect)
audio.setEffectsVolume(0.5)
check.eq(audio.getEffectsVolume(), 0.5, "effects volume")
audio.stopMusic()
check.eq(audio.isMusicPlaying(), false, "music stopped")

-- A layout file: its tree, its names and tags.
local panel = LayoutReader:load("ui/panel.json")
check.truthy(panel, "layout loads")
scene:addChild(panel)
local title = LayoutReader:findByName(panel, "title")
check.eq(title:getString(), "Settings", "label text from the layout")
check.near(title:getContentSize().width, 120, "label box width")
check.eq(LayoutReader:findByName(panel, "back"):getTag(), 3, "tag from the layout")
check.eq(tolua.type(LayoutReader:findByName(panel, "back")), "MenuItem", "menu item from the layout")
local ok = LayoutReader:findByName(panel, "ok")
check.eq(tolua.type(ok), "ControlButton", "control button from the layout")
check.eq(ok:isVisible(), false, "visibility from the layout")
check.eq(ok:getOpacity(), 128, "opacity from the layout")
check.eq(LayoutReader:findByName(panel, "icon"):getLocalZOrder(), 2, "z from the layout")
check.eq(LayoutReader:findByName(panel, "nobody"), nil, "an unknown name")
local broken, reason = LayoutReader:load("ui/broken.json")
check.eq(broken, nil, "a layout with an unknown type")
check.truthy(reason and reason:find("unknown node type \"Window\"", 1, true), "the reason names the type: " .. tostring(reason))
check.truthy(reason:find("/Node/box[0]/Window[0]", 1, true), "the reason names the node: " .. tostring(reason))

-- Labels in a box wrap their words.
local wrapped = LabelTTF:create("one two three four five six", "", 14)
local oneLine = wrapped:getContentSize().height
wrapped:setDimensions(60, 0)
check.near(wrapped:getContentSize().width, 60, "a box fixes the width")
check.truthy(wrapped:getContentSize().height >= 3 * oneLine, "words wrap onto more lines")
wrapped:setDimensions(Size:new(200, 100))
wrapped:setVerticalAlignment("bottom")
check.near(wrapped:getContentSize().height, 100, "a box fixes the height")

-- Edit box events.
local box2 = EditBox:create(Size:new(80, 20))
scene:addChild(box2)
local edits = {}
box2:registerScriptEditBoxHandler(function(event, b, text) edits[#edits + 1] = event .. " " .. text end)
box2:freshText("typed")
check.eq(join(edits), "changed typed", "edit box change event")

-- Bad arguments: a clear script error each, never a crash.
local deadNode = Node:create()
local idleAction = MoveBy:create(1, 1, 1)
local function fails(what, fn, pattern)
  local okay, message = pcall(fn)
  if okay then
    check.fail(what .. ": no error")
  elseif not tostring(message):find(pattern, 1, true) then
    check.fail(what .. ": " .. tostring(message))
  end
end
local function badArguments()
  fails("nil self", function() return Node.removeChild(nil, mover) end, "Node expected, got nil")
  fails("number for an action", function() return mover:runAction(5) end, "Action expected, got number")
  fails("a released node", function() return deadNode:setName("x") end, "live Node expected")
  fails("a released action", function() return mover:runAction(idleAction) end, "live Action expected")
  fails("a node for an action", function() return mover:runAction(parent) end, "live Action expected, got Node")
  fails("an action run twice", function() return mover:runAction(spinner:getActionByTag(7)) end, "running already")
  fails("number for a function", function() return CallFunc:create(5) end, "function expected, got number")
  fails("touch handler", function() return top:registerScriptTouchHandler(1) end, "function expected, got number")
  fails("tap handler", function() return item:registerScriptTapHandler(nil) end, "function expected, got nil")
  fails("control event", function() return button:addHandleOfControlEvent(print, "press") end, "unknown control event")
  fails("duration", function() return MoveTo:create("soon", 1, 1) end, "number expected")
  fails("point", function() return MoveTo:create(1, "here") end, "Point, {x, y} or number expected")
  fails("sequence item", function() return Sequence:create(idleAction, 3) end, "ActionInterval expected")
  fails("forever in a sequence", function() return Sequence:create(MoveBy:create(1, 1, 1), forever) end,
        "ActionInterval expected")
  fails("no frames", function() return Animation:create({}, 0.1) end, "at least one frame")
  fails("bad delay", function() return Animation:create({"red.png"}, -1) end, "delay above 0")
  fails("frame", function() return flag:setSpriteFrame(3) end, "SpriteFrame or frame name expected")
  fails("alignment", function() return title:setHorizontalAlignment("middle") end, "\"left\", \"center\" or \"right\"")
  fails("label self", function() return LabelTTF.setDimensions(mover, 1, 1) end, "LabelTTF expected, got Node")
  fails("digest text", function() return crypto.md5(nil) end, "string expected, got nil")
  fails("hmac algorithm", function() return crypto.hmac("sha512", "k", "t") end, "\"md5\", \"sha1\" or \"sha256\"")
  fails("layout root", function() return LayoutReader:findByName(nil, "x") end, "Node expected, got nil")
  fails("layout path", function() return LayoutReader:load() end, "string expected")
  fails("sound path", function() return audio.playEffect({}) end, "string expected, got table")
  fails("remove a stranger", function() return parent:removeChild(mover) end, "not a child")
  fails("schedule", function() return named:schedule("often") end, "function expected, got string")
  fails("repeat count", function() return Repeat:create(MoveBy:create(1, 1, 1), 0) end, "at least 1")
  fails("endless rounds at once", function() return Repeat:create(CallFunc:create(print), 1e9) end, "at most 1000000")
  fails("edit handler", function() return box2:registerScriptEditBoxHandler(7) end, "function expected, got number")
end

-- Scripts' updates run before the actions step in a frame: an action run
-- at tick 1 takes its first step (time 0) in tick 1, and a script sees at
-- tick N what the step of tick N - 1 made, 0.125 s per tick.
local tick = 0
local easedHalf
scene:scheduleUpdate(function(dt)
  tick = tick + 1
  if tick == 1 then
    mover:runAction(Sequence:create(MoveTo:create(0.5, 100, 0), CallFunc:create(function(node)
      local x, y = node:getPosition()
      called[#called + 1] = string.format("tick %d at %g %g", tick, x, y)
    end), MoveBy:create(0.5, 0, 50)))
    eased:runAction(EaseIn:create(MoveTo:create(1, 100, 0), 2))
  elseif tick == 2 then
    badArguments()
  elseif tick == 4 then
    spinner:stopActionByTag(7)
    check.eq(spinner:getNumberOfRunningActions(), 0, "stopped by tag")
    check.eq(spinner:getRotation(), 135, "three steps of an eighth turn before the stop")
  elseif tick == 5 then
    check.eq(mover:getPosition(), 75, "three quarters of the way at tick 5")
  elseif tick == 6 then
    easedHalf = eased:getPosition()
    check.eq(join(called), "tick 5 at 100 0", "the call runs once, where the first move ends")
  elseif tick == 8 then
    -- Removal with cleanup ends the node's schedules.
    parent:removeChild(named, true)
    check.eq(parent:getChildrenCount(), 0, "child removed")
  elseif tick == 10 then
    local x, y = mover:getPosition()
    check.eq(y, 50, "the second move ends at tick 10")
    check.eq(x, 100, "and keeps x")
    check.eq(mover:getNumberOfRunningActions(), 0, "the sequence is done")
  elseif tick == 14 then
    check.eq(join(called), "tick 5 at 100 0", "the call ran only once")
    check.eq(easedHalf, 25, "ease in: a quarter of the way at half time")
    for _, a in ipairs(actions) do check.truthy(a.check(a.node), a.name) end
    check.eq(ticks, 8, "the node's update ran each frame until the cleanup")
    check.eq(interval, 2, "the interval schedule ran its rounds")
    check.eq(join(heard.top), "began 1 50 325 | moved 1 60 325 | ended 1 60 325 | began 2 500 75",
             "top layer: its own touch, and a look at the other")
    check.eq(join(heard.bottom), "began 2 500 75 | ended 2 500 75", "bottom layer: only the touch left to it")
    check.eq(join(heard.multi), "began 2 500 75 | ended 2 500 75", "multi-touch: what was not swallowed")
    check.eq(#taps, 1, "menu item tapped once")
    check.eq(taps[1], item, "the tap names its item")
    check.eq(join(buttonEvents), "touchDown | touchUpInside", "control button events")
    scene:removeAllChildren()
    check.eq(scene:getChildrenCount(), 0, "all children removed")
    check.done()
  end
end)
