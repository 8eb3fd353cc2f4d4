-- Scene bindings: building a scene of the engine's nodes, values and
-- widgets, and touches injected by --input reaching a scroll view.
local check = require("check")
local director = Director:getInstance()
local win = director:getWinSize()

local scene = Scene:create()
director:runWithScene(scene)
check.eq(director:getRunningScene(), scene, "running scene")

local layer = Layer:create()
check.eq(layer:isTouchEnabled(), false, "layers start without touches")
scene:addChild(layer, 1, 7)
check.eq(scene:getChildByTag(7), layer, "child by tag")
local size = layer:getContentSize()
check.near(size.width, win.width, "layer width is the window's")

check.eq(Sprite:create("no/such/picture.png"), nil, "missing picture gives no sprite")
local plain = Sprite:create()
plain:setTextureRect(Rect:new(0, 0, 20, 10))
plain:setColor(Color3B:new(10, 20, 30))
plain:setOpacity(128)
plain:setAnchorPoint(Point:new(0, 0))
plain:setPosition(5, 6)
plain:setScale(2)
plain:setRotation(90)
layer:addChild(plain)
local x, y = plain:getPosition()
check.eq(x, 5, "x")
check.eq(y, 6, "y")
check.near(plain:getContentSize().height, 10, "sprite height from its rect")
check.eq(plain:getOpacity(), 128, "opacity")
check.eq(plain:getScale(), 2, "scale")
check.eq(plain:getRotation(), 90, "rotation")

local label = LabelTTF:create("hello", "missing-font.ttf", 20)
check.truthy(label, "label with the fallback font")
local width = label:getContentSize().width
label:enableStroke(Color3B:new(255, 0, 0), 2)
check.near(label:getContentSize().width, width + 4, "outline widens the label")
label:setString("hello hello")
check.eq(label:getString(), "hello hello", "label text")
scene:addChild(label)

local colour = Color3B:new(1, 2, 300)
check.eq(colour.b, 255, "colour bytes saturate")
local r = Rect:new(0, 0, 10, 10)
check.truthy(r:containsPoint(Point:new(10, 10)), "rect edge inside")
check.eq(r:containsPoint(5, 11), false, "rect outside")
local s = Size:new(3, 4)
s.width = 5
check.eq(s.width, 5, "size field set")

local box = EditBox:create(Size:new(100, 20))
box:setText("name")
check.eq(box:getText(), "name", "edit box text")
scene:addChild(box)

local container = Node:create()
container:setContentSize(win.width, 1000)
local view = ScrollView:create(Size:new(win.width, win.height), container)
check.eq(view:getContainer(), container, "container")
local viewSize = view:getViewSize()
check.near(viewSize.height, win.height, "view size")
view:setContentOffset(0, win.height - 1000)
view:setTouchEnabled(true)
scene:addChild(view)

local frames = 0
engine.scheduleScript(function()
  frames = frames + 1
  if frames == 6 then
    local ox, oy = view:getContentOffset()
    check.near(ox, 0, "no sideways drag")
    check.near(oy, win.height - 1000 + 50, "dragged up by 50 points")
    check.done()
  end
end, 0)
