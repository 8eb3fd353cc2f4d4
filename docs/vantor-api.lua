---@meta
-- The script API of vantor for the Lua language server. Written by
-- scripts/make_annotations.py from docs/script-api.md: edit the page, then run it.

---@class Action
Action = {}

--- the tag that `stopActionByTag` and `getActionByTag` use
---@param tag integer
function Action:setTag(tag) end

--- the tag, -1 by default
---@return integer
function Action:getTag() end

--- whether it has finished
---@return boolean
function Action:isDone() end

---@class ActionInterval : Action
ActionInterval = {}

--- seconds
---@return number
function ActionInterval:getDuration() end

---@class Animate : ActionInterval
Animate = {}

--- shows the animation's frames on a sprite
---@param animation Animation
---@return ActionInterval
function Animate:create(animation) end

---@class Animation
Animation = {}

--- frames a list of SpriteFrame objects or cached frame names, each shown `delay` seconds; nil and the first missing name when one is not cached
---@param frames table
---@param delay number
---@return Animation|nil, string|nil
function Animation:create(frames, delay) end

--- seconds
---@return number
function Animation:getDuration() end

--- how many frames
---@return integer
function Animation:getFrameCount() end

---@class AnimationCache
AnimationCache = {}

--- keeps the animation under the name
---@param animation Animation
---@param name string
function AnimationCache:addAnimation(animation, name) end

--- the kept animation
---@param name string
---@return Animation|nil
function AnimationCache:getAnimation(name) end

--- forgets it
---@param name string
function AnimationCache:removeAnimation(name) end

---@class CallFunc : ActionInterval
CallFunc = {}

--- calls `fn(node)` once each time it runs
---@param fn fun(node: Node)
---@return ActionInterval
function CallFunc:create(fn) end

---@class Color3B
---@field r integer
---@field g integer
---@field b integer
Color3B = {}

--- a colour (fields `r`, `g`, `b`; bytes saturate to 0..255)
---@param r integer
---@param g integer
---@param b integer
---@return Color3B
function Color3B:new(r, g, b) end

---@class ControlButton : Layer
ControlButton = {}

--- a button (priority -128, swallowing), the background a child giving its size
---@param background? Node|nil
---@return ControlButton
function ControlButton:create(background) end

--- `fn(button, event)` for the events: "touchDown", "dragInside", "dragOutside", "touchUpInside", "touchUpOutside", "touchCancel" (one name or a list)
---@param fn fun(button: ControlButton, event: string)
---@param events string|table
function ControlButton:addHandleOfControlEvent(fn, events) end

--- a disabled button takes no touches
---@param enabled boolean
function ControlButton:setEnabled(enabled) end

--- whether it takes them
---@return boolean
function ControlButton:isEnabled() end

--- whether a touch is down inside it
---@return boolean
function ControlButton:isHighlighted() end

---@class DelayTime : ActionInterval
DelayTime = {}

--- waits
---@param duration number
---@return ActionInterval
function DelayTime:create(duration) end

---@class Director
Director = {}

--- the director
---@return Director
function Director:getInstance() end

--- the running scene
---@return Scene|nil
function Director:getRunningScene() end

--- runs the scene, replacing the running one
---@param scene Scene
function Director:runWithScene(scene) end

--- the node drawn over every scene
---@return Node|nil
function Director:getNotificationNode() end

--- sets it
---@param node? Node|nil
function Director:setNotificationNode(node) end

--- seconds per frame
---@return number
function Director:getAnimationInterval() end

--- frame pixels per design point of pictures
---@return number
function Director:getContentScaleFactor() end

--- `width`, `height` of the design resolution
---@return Size
function Director:getWinSize() end

--- `width`, `height` of the visible part
---@return Size
function Director:getVisibleSize() end

--- `width`, `height` of the frame in pixels
---@return Size
function Director:getFrameSize() end

--- the design size and the policy "showAll", "noBorder" or "exactFit"
---@return Size, string
function Director:getDesignResolution() end

--- frames drawn so far
---@return integer
function Director:getTotalFrames() end

--- false while the application is in the background
---@return boolean
function Director:isAnimating() end

---@class EaseIn : EaseRate
EaseIn = {}

--- the action's progress as t^rate (rate 2 by default, above 0 and at most 100)
---@param action ActionInterval
---@param rate? number
---@return ActionInterval
function EaseIn:create(action, rate) end

---@class EaseInOut : EaseRate
EaseInOut = {}

--- ease in for the first half, out for the second
---@param action ActionInterval
---@param rate number
---@return ActionInterval
function EaseInOut:create(action, rate) end

---@class EaseOut : EaseRate
EaseOut = {}

--- progress as t^(1/rate)
---@param action ActionInterval
---@param rate number
---@return ActionInterval
function EaseOut:create(action, rate) end

---@class EaseRate : ActionInterval
EaseRate = {}

---@class EditBox : ControlButton
EditBox = {}

--- a text box; also `({width =, height =})` and `(width, height)`
---@param size Size
---@return EditBox
---@overload fun(self: EditBox, {width =: any, height =}: any): EditBox
function EditBox:create(size) end

--- the text (cut at the maximum length)
---@param text string
function EditBox:setText(text) end

--- the text
---@return string
function EditBox:getText() end

--- sets the text and tells the box's function ("changed")
---@param text string
function EditBox:freshText(text) end

--- the text shown while empty
---@param text string
function EditBox:setPlaceHolder(text) end

--- that text
---@return string
function EditBox:getPlaceHolder() end

--- the longest text in bytes; -1 for no limit
---@param length integer
function EditBox:setMaxLength(length) end

--- `fn(event, box, text)`: "began" when a touch opens the text input, "changed" when the text is refreshed
---@param fn fun(event: string, box: EditBox, text: string)
function EditBox:registerScriptEditBoxHandler(fn) end

--- forgets the function
function EditBox:unregisterScriptEditBoxHandler() end

---@class FadeIn : ActionInterval
FadeIn = {}

--- opacity to 255
---@param duration number
---@return ActionInterval
function FadeIn:create(duration) end

---@class FadeOut : ActionInterval
FadeOut = {}

--- opacity to 0
---@param duration number
---@return ActionInterval
function FadeOut:create(duration) end

---@class FadeTo : ActionInterval
FadeTo = {}

--- opacity to the value
---@param duration number
---@param opacity integer
---@return ActionInterval
function FadeTo:create(duration, opacity) end

---@class LabelTTF : Sprite
LabelTTF = {}

--- a TrueType label (DejaVu Sans when the font file is not found); nil when no font opens
---@param text string
---@param font string
---@param size number
---@return LabelTTF|nil
function LabelTTF:create(text, font, size) end

--- the text, redrawn at once
---@param text string
function LabelTTF:setString(text) end

--- the text
---@return string
function LabelTTF:getString() end

--- the size in points (above 0)
---@param size number
function LabelTTF:setFontSize(size) end

--- the size
---@return number
function LabelTTF:getFontSize() end

--- the font file
---@param font string
function LabelTTF:setFontName(font) end

--- the box: a width above 0 wraps lines at spaces and fixes the label's width, a height above 0 fixes its height (lines that do not fit are cut); 0 leaves a side to the text; also `(Size)` and `({width =, height =})`
---@param width number
---@param height number
---@overload fun(self: LabelTTF, size: Size)
function LabelTTF:setDimensions(width, height) end

--- the box
---@return Size
function LabelTTF:getDimensions() end

--- "left", "center" or "right"
---@param alignment string
function LabelTTF:setHorizontalAlignment(alignment) end

--- "top", "center" or "bottom", in a box of fixed height
---@param alignment string
function LabelTTF:setVerticalAlignment(alignment) end

--- the label's own outline, redrawn at once; also `(r, g, b, size)`
---@param colour Color3B
---@param size number
---@overload fun(self: LabelTTF, r: integer, g: integer, b: integer, size: number)
function LabelTTF:enableStroke(colour, size) end

--- no outline
function LabelTTF:disableStroke() end

--- the text colour; also `(r, g, b)`
---@param colour Color3B
---@overload fun(self: LabelTTF, r: integer, g: integer, b: integer)
function LabelTTF:setFontFillColor(colour) end

---@class Layer : Node
Layer = {}

--- `fn(event, key)` as for `engine.onKey`, while the layer is in the running scene; replaces the layer's last key function
---@param fn fun(event: string, key: string)
function Layer:registerScriptKeyHandler(fn) end

--- forgets the layer's key function
function Layer:unregisterScriptKeyHandler() end

--- a layer of the window's size, touches off
---@return Layer
function Layer:create() end

--- touches reach the layer's handler while it is in the running scene
---@param enabled boolean
function Layer:setTouchEnabled(enabled) end

--- whether they do
---@return boolean
function Layer:isTouchEnabled() end

--- one by one (default): `fn(phase, x, y, id)` for each touch, phases "began", "moved", "ended", "cancelled", points in design coordinates; true returned on "began" claims the touch (its moves and end then come here); a claimed touch is kept from later handlers unless `swallows` is false (true by default). All at once: `fn(phase, touches)`, `touches` a list of `{id, x, y}`, after every one-by-one handler. Lower priorities hear first (0 by default; menus and buttons use -128). Touches still need `setTouchEnabled(true)`
---@param fn fun(phase: string, x: number, y: number, id: integer)
---@param multiTouches? boolean
---@param priority? integer
---@param swallows? boolean
function Layer:registerScriptTouchHandler(fn, multiTouches, priority, swallows) end

--- forgets the function
function Layer:unregisterScriptTouchHandler() end

--- changes the priority
---@param priority integer
function Layer:setTouchPriority(priority) end

--- the priority
---@return integer
function Layer:getTouchPriority() end

--- one by one: whether claimed touches go on to later handlers
---@param swallows boolean
function Layer:setSwallowsTouches(swallows) end

--- whether they are kept
---@return boolean
function Layer:isSwallowsTouches() end

---@class LayerColor : Layer
LayerColor = {}

--- a layer filled with the colour; the window's size without width and height; the size also a Size or `{width =, height =}`
---@param r integer
---@param g integer
---@param b integer
---@param a integer
---@param width? number
---@param height? number
---@return LayerColor
function LayerColor:create(r, g, b, a, width, height) end

---@class LayoutReader
LayoutReader = {}

--- builds the tree of the layout file; nil and the reason (naming the node) when the file cannot be read, is no JSON, or has a node of unknown type or a missing picture or frame
---@param path string
---@return Node|nil, string|nil
function LayoutReader:load(path) end

--- the first node of that name in the tree, the root included, depth first
---@param root Node
---@param name string
---@return Node|nil
function LayoutReader:findByName(root, name) end

---@class Menu : Layer
Menu = {}

--- a window-sized layer that takes touches on its items (priority -128, swallowing)
---@param ... MenuItem
---@return Menu
function Menu:create(...) end

---@class MenuItem : Node
MenuItem = {}

--- an item of the size given by `setContentSize`, its looks from its children; `fn(item)` when a touch ends on it
---@param fn? fun(item: any)|nil
---@return MenuItem
function MenuItem:create(fn) end

--- replaces the function
---@param fn function
function MenuItem:registerScriptTapHandler(fn) end

--- forgets it
function MenuItem:unregisterScriptTapHandler() end

--- a disabled item takes no touches
---@param enabled boolean
function MenuItem:setEnabled(enabled) end

--- whether it takes them
---@return boolean
function MenuItem:isEnabled() end

--- whether a touch is on it
---@return boolean
function MenuItem:isSelected() end

---@class MoveBy : ActionInterval
MoveBy = {}

--- moves by the offset; also `(duration, Point)` and `(duration, {x =, y =})`
---@param duration number
---@param dx number
---@param dy number
---@return ActionInterval
---@overload fun(self: MoveBy, duration: number, point: Point): ActionInterval
function MoveBy:create(duration, dx, dy) end

---@class MoveTo : ActionInterval
MoveTo = {}

--- moves to the point; also `(duration, Point)` and `(duration, {x =, y =})`
---@param duration number
---@param x number
---@param y number
---@return ActionInterval
---@overload fun(self: MoveTo, duration: number, point: Point): ActionInterval
function MoveTo:create(duration, x, y) end

---@class Node
Node = {}

--- an empty node
---@return Node
function Node:create() end

--- adds the child (z 0 and tag -1 by default); a child with a parent, or the node itself or its ancestor, is a script error
---@param child Node
---@param z? integer
---@param tag? integer
function Node:addChild(child, z, tag) end

--- removes the child; cleanup (true by default) ends its subtree's schedules and actions; a node that is not a child is a script error
---@param child Node
---@param cleanup? boolean
function Node:removeChild(child, cleanup) end

--- leaves the parent, with cleanup
function Node:removeFromParent() end

--- leaves the parent; cleanup true by default
---@param cleanup? boolean
function Node:removeFromParentAndCleanup(cleanup) end

--- removes every child; cleanup true by default
---@param cleanup? boolean
function Node:removeAllChildren(cleanup) end

--- the parent
---@return Node|nil
function Node:getParent() end

--- the children in drawing order
---@return table
function Node:getChildren() end

--- how many children
---@return integer
function Node:getChildrenCount() end

--- the first child with the tag
---@param tag integer
---@return Node|nil
function Node:getChildByTag(tag) end

--- the first child with the name (children only; `LayoutReader:findByName` searches a tree)
---@param name string
---@return Node|nil
function Node:getChildByName(name) end

--- sets the tag (the UI sound table reads tags)
---@param tag integer
function Node:setTag(tag) end

--- the tag, -1 by default
---@return integer
function Node:getTag() end

--- sets the name
---@param name string
function Node:setName(name) end

--- the name, "" by default
---@return string
function Node:getName() end

--- the z order among its siblings (it then comes last of that order)
---@param z integer
function Node:setLocalZOrder(z) end

--- the z order
---@return integer
function Node:getLocalZOrder() end

--- the position in the parent's space; also `(Point)` and `({x =, y =})`
---@param x number
---@param y number
---@overload fun(self: Node, point: Point)
function Node:setPosition(x, y) end

--- x, y
---@return number, number
function Node:getPosition() end

--- the normalised point of the content at the position; also `(Point)` and `({x =, y =})`
---@param x number
---@param y number
---@overload fun(self: Node, point: Point)
function Node:setAnchorPoint(x, y) end

--- x, y
---@return number, number
function Node:getAnchorPoint() end

--- the content size; also `(Size)` and `({width =, height =})`
---@param width number
---@param height number
---@overload fun(self: Node, size: Size)
function Node:setContentSize(width, height) end

--- `width`, `height`
---@return Size
function Node:getContentSize() end

--- both scales
---@param scale number
function Node:setScale(scale) end

--- the x scale
---@return number
function Node:getScale() end

--- the x scale
---@param scale number
function Node:setScaleX(scale) end

--- the y scale
---@param scale number
function Node:setScaleY(scale) end

--- the x scale
---@return number
function Node:getScaleX() end

--- the y scale
---@return number
function Node:getScaleY() end

--- clockwise on screen
---@param degrees number
function Node:setRotation(degrees) end

--- degrees
---@return number
function Node:getRotation() end

--- hidden nodes and their children are not drawn
---@param visible boolean
function Node:setVisible(visible) end

--- visibility
---@return boolean
function Node:isVisible() end

--- whether the node is in the running scene
---@return boolean
function Node:isRunning() end

--- the colour; also `(Color3B)`
---@param r integer
---@param g integer
---@param b integer
---@overload fun(self: Node, color3B: Color3B)
function Node:setColor(r, g, b) end

--- the colour
---@return Color3B
function Node:getColor() end

--- 0 (clear) to 255
---@param opacity integer
function Node:setOpacity(opacity) end

--- the opacity
---@return integer
function Node:getOpacity() end

--- `fn(dt)` every frame while the node runs, until `unscheduleUpdate` or the node's cleanup; replaces the last one
---@param fn fun(dt: number)
function Node:scheduleUpdate(fn) end

--- ends it
function Node:unscheduleUpdate() end

--- `fn(dt)` every `interval` seconds (0: every frame) while the node runs, `repeats` + 1 times when given, else until the cleanup, first after `delay`; returns its id
---@param fn fun(dt: number)
---@param interval? number
---@param repeats? integer
---@param delay? number
---@return integer
function Node:schedule(fn, interval, repeats, delay) end

--- ends the schedule of that id
---@param id integer
function Node:unschedule(id) end

--- whether that schedule (nil: the update) is active
---@param id? integer|nil
---@return boolean
function Node:isScheduled(id) end

--- pauses the node's schedules and actions
function Node:pause() end

--- resumes them
function Node:resume() end

--- ends the schedules and actions of the node and its subtree
function Node:cleanup() end

--- the content rectangle in the parent's space
---@return Rect
function Node:getBoundingBox() end

--- the content rectangle's bounds in world (design) space
---@return Rect
function Node:getWorldBoundingBox() end

--- a world point in the node's space; also `(Point)` and `({x =, y =})`
---@param x number
---@param y number
---@return number, number
---@overload fun(self: Node, point: Point): number, number
function Node:convertToNodeSpace(x, y) end

--- a point of the node in world space; also `(Point)` and `({x =, y =})`
---@param x number
---@param y number
---@return number, number
---@overload fun(self: Node, point: Point): number, number
function Node:convertToWorldSpace(x, y) end

--- whether the world point lies on the node's content, turned and scaled as drawn; also `(Point)` and `({x =, y =})`
---@param x number
---@param y number
---@return boolean
---@overload fun(self: Node, point: Point): boolean
function Node:hitTest(x, y) end

--- starts the action on the node (a running action is a script error); steps once per frame after the scripts' updates, the first step at time 0
---@param action Action
---@return Action
function Node:runAction(action) end

--- stops it when it runs on this node
---@param action Action
function Node:stopAction(action) end

--- stops the first action with the tag
---@param tag integer
function Node:stopActionByTag(tag) end

--- stops every action of the node
function Node:stopAllActions() end

--- the action with the tag
---@param tag integer
---@return Action|nil
function Node:getActionByTag(tag) end

--- how many run
---@return integer
function Node:getNumberOfRunningActions() end

---@class Point
---@field x number
---@field y number
Point = {}

--- a point owned by the script (fields `x`, `y`)
---@param x number
---@param y number
---@return Point
function Point:new(x, y) end

---@class Rect
---@field x number
---@field y number
---@field width number
---@field height number
Rect = {}

--- a rectangle (fields `x`, `y`, `width`, `height`)
---@param x number
---@param y number
---@param width number
---@param height number
---@return Rect
function Rect:new(x, y, width, height) end

--- whether the point is inside, edges included; also `({x =, y =})` and `(x, y)`
---@param point Point
---@return boolean
---@overload fun(self: Rect, {x =: any, y =}: any): boolean
function Rect:containsPoint(point) end

---@class Repeat : ActionInterval
Repeat = {}

--- the action `times` times (at least 1, at most 1000000)
---@param action ActionInterval
---@param times integer
---@return ActionInterval
function Repeat:create(action, times) end

---@class RepeatForever : Action
RepeatForever = {}

--- the action again and again until stopped (it must take time)
---@param action ActionInterval
---@return Action
function RepeatForever:create(action) end

---@class RotateBy : ActionInterval
RotateBy = {}

--- turns by the angle
---@param duration number
---@param degrees number
---@return ActionInterval
function RotateBy:create(duration, degrees) end

---@class RotateTo : ActionInterval
RotateTo = {}

--- turns to the angle the shorter way round
---@param duration number
---@param degrees number
---@return ActionInterval
function RotateTo:create(duration, degrees) end

---@class ScaleBy : ActionInterval
ScaleBy = {}

--- multiplies the scale
---@param duration number
---@param scale number
---@param scaleY number
---@return ActionInterval
function ScaleBy:create(duration, scale, scaleY) end

---@class ScaleTo : ActionInterval
ScaleTo = {}

--- scales to the value (`scaleY` for y, else the same)
---@param duration number
---@param scale number
---@param scaleY number
---@return ActionInterval
function ScaleTo:create(duration, scale, scaleY) end

---@class Scene : Node
Scene = {}

--- a scene, the window's size
---@return Scene
function Scene:create() end

---@class ScrollView : Layer
ScrollView = {}

--- the engine's scroll view; touches drag the container once `setTouchEnabled(true)`; the size also `({width =, height =}, container)` and `(width, height, container)`
---@param size Size
---@param container? Node|nil
---@return ScrollView
---@overload fun(self: ScrollView, {width =: any, height =}: any, container?: Node|nil): ScrollView
function ScrollView:create(size, container) end

--- the scrolled node
---@param container? Node|nil
function ScrollView:setContainer(container) end

--- that node
---@return Node|nil
function ScrollView:getContainer() end

--- `width`, `height`
---@return Size
function ScrollView:getViewSize() end

--- the container's offset; also `(Point, animated)` and `({x =, y =}, animated)`
---@param x number
---@param y number
---@param animated boolean
---@overload fun(self: ScrollView, point: Point, animated: boolean)
function ScrollView:setContentOffset(x, y, animated) end

--- x, y
---@return number, number
function ScrollView:getContentOffset() end

---@class Sequence : ActionInterval
Sequence = {}

--- the actions one after another; also a list
---@param ... ActionInterval
---@return ActionInterval
function Sequence:create(...) end

---@class Size
---@field width number
---@field height number
Size = {}

--- a size (fields `width`, `height`)
---@param width number
---@param height number
---@return Size
function Size:new(width, height) end

---@class Spawn : ActionInterval
Spawn = {}

--- the actions at once, as long as the longest; also a list
---@param ... ActionInterval
---@return ActionInterval
function Spawn:create(...) end

---@class Sprite : Node
Sprite = {}

--- a sprite of the picture (nil when it cannot be loaded); without a file a plain white sprite of size 0 until `setTextureRect`
---@param file? string
---@return Sprite|nil
function Sprite:create(file) end

--- a sprite showing the cached frame; nil without it
---@param name string
---@return Sprite|nil
function Sprite:createWithSpriteFrameName(name) end

--- a sprite showing the frame
---@param frame SpriteFrame
---@return Sprite
function Sprite:createWithSpriteFrame(frame) end

--- shows the frame (or the cached frame of that name); false when there is none
---@param frame SpriteFrame|string
---@return boolean
function Sprite:setSpriteFrame(frame) end

--- the part of the picture shown, also the content size; also `({x =, y =, width =, height =}, rotated)` and `(x, y, w, h, rotated)`; rotated: the picture lies turned a quarter clockwise there (`h` wide and `w` high from the rectangle's corner), as in a sheet's rotated frame, and shows upright
---@param rect Rect
---@param rotated? boolean
---@overload fun(self: Sprite, {x =: any, y =: any, width =: any, height =}: any, rotated?: boolean)
function Sprite:setTextureRect(rect, rotated) end

--- mirrors horizontally
---@param flip boolean
function Sprite:setFlipX(flip) end

--- mirrors vertically
---@param flip boolean
function Sprite:setFlipY(flip) end

--- the texture it draws (a plain sprite's is the engine's white)
---@return Texture2D
function Sprite:getTexture() end

--- draws with that texture (the rectangle stays); nil or anything else leaves it without one: a plain sprite then draws nothing, a clip sprite shows its colour where its mask is opaque
---@param texture? Texture2D|nil
function Sprite:setTexture(texture) end

---@class SpriteBatchNode : Node
SpriteBatchNode = {}

--- draws its sprite children, all of the file's picture, in one call (capacity: the quads it makes room for first, 29 by default); nil when the picture cannot be loaded
---@param file string
---@param capacity? integer
---@return SpriteBatchNode|nil
function SpriteBatchNode:create(file, capacity) end

--- the picture its children must use (`CreateFollowSprite` takes it)
---@return Texture2D
function SpriteBatchNode:getTexture() end

---@class SpriteFrame
SpriteFrame = {}

--- the frame's rectangle in the picture, in points, its size the upright picture's
---@return Rect
function SpriteFrame:getRect() end

--- whether the frame lies turned a quarter clockwise in the picture (`h` wide and `w` high there)
---@return boolean
function SpriteFrame:isRotated() end

---@class SpriteFrameCache
SpriteFrameCache = {}

--- adds the frames of a JSON sprite sheet ("frames" an object of name to `{"frame": {x, y, w, h}}`, or a list of `{"filename", "frame"}`; the picture is `picture`, else "meta"."image" beside the sheet); trimmed frames ("trimmed", "spriteSourceSize", "sourceSize") show at their place in the untrimmed size; "rotated" frames, turned a quarter clockwise in the picture ("frame" gives the upright size), show upright; frames outside the picture are skipped and logged; returns how many were added, or nil and the reason
---@param sheet string
---@param picture? string
---@return integer|nil, string|nil
function SpriteFrameCache:addSpriteFrames(sheet, picture) end

--- the cached frame
---@param name string
---@return SpriteFrame|nil
function SpriteFrameCache:getSpriteFrame(name) end

--- forgets the frame
---@param name string
function SpriteFrameCache:removeSpriteFrameByName(name) end

--- forgets every frame
function SpriteFrameCache:removeSpriteFrames() end

---@class Texture2D
Texture2D = {}

--- width and height in points
---@return Size
function Texture2D:getContentSize() end

---@class TintBy : ActionInterval
TintBy = {}

--- colour by signed steps, saturating at 0 and 255
---@param duration number
---@param dr integer
---@param dg integer
---@param db integer
---@return ActionInterval
function TintBy:create(duration, dr, dg, db) end

---@class TintTo : ActionInterval
TintTo = {}

--- colour to the value; also `(duration, Color3B)`
---@param duration number
---@param r integer
---@param g integer
---@param b integer
---@return ActionInterval
---@overload fun(self: TintTo, duration: number, color3B: Color3B): ActionInterval
function TintTo:create(duration, r, g, b) end

---@class audio
audio = {}

--- plays the background music (looping unless loop is false), replacing the last
---@param path string
---@param loop? boolean
function audio.playMusic(path, loop) end

--- stops it
function audio.stopMusic() end

--- pauses it
function audio.pauseMusic() end

--- resumes it
function audio.resumeMusic() end

--- started and not paused
---@return boolean
function audio.isMusicPlaying() end

--- 0 to 1 (clamped)
---@param volume number
function audio.setMusicVolume(volume) end

--- the volume
---@return number
function audio.getMusicVolume() end

--- plays an effect; returns its id
---@param path string
---@param loop? boolean
---@return integer
function audio.playEffect(path, loop) end

--- stops that effect
---@param id integer
function audio.stopEffect(id) end

--- pauses every effect
function audio.pauseAllEffects() end

--- resumes them
function audio.resumeAllEffects() end

--- stops them
function audio.stopAllEffects() end

--- 0 to 1 (clamped)
---@param volume number
function audio.setEffectsVolume(volume) end

--- the volume
---@return number
function audio.getEffectsVolume() end

--- decodes the effect ahead of its first play
---@param path string
function audio.preloadEffect(path) end

--- stops and forgets it
---@param path string
function audio.unloadEffect(path) end

---@class crypto
crypto = {}

--- the MD5 of the text's bytes, lower-case hex
---@param text string
---@return string
function crypto.md5(text) end

--- the MD5 of a file found through the search paths
---@param path string
---@return string|nil, string|nil
function crypto.md5File(path) end

--- SHA-1, lower-case hex
---@param text string
---@return string
function crypto.sha1(text) end

--- SHA-1 of a file
---@param path string
---@return string|nil, string|nil
function crypto.sha1File(path) end

--- SHA-256, lower-case hex
---@param text string
---@return string
function crypto.sha256(text) end

--- SHA-256 of a file
---@param path string
---@return string|nil, string|nil
function crypto.sha256File(path) end

--- the HMAC with "md5", "sha1" or "sha256", lower-case hex
---@param algorithm string
---@param key string
---@param text string
---@return string
function crypto.hmac(algorithm, key, text) end

--- standard Base64 with padding, no line breaks
---@param text string
---@return string
function crypto.base64Encode(text) end

--- the bytes; white space is skipped, padding optional; nil for any other character or a bad length
---@param text string
---@return string|nil, string|nil
function crypto.base64Decode(text) end

---@class engine
engine = {}

--- calls `fn(dt)` every `interval` seconds (0: every frame); returns the entry id; void after a reload of the state
---@param fn fun(dt: number)
---@param interval number
---@return integer
function engine.scheduleScript(fn, interval) end

--- removes the entry and releases its function
---@param id integer
function engine.unscheduleScript(id) end

--- the writable folder, ending in "/"
---@return string
function engine.writablePath() end

--- calls `fn(event, key)` for every key, `event` "pressed" or "released", `key` a name: "back" (the device's back key, Escape on a desktop), "menu", "enter", "space", "tab", "backspace", "delete", "left", "right", "up", "down", "home", "end", "pageup", "pagedown", "shift", "ctrl", "alt", "f1" to "f12" (on the desktop F5 reloads the scripts and F3 shows the frame statistics: neither reaches scripts), "0" to "9", "a" to "z" (the names that `vantor run --input` takes in its lines `FRAME key down NAME` and `FRAME key up NAME`); nil stops it; ends with the state
---@param fn? fun(event: string, key: string)|nil
function engine.onKey(fn) end

--- whether the key of that name is down
---@param key string
---@return boolean
function engine.isKeyPressed(key) end

--- calls `fn(phase, id, x, y)` for every touch that no handler swallowed, `phase` "began", "moved", "ended" or "cancelled", `x`, `y` in design points (origin bottom left); on the desktop the mouse is touch 0; nil stops it; ends with the state
---@param fn? fun(phase: string, id: integer, x: number, y: number)|nil
function engine.onTouch(fn) end

--- calls `fn()` when the application goes to the background (the player left the game; `vantor run --background FROM:TO` does it at frame FROM), before its frames stop: save what must not be lost there; nil stops it; one function for the game, replaced by the next call and gone with the state
---@param fn? fun()|nil
function engine.onPause(fn) end

--- calls `fn()` when the application is back in the foreground, after its frames run again; nil stops it; as `engine.onPause` otherwise
---@param fn? fun()|nil
function engine.onResume(fn) end

--- shows or hides the frame statistics over the game (F3 in a `vantor run` window does the same): frames per second, the frame's time with a graph of the last 120 frames, draw calls, nodes in the scene, Lua memory and texture memory
---@param shown? boolean
function engine.showStats(shown) end

---@class tolua
tolua = {}

--- the class name of an engine object or value ("Layer", "Point"), else Lua's type name
---@param value any
---@return string
function tolua.type(value) end

--- the same object seen as an object of `class` (`tolua.cast(view, "Layer"):setTouchEnabled(true)`); methods still check that it really is one
---@param object? any
---@param class string
---@return any
function tolua.cast(object, class) end

--- makes the table stand for the object, for a script class over an engine object
---@param table table
---@param object any
function tolua.inherit(table, object) end

--- gives the object a table of script fields (nil removes it)
---@param object any
---@param peer? table|nil
function tolua.setpeer(object, peer) end

--- the object's table of script fields
---@param object any
---@return table|nil
function tolua.getpeer(object) end

--- nothing for engine objects: scripts never own them
---@param object any
function tolua.releaseownership(object) end

--- true for a value (point, size, rectangle, colour) that the script state made, which its collector then frees; false for anything else
---@param value any
---@return boolean
function tolua.takeownership(value) end

---@class TalkingDataGA
TalkingDataGA = {}

--- does nothing
---@param ... any
function TalkingDataGA.onStart(...) end

--- does nothing
---@param ... any
function TalkingDataGA.onEvent(...) end

--- does nothing
---@param ... any
function TalkingDataGA.setLocation(...) end

--- does nothing
---@param ... any
function TalkingDataGA.getDeviceId(...) end

--- does nothing
---@param ... any
function TalkingDataGA.onKill(...) end

--- does nothing
---@param ... any
function TalkingDataGA.setVerboseLogDisabled(...) end

---@class TDGAAccount
---@field kAccountAnonymous integer
---@field kAccountRegistered integer
---@field kAccountSinaWeibo integer
---@field kAccountQQ integer
---@field kAccountTencentWeibo integer
---@field kAccountND91 integer
---@field kAccountType1 integer
---@field kAccountType10 integer
---@field kGenderUnknown integer
---@field kGenderMale integer
---@field kGenderFemale integer
---@field kAccountType2 integer
---@field kAccountType3 integer
---@field kAccountType4 integer
---@field kAccountType5 integer
---@field kAccountType6 integer
---@field kAccountType7 integer
---@field kAccountType8 integer
---@field kAccountType9 integer
TDGAAccount = {}

--- does nothing
---@param ... any
function TDGAAccount.setAccount(...) end

--- does nothing
---@param ... any
function TDGAAccount.setAccountName(...) end

--- does nothing
---@param ... any
function TDGAAccount.setAccountType(...) end

--- does nothing
---@param ... any
function TDGAAccount.setLevel(...) end

--- does nothing
---@param ... any
function TDGAAccount.setGender(...) end

--- does nothing
---@param ... any
function TDGAAccount.setAge(...) end

--- does nothing
---@param ... any
function TDGAAccount.setGameServer(...) end

---@class TDGAMission
TDGAMission = {}

--- does nothing
---@param ... any
function TDGAMission.onBegin(...) end

--- does nothing
---@param ... any
function TDGAMission.onCompleted(...) end

--- does nothing
---@param ... any
function TDGAMission.onFailed(...) end

---@class TDGAVirtualCurrency
TDGAVirtualCurrency = {}

--- does nothing
---@param ... any
function TDGAVirtualCurrency.onChargeRequest(...) end

--- does nothing
---@param ... any
function TDGAVirtualCurrency.onChargeSuccess(...) end

--- does nothing
---@param ... any
function TDGAVirtualCurrency.onReward(...) end

---@class TDGAItem
TDGAItem = {}

--- does nothing
---@param ... any
function TDGAItem.onPurchase(...) end

--- does nothing
---@param ... any
function TDGAItem.onUse(...) end

-- Global functions of the native modules.

--- nothing else
---@param message string
---@param tag? string
function Trace_Info(message, tag) end

--- nothing else
---@param message string
---@param tag? string
function Trace_Warn(message, tag) end

--- nothing else
---@param message string
---@param tag? string
function Trace_Erro(message, tag) end

--- a non-boolean exp writes an ASSERT line "Script:arg 'exp' is not boolean !" (Line 113) to log/vantor.csv and the system log; then, when exp is false or nil, an ASSERT line "Script:" and the message (Line 119)
---@param exp? boolean
---@param message string
function Trace_Assert(exp, message) end

--- loads the random table file (32-bit little-endian integers) found through the search paths; a missing file or a length that is not a multiple of 4 keeps the previous table
---@param path string
function Random_Load(path) end

--- the next value is the entry after the seed's index (a negative seed counts from the end)
---@param seed? number
function Random_Seed(seed) end

--- the next entry, wrapping to the first after the last; 0 without a table
---@return number
function Random_Gen() end

--- the value `Random_Gen` gave last (0 at first)
---@return number
function Random_LastGen() end

--- true: the screen may lock again after 60 seconds of frame time (a new call restarts the countdown); false: keeps the screen on now and cancels a countdown
---@param enable? boolean
function Sys_SetAutoLockScreen(enable) end

--- when the state is 0 (idle: no request under way and no answer waiting), starts the one polled request: GET of URL + "?" + parameters, or POST with the parameters as body, spaces written as "%20" either way
---@param post? boolean
---@param URL? string
---@param parameters? string
---@return any
function Http_Request(post, URL, parameters) end

--- text is the decoded body for code 200, else the error text ("no response" before an answer); an answer ready is handed out once, the request then goes back to idle
---@return any, any, string
function Http_Response() end

--- starts a request as `Http_Request` does, independent of it; on success calls the success function with the decoded body, on failure the failure function with the code (-1 without a status) and the error text; both functions are let go after the call
---@param success? function
---@param failure? function
---@param post? boolean
---@param URL? string
---@param parameters? string
function Http_Multi_Request(success, failure, post, URL, parameters) end

--- the same with the parameters unchanged (a literal space in a GET URL is refused by the HTTP client: the failure function gets -1 and its error text)
---@param success? function
---@param failure? function
---@param post? boolean
---@param URL? string
---@param parameters? string
function Http_Multi_Request2(success, failure, post, URL, parameters) end

--- the largest answer body of every later script request (default 16 MiB; 0 or less restores it); a longer body fails the request with -1 and "Body larger than N bytes"
---@param bytes? number
function Http_SetMaxBodySize(bytes) end

--- hides or shows the box's platform text field; nothing without a box
---@param box? EditBox
---@param hidden? boolean
function setTextfiledHidden(box, hidden) end

--- true pauses the scheduled updates and running actions of every node of the subtree, each child's subtree before its parent and the node itself last; false resumes them in the same order. Nothing without a node
---@param node? any
---@param pause? boolean
function SetSchedulerAndActionsState(node, pause) end

--- makes the node the scroll view's container and shows its top: the content offset becomes (0, view height - content height), without animation. Nothing unless both are given
---@param view? ScrollView
---@param container? any
function CreateScrollView(view, container) end

--- the scroll view's view size; without a scroll view the last two arguments (nil for those missing)
---@param view? ScrollView
---@return any, any
function GetScrollViewSize(view) end

--- while off, touching the box does not open the text input; nothing without a box
---@param box? EditBox
---@param enabled? boolean
function SetCanTouchDown(box, enabled) end

--- stores the value under the key in the local store; nothing when either is missing. The reason is the store's own text: a full disk gives a write error such as "database or disk is full" or "disk I/O error"; another process holding the store past the 1-second busy wait gives "database is locked"; a store that could not be opened gives "the store is not open" (later calls try to open it again, after 1 s and then at doubling intervals up to 30 s). The log has the first failure of a run with the same reason and the first success after it
---@param key? string
---@param value? string
---@return boolean
function localStorageSetItem(key, value) end

--- reads the key
---@param key? string
---@return string|nil
function localStorageGetItem(key) end

--- removes the key
---@param key? string
function localStorageRemoveItem(key) end

--- re-initialises the sprite from the picture (texture and texture rectangle; the anchor point goes back to the centre); an effect sprite also rebuilds its program. Nothing without a sprite or when the picture cannot be loaded
---@param sprite? any
---@param file? string
function setSpriteTexture(sprite, file) end

--- a layer of that size that clips itself and its children to its rectangle on screen (its box in world space, under every parent's placement and scale); a view inside another clips to both, and the scissor is as it was after each view
---@param width? number
---@param height? number
---@return any
function CreateClipView(width, height) end

--- a plain sprite (give it a picture with `setTexture` and `setTextureRect`) that first writes the mask's alpha into the frame buffer's alpha at its grandparent's origin (the parent and the sprite move under the mask), then shows its picture where the mask is clear and hides it where the mask is opaque; after `setTexture(nil)` its colour shows where the mask is opaque instead. A mask that cannot be loaded hides the whole picture
---@param file? string
---@return any
function CreateClipViewBySprite(file) end

--- a sprite of the picture, made invisible: a mask source
---@param file? string
---@return any, any
function CreateMaskSprite(file) end

--- an effect sprite of the picture with the grey fade and the mask (0x84), and the soul too (0x85) when with soul is true, its mask module bound to the mask sprite. Nothing when the file or the mask is missing or the picture cannot be loaded
---@param file? string
---@param mask? any
---@param soul? boolean
---@return any, any
function CreateMaskedSprite(file, mask, soul) end

--- turns the mask module's effect on or off (off: the picture as without a mask). Nothing for a sprite without a mask module
---@param sprite? any
---@param enabled? boolean
function SpriteEnableMask(sprite, enabled) end

--- as `setSpriteTexture`
---@param sprite? any
---@param file? string
function SetSrcSpriteTex(sprite, file) end

--- a sprite whose shader carries one effect module per set bit of the flags: 0x01 soul, 0x02 add-colour fade, 0x04 grey fade, 0x08 multiply fade, 0x10 twist, 0x20 background with tint, 0x40 background without tint, 0x80 mask; the flags are kept as given. Fades rest at 0 until started; noise effects run from creation on and sample "soul.png"
---@param file? string
---@param flags? integer
---@return any
function CreateColorFadingSprite(file, flags) end

--- puts an effect sprite of the old sprite's texture and rectangle in its place in its parent (anchor point, position, scale and place among its siblings copied; z order 0, no tag) and removes the old sprite. A null pointer, changing nothing, without a sprite or a parent
---@param sprite? any
---@param flags? integer
---@return any, any
function ConvertSpriteToColorFadingSprite(sprite, flags) end

--- for type 1 sets the add colour, for type 3 the multiply colour, then fades the module's factor from where it is to 1 over the duration (at once for a duration of 0). Nothing unless the slot holds a fading module (types 0 to 3)
---@param sprite? any
---@param type? integer
---@param duration? number
---@param r? integer
---@param g? integer
---@param b? integer
function SpriteStartFading(sprite, type, duration, r, g, b) end

--- fades the module's factor back to 0 over the duration; nothing unless the slot holds a fading module
---@param sprite? any
---@param type? integer
---@param duration? number
function SpriteRecoveryFading(sprite, type, duration) end

--- a sprite of the whole texture for a `SpriteBatchNode` of that texture; until it has a target it draws nothing
---@param texture? Texture2D
---@return any, any
function CreateFollowSprite(texture) end

--- each frame the follow sprite takes the target's placement on screen, its opacity and, with the flag, its visibility; the target is not kept alive: once it is gone the follow sprite stays where it was last
---@param sprite? any
---@param target? Sprite
---@param visibility? boolean
function SetTgaFollowSprite(sprite, target, visibility) end

--- UTF-8 characters of the text; 0 when it is not valid UTF-8
---@param text? string
---@return number
function GetUTF8StringLen(text) end

--- the index-th character; empty outside the text or for invalid UTF-8
---@param text? string
---@param index? number
---@return string
function GetUTF8CharAt(text, index) end

--- display width: 1 per character below 0x80, 2 per other character; 0 for invalid UTF-8
---@param text? string
---@return number
function GetASCIILength(text) end

--- the text without emoji (U+1F000 to U+1FFFF) and without the characters U+2000 to U+3FFF; empty for invalid UTF-8
---@param text? string
---@return string
function ParseString(text) end

--- only the ASCII letters, digits, "." and "@" of the text; empty for invalid UTF-8
---@param text? string
---@return string
function ParseStringCN(text) end

--- lays the content's children out in pages of per page items (rows stacked downwards, or columns set side by side to the right) from the start point with the spacing, shows the start page (outside 1 .. page count: the nearest page) and makes the content its child. Touches need `tolua.cast(view, "Layer"):setTouchEnabled(true)`; the view follows one finger, drags along its axis, and on release picks the page from the direction, the margin and the inertia term, and glides there. It calls, in the module named with `SetDVLuaModuleName`: onTouchClickOut() for a touch that begins outside its clip rectangle, onTouchMoveCall(page) for a drag step longer than 2/480 of the frame height, onTouchMoveCallEnd(page) on arrival, onTouchClickCall(item from 1) for every item under a tap
---@param content? any
---@param page? integer
---@param x? number
---@param y? number
---@param spacing? number
---@param type? integer
---@param page2? integer
---@param margin? number
---@return any, any
function CreateDuckScrollView(content, page, x, y, spacing, type, page2, margin) end

--- sets the rectangle that clips the view's drawing and takes its touches; items outside it are hidden
---@param view? number
---@param x? number
---@param y? number
---@param width? number
---@param height? number
function SetDuckScrollViewTouchClip(view, x, y, width, height) end

--- the bar moves between top and bottom as the view scrolls through its pages (a view of one page keeps it at the top); it starts at top
---@param bar? any
---@param top? number
---@param bottom? number
---@param view? any
function SetDuckScrollBar(bar, top, bottom, view) end

--- moves the view to match its bar's position (the script moves the bar); the page stays
---@param view? any
function ScrollBarDragging(view) end

--- picks the page from the view's position and the direction, as on a release, and glides there
---@param view? number
---@param x? number
---@param y? number
function CalcCurPage(view, x, y) end

--- the inertia coefficient: the page choice projects the position by drag speed × coefficient (0 at first)
---@param view? any
---@param coefficient? number
function setCoeff(view, coefficient) end

--- glides to the page (outside 1 .. page count: the nearest page)
---@param view? any
---@param page? integer
function JumpToPage(view, page) end

--- the current page, from 1
---@param view? any
---@return number|any
function GetCurPage(view) end

--- the global table whose functions the paged view calls; none are called while it is empty
---@param view? any
---@param name? string
function SetDVLuaModuleName(view, name) end

--- the global table whose functions the unpaged view calls
---@param view? any
---@param name? string
function SetUNLuaModuleName(view, name) end

--- true (the default): a finger leaving the clip rectangle picks the page at once and further moves outside are ignored; false: the drag goes on outside
---@param view? any
---@param flag? boolean
function SetIsCheckMoveOut(view, flag) end

--- switches on the item calls: onCheckOpenBtnEnabled(index from 0) or onCheckCloseBtnEnabled(index) for every item inside or outside the touch rectangle after every move, and onCheckItemVisible(index) for the first visible item (vertical views: when it changes)
---@param view? any
function openCheckChildEnabled(view) end

--- lays the content's children out in groups of per group items (rows going downwards, or columns going to the right; without a positive group size nothing is placed) and makes the content its child. With touches on (`setTouchEnabled`) it follows one finger once it has moved 2/563 of the frame height, at most 50 points a frame, flicks on with a velocity that decays by 0.93 a frame, and springs back from past either end. It calls onTouchClickOut(), onTouchBegin(item from 1), onTouchMove(item) while dragging over an item and when a touch on it is cancelled, and onTouchClickCall(item) for a tap, after playing "SoundEffect/uplan1.wav" unless the rubber band is on
---@param content? any
---@param group? integer
---@param x? number
---@param y? number
---@param spacing? number
---@param type? integer
---@param priority? integer
---@return any, any
function CreateUnPagedScrollView(content, group, x, y, spacing, type, priority) end

--- the clip rectangle (drawing, hiding items, the visible length along the axis, at most the content's) and the rectangle that takes touches
---@param view? any
---@param clip? Rect
---@param area? Rect
function SetUnpagedScrollViewTouchClip(view, clip, area) end

--- the bar moves from top to bottom as the view scrolls its range (content that fits keeps it at top); bar and background show only while the content is longer than the view
---@param bar? any
---@param top? number
---@param bottom? number
---@param view? any
---@param background? any
function SetUnpageScrollBar(bar, top, bottom, view, background) end

--- moves the view to match its bar's position
---@param view? any
function UnPagedScrollBarDragging(view) end

--- as `SetUNLuaModuleName`
---@param view? any
---@param name? string
function SetLuaModuleName(view, name) end

--- puts the view at the position along its axis (y from 0 down the list, x from 0 to the negative end); a position past an end springs back
---@param view? any
---@param position? number
function UnPagedSetToPos(view, position) end

--- the view's position along its axis
---@param view? any
---@return number|any
function UnPagedGetCurPos(view) end

--- scrolls towards the item when it lies beyond the clip length; nothing for an index outside the items
---@param view? any
---@param index? integer
function UnPagedSetToPosByIndex(view, index) end

--- centres the item in the view where the ends allow, at once or gliding; nothing for an item outside the list
---@param view? any
---@param item? integer
---@param animate? boolean
function CheckItemOutSideAndMove(view, item, animate) end

--- the content length less the visible length: the largest scroll distance
---@param view? any
---@return number|any
function GetScrollDownPos(view) end

--- a touch taken by the view is down
---@param view? any
---@return boolean|any
function IsScrollTouch(view) end

--- the rubber band of horizontal views: dragging past an end meets a resistance that stops the content the distance past it (distance 0: at the end); with it on, items outside the clip stay shown and taps play no sound
---@param view? any
---@param enabled? boolean
---@param distance? number
function OpenMoveBack(view, enabled, distance) end

--- turns on the label's own outline in that colour and width and redraws its texture at once
---@param label? LabelTTF
---@param colour? Color3B
---@param size? number
function SetTTFStroke(label, colour, size) end

--- fills the letterbox bars of the frame (outside the viewport of the design resolution) with a sprite's whole picture, over everything: side bars with A's, the right one mirrored left to right; top and bottom bars with B's, the top one mirrored top to bottom; nothing without bars or without that sprite. Hangs on the director's notification node (or becomes it); the bars follow a later change of frame size or design resolution
---@param A? Sprite|nil
---@param B? Sprite|nil
function ShowEdgeUI(A, B) end

--- every occurrence of token replaced, left to right without overlap; an empty token replaces nothing
---@param text? string
---@param token? any
---@param replacement? any
---@param fourth? string
---@return string
function ReplaceStringAll(text, token, replacement, fourth) end

--- whole seconds since 1970-01-01 00:00 UTC
---@return number
function GetCurrentTime() end

--- a layer with the given layer's anchor point, size and position (as a screen position: put it in a parent at the origin) that shows its children only inside a horizontal band centred on it, closed (0 wide) at first
---@param layer? any
---@return any, any
function CreateStoryTalkClip(layer) end

--- adds each one given as a child of the clip, in this order
---@param clip? any
---@param picture? any
---@param label? any
---@param label2? any
function addClipChild(clip, picture, label, label2) end

--- opens the band to the clip's full width: each frame by 5 x the remaining width per second, at least 5 and at most 10000 points, ending exactly there; then calls onFadeInEnd() of the clip's module once. During a closing it turns back from the current width
---@param clip? any
function PlayTalkFadeIn(clip) end

--- closes the band to 0 the same way, then calls onFadeOutEnd() once
---@param clip? any
function PlayTalkFadeOut(clip) end

--- the global table whose onFadeInEnd and onFadeOutEnd are called; none are called while it is empty; nil keeps the name
---@param clip? any
---@param name? string
function SetTalkLuaModuleName(clip, name) end

--- the two decoration bars (kept alive by the clip): with p = band width / 284, bar A's x goes from 148 to 9 and bar B's from 172 to 311 as the band opens (held at 9 and 311 past p = 1), and back as it closes; a missing bar is skipped
---@param clip? any
---@param A? any
---@param B? any
function SetTalkBar(clip, A, B) end

--- ends the director and exits the process with status 0
function ExitGame() end

--- the host's device identifier; "" without the host method
---@return string
function GetUdId() end

--- shakes the scene about (0, 0): each frame it is moved by half to all of the strength along each axis, turning through the four diagonals, the strength dying away to 0 at the end, where the scene is back at (0, 0); a shake still running is stopped first. Nothing without a scene
---@param duration? number
---@param strength? number
---@param scene? any
function StartShake(duration, strength, scene) end

--- the mask picture, laid over the screen, moves against the node's world position as it moves; nil or anything but a live node clears it. Nothing for a sprite without a mask module
---@param sprite? any
---@param node? nil
function SetMaskFollowNode(sprite, node) end

--- true when the sprite's creation flags and the mask have a bit in common; nothing for anything but an effect sprite
---@param sprite? any
---@param mask? integer
---@return boolean|any
function SpriteSupportEffect(sprite, mask) end

--- whether the layer's targeted touch handler (the paged and unpaged views have one) swallows touches, from the next touch event on; nothing for a layer without one
---@param layer? any
---@param swallow? boolean
function setSwallow(layer, swallow) end

--- always false on this platform
---@return boolean
function IsUseAppStore() end

--- shows the text in the box at once; nothing without a box or a text
---@param box? EditBox
---@param text? string
function freshText(box, text) end

--- asks the device to open the address as a web page; nothing without an address (the application module registers the same function again)
---@param address? string
function App_ShowWebByUrl(address) end

--- reads the skeleton (JSON or binary `.skel`, told apart by the content) once per path (later calls with that path use the first atlas and scale, see `ClearSpineSkeletonCache`) and makes a node of it at its setup pose, with its own time scale and no cross-fade by default; the script adds it to the scene
---@param path? string
---@param path2? string
---@param scale? number
---@param scale2? number
---@return any, any
function CreateAnmiSpine(path, path2, scale, scale2) end

--- resets the skeleton to its setup pose and plays the animation on the track from the start time; the function is called with (track, animation name, "AnimationEnd", 0) once the animation ends (finishes without looping, or is cleared or replaced other than by this function, which drops the previous function first). False for an unknown animation (nothing registered); true without a node
---@param node? any
---@param name? string
---@param loop? boolean
---@param time? number
---@param track? integer
---@param fn? function
---@return boolean
function PlaySpineAnimation(node, name, loop, time, track, fn) end

--- the animation's duration in seconds; 0 without a node or for an unknown animation
---@param node? any
---@param name? string
---@return number
function GetSpineAnimationLength(node, name) end

--- the cross-fade time when the node goes from the one animation to the other
---@param node? string
---@param names? string
---@param duration? number
function SetSpineMix(node, names, duration) end

--- the node's parent draws it at z order z, last among the children of that order; nothing for a node without a parent
---@param node? any
---@param z? integer
function SetNodeZOrder(node, z) end

--- the bound node is placed at the slot's bone every frame (and turned and scaled with it when follow is true); a node without a parent becomes a child of the skeleton node. False without either node, for an unknown slot, or when the node to bind is the skeleton node or one of its parents
---@param node? any
---@param name? string
---@param bind? any
---@param follow? boolean
---@return boolean
function Spine_BindSlot(node, name, bind, follow) end

--- the slot's bone in world coordinates
---@param node? any
---@param name? string
---@return any, any, any
function Spine_GetSlotPos(node, name) end

--- the slot's bone in the node's own coordinates
---@param node? any
---@param name? string
---@return any, any, any
function Spine_GetSlotRelativePos(node, name) end

--- shows the skin (attachments it lacks come from the default skin), the slots back at their setup attachments; an unknown skin changes nothing
---@param node? any
---@param name? string
function Spine_SetSkin(node, name) end

--- the names of the skeleton's animations, in the file's order
---@param node? any
---@return table, any
function Spine_GetAnimations(node) end

--- the names of the skeleton's skins, in the file's order
---@param node? any
---@return table, any
function Spine_GetSkins(node) end

--- the names of the skeleton's bones, parents before children
---@param node? any
---@return table, any
function Spine_GetBones(node) end

--- the names of the skeleton's slots, in setup drawing order
---@param node? any
---@return table, any
function Spine_GetSlots(node) end

--- shows one skin made of the named ones (a character assembled from part skins): a later skin's attachment on the same slot and name wins; the skin bones and constraints of every part are active; the slots go back to their setup attachments. False, and nothing changes, without a node, for an empty or too long list, a non-text entry or an unknown skin
---@param node? any
---@param skins? table
---@return boolean
function Spine_SetSkins(node, skins) end

--- the bone's position in the node's own coordinates and the turn of its x axis (degrees, counter-clockwise), constraints and physics included, as of the last update; nothing without a node, for an unknown bone or one its skin leaves inactive
---@param node? any
---@param name? string
---@return any, any, any, any
function Spine_GetBoneWorld(node, name) end

--- holds every mix of the IK, transform or path constraint of that name (looked up in that order) at the number from now on, over what animations key (0: off, 1: full, negative mirrors); nil hands it back to the animations. False without a node, for an unknown name, a number that is not finite, or nil when nothing was held
---@param node? any
---@param name? string
---@param mix? number|nil
---@return boolean
function Spine_SetConstraintMix(node, name, mix) end

--- holds the bone's origin at (x, y) of the node's own coordinates from the next update on, over what animations key, its children following and constraints that target it aiming there (with `Spine_SetConstraintMix`, a weapon aimed at a touch); nil hands it back to the animations. False without a node, for an unknown bone, numbers that are not finite, or nil when the bone was not held
---@param node? any
---@param name? string
---@param x? number
---@param y? number
---@return boolean
function Spine_SetBonePosition(node, name, x, y) end

--- the node's physics starts again from rest at its current pose at the next update (nothing without a node)
---@param node? any
function Spine_ResetPhysics(node) end

--- forgets every cached skeleton and atlas, so the next creation reads the files again; nodes already made keep what they use
function ClearSpineSkeletonCache() end

--- the speed of every skeleton animation (1 at start); each node advances by frame time x this x its own time scale
---@param scale? number
function Spin_SeteTimeScale(scale) end

--- adds a node that draws rectangles to the parent at z order z
---@param parent? any
---@param z? integer
---@return any
function Create_DebugDrawNode(parent, z) end

--- appends a copy of the rectangle; the node draws each in its own space in translucent green (0, 0.6, 0, alpha 0.5)
---@param node? any
---@param rectangle? Rect
function Add_DebugDrawRect(node, rectangle) end

--- forgets the node's rectangles
---@param node? any
function Clean_DebugDrawNode(node) end

--- stores the function as the handler of skeleton sound events (called with the sound name of events named "soundeffect_NAME"), letting go of the one stored before; a non-function clears it. After `App_Restart` it calls nothing until registered again
---@param fn? function
---@return boolean, boolean
function combatSoundRegister(fn) end

--- reads the skeleton (JSON or binary) into the cache as `CreateAnmiSpine` would, without making a node (for loading screens)
---@param path? string
---@param path2? string
---@param scale? number
function CacheSpineResources(path, path2, scale) end

--- runs "script/update.lua" again
function DoVesionUpdate() end

--- asks the host to play the film full screen; true when it started. The function, kept even when it did not start, is called with no arguments once when the host reports the film's end; a later call lets go of the function kept before
---@param file? string
---@param fn? function
---@param flag? boolean
---@return boolean
function PlayGameMovie(file, fn, flag) end

--- the address unchanged (this platform is IPv4 only); empty when missing
---@param address? string
---@return string
function changeIpAddrByNet(address) end

--- the host application's version name, "0.0.0" when unavailable
---@return string
function GameApp_GetVersion() end

--- nothing
function GameApp_BOOM() end

--- at the start of the next frame, instead of drawing it: script callbacks unscheduled, caches purged, a fresh script state, "script/update.lua" run again
function App_Restart() end

--- true when the channel plug-in "UserHW" is loaded
---@return boolean
function App_IsSdkActive() end

--- hands the channel the developer information again, unless already initialised (then only logs "SDK inited")
function App_SdkInite() end

--- 1 when initialised, else -1; then the message of the last channel result ("" after a login, logout or reset)
---@return integer, string
function App_SdkIniteState() end

--- true once the channel reported code 4
---@return boolean
function App_SdkIsInited() end

--- starts a login; the function is called with (code, message) of the result, on a frame while the game is in the foreground
---@param fn? function
function App_SdkLogin(fn) end

--- starts a logout; the function is called with (code, message) of the result
---@param fn? function
function App_SdkLogout(fn) end

--- the function told about results 3 and 6 (logged out, account switched); it then stays the function told about later results. A later call lets go of the function kept before
---@param fn? function
function App_SdkSetLogoutCallBack(fn) end

--- forgets the logout function
function App_SdkClearLogoutCallBack() end

--- the channel's user centre
function App_ShowUserCenter() end

--- shows or hides the channel's floating button
---@param show? boolean
function App_SdkShowFloatButton(show) end

--- the channel's session id; "" without the plug-in
---@return string
function App_SdkGetSessionId() end

--- the player's age as the channel reports it; "" without the plug-in
---@return string
function App_SdkGetAge() end

--- the channel's user id; "" without the plug-in
---@return string
function App_SdkGetUserId() end

--- "UserHW" with the plug-in loaded, else ""
---@return string
function App_GetPluginName() end

--- passes the keyed text to the plug-in; nothing without a text
---@param key? integer
---@param text? string
function App_SetSdkStringParam(key, text) end

--- always "HW"
---@return string
function App_SdkGetServerId() end

--- always ""
---@return string
function App_GetSubVersionName() end

--- nothing
---@param ... any
function App_SetDWB(...) end

--- the device's MAC address from the host; "" without the host method
---@return string
function GetMacAdress() end

--- always "" (no advertising identifier on this platform)
---@return string
function GetIDFA() end

--- always "" (no vendor identifier on this platform)
---@return string
function GetIDFV() end

--- the host's device information for the analytics report; "" without the host method
---@return string
function App_GetKYDevInfo() end

--- "programme=mirso&appid=ID&channel=SERVER&FIELDS" (ID: `KY_APP_ID` of Platform.cfg, SERVER: ServerID.cfg or "HW"; at most 1203 characters), encrypted by the host and URL-encoded; "" without the host method
---@param fields? string
---@param text? any
---@return string
function App_EncodeKYInfo(fields, text) end

--- nothing
---@param ... any
function App_KY_initReport(...) end

--- nothing
---@param ... any
function App_KY_userloginReport(...) end

--- nothing
---@param ... any
function App_KY_registerReport(...) end

--- nothing
---@param ... any
function App_KY_userlogoutReport(...) end

--- nothing
---@param ... any
function App_KY_makedealReport(...) end

--- nothing
---@param ... any
function CKDoLogin(...) end

--- nothing
---@param ... any
function CKDoRegister(...) end

--- nothing
---@param ... any
function CKDoGuide(...) end

--- nothing
---@param ... any
function CKDoPayed(...) end

--- nothing
---@param ... any
function CKDoCustom(...) end

--- nothing
---@param ... any
function CKDoViewBegin(...) end

--- nothing
---@param ... any
function CKDoViewEnd(...) end

--- nothing
---@param ... any
function CKDoEvent(...) end

--- no sharing service on this platform
---@return nil
function WeChatIsInstalled() end

--- nothing
---@param number? number
---@param text? string
---@return nil
function WeChatShareText(number, text) end

--- nothing
---@param number? number
---@param three? string
---@return nil
function WeChatShareImage(number, three) end

--- nothing
---@param number? number
---@param four? string
---@return nil
function WeChatShareLink(number, four) end

--- as in Script_UIBind; this registration is the one scripts see
---@param address? string
function App_ShowWebByUrl(address) end

--- asks the device to open the web page named by the server's version file (its third word); nothing before a version file was read
function App_ShowWeb() end

--- no local address is available on this platform
---@return nil
function App_GetIPAddress() end

--- when the cache does not match the package ("check.ver" missing or holding another base version, or no "assets" in the cache): counts the package's entries whose name contains "assets/" and starts copying them into the cache on a worker; otherwise marks the cache ready. Starts nothing while a copy runs or once the cache is ready; a folder package has nothing to copy and is ready at once
---@return boolean, boolean
function GameApp_ExtractApp() end

--- entries to copy, counted when the copy started (0 when none started)
---@return integer
function GameApp_GetExtractTotalCount() end

--- entries copied so far
---@return integer
function GameApp_GetExtractCurrCount() end

--- true once the copy has ended (completed or not) or was found unnecessary
---@return boolean
function GameApp_GetCacheState() end

--- nothing
function App_StartRecordTextureCache() end

--- nothing
function App_StopRecordTextureCache() end

--- removes the textures that nothing uses any more from the texture cache
function App_CleanRecordTextureCache() end

--- one step of speed x dt along the direction from -> target ((1, 0) when they are equal): true and the target when the step passes it, else false and the new position
---@param current? any
---@param target? any
---@param from? Point
---@param speed? number
---@param dt? number
---@return boolean, Point
function ccpLerpBySpeed(current, target, from, speed, dt) end

--- starts an update run at its first state; the manager then steps once per frame and runs "script/main.lua" when the run ends, with or without error
function VersionMgr_Start() end

--- names the global table whose "ShowCheckVersion" and "ShowBeginUpdate" are called; nil keeps the name
---@param name? string
function VersionMg_ModuleName(name) end

--- the optional folder after "vantor/" on the server; nil keeps it, "" clears it
---@param name? string
function VersionMgr_OperatorName(name) end

--- the file server address every update path is appended to; one whose path does not end with "/" gets it (an address with a query is kept as given), and the log says so; nil keeps it
---@param address? string
function VersionMgr_FileServer(address) end

--- read time-out of every later HTTP request, truncated toward zero; missing is 0
---@param seconds? number
function Net_TimeoutForRead(seconds) end

--- overall time limit of every later HTTP request from its start to its last byte (default 300); 0 or less waits for ever
---@param seconds? number
function Net_TimeoutForTransfer(seconds) end

--- true once the run has ended (state 16)
---@return boolean
function VersionMgr_UpdateEnd() end

--- kilobytes still to come, files received, files requested
---@return number, number, number
function VersionMgr_GetLeftFileSize() end

--- 0, or the run's error code (99000 to 99031)
---@return number
function VersionMgr_HasAnyErro() end

--- 1 when the run found the cache up to date, else 0
---@return number
function VersionMgr_IsSkiped() end

--- the manager's state, -1 before the first run
---@return number
function VersionMgr_GetCurState() end

--- the installed package's base version
---@return number
function VersionMgr_GetBaseVersion() end

--- the local update list's version once a run has created it, else 1
---@return number
function VersionMgr_GetCurrVersion() end

--- nothing (no analytics service on this platform)
---@param ... any
function DA_SetAccount(...) end

--- nothing (no analytics service on this platform)
---@param ... any
function DA_SetAccountType(...) end

--- nothing (no analytics service on this platform)
---@param ... any
function DA_SetName(...) end

--- nothing (no analytics service on this platform)
---@param ... any
function DA_SetLevel(...) end

--- nothing (no analytics service on this platform)
---@param ... any
function DA_SetGameServer(...) end

--- nothing (no analytics service on this platform)
---@param ... any
function DA_Reward(...) end

--- nothing (no analytics service on this platform)
---@param ... any
function DA_ItemPurchase(...) end

--- nothing (no analytics service on this platform)
---@param ... any
function DA_ItemUse(...) end

--- nothing (no analytics service on this platform)
---@param ... any
function DA_BeginMission(...) end

--- nothing (no analytics service on this platform)
---@param ... any
function DA_FinishMission(...) end

--- nothing (no analytics service on this platform)
---@param ... any
function DA_FailMission(...) end

--- nothing (no analytics service on this platform)
---@param ... any
function DA_GameEvent(...) end

--- nothing (no analytics service on this platform)
---@param ... any
function DA_ChargeRequest(...) end

--- nothing (no analytics service on this platform)
---@param ... any
function DA_ChargeSuccess(...) end

--- sets the tile size (a size below 1 is ignored), the debug flags and how many route requests one update serves
---@param size? integer
---@param flags? integer
---@param update? integer
function AI_Init_Env(size, flags, update) end

--- builds a new grid of width / tile size + 1 columns and height / tile size + 1 rows; actors are kept; nothing when the tile size is unset or the grid would exceed 4194304 tiles
---@param x? integer
---@param y? integer
---@param width? integer
---@param height? integer
function AI_Sys_Start(x, y, width, height) end

--- destroys every actor, the grid and the clearance map; queued requests go with their actors
function AI_Sys_Stop() end

--- re-marks every active actor's footprint on the grid
function AI_Sys_UpdateObstacle() end

--- creates an active actor at (0, 0) with the next serial of this grid
---@param width? integer
---@param height? integer
---@param class? integer
---@param facing? integer
---@param mode? integer
---@param kind? integer
---@return any
function AI_Create_Actor(width, height, class, facing, mode, kind) end

--- destroys the actor and drops its queued requests
---@param actor? any
function AI_Destory_Actor(actor) end

--- re-marks occupancy, then serves queued route requests in order, at most the per-update number, calling each actor's listener
---@param time? number
function AI_Sys_Update(time) end

--- facing quantised to a multiple of 3; position set to the whole numbers
---@param actor? any
---@param facing? integer
---@param x? integer
---@param y? integer
function AI_Actor_UpdateInfo(actor, facing, x, y) end

--- stores the target and queues a route request
---@param actor? number
---@param x? number
---@param y? number
---@param window? boolean
function AI_Actor_FindPath(actor, x, y, window) end

--- the next step of the route
---@param actor? any
---@return any, any
function AI_Path_GetNextWayPoint(actor) end

--- removes the next step; true when the route is now empty (also when it already was)
---@param actor? any
---@return boolean
function AI_Path_PopNextWayPoint(actor) end

--- whether the actor's footprint fits on its next step (a tile one step toward the next waypoint); false without a route
---@param actor? any
---@return boolean
function AI_Path_CheckValidate(actor) end

--- inactive actors are not marked and their requests are dropped
---@param actor? any
---@param active? boolean
function AI_Actor_SetActive(actor, active) end

--- -1 when nothing blocks the actor's footprint; else the id of the latest-created actor of its class on a blocking tile (kinds 4 and 5 never), or its own id
---@param actor? any
---@return integer
function AI_Actor_GetMinCollectionId(actor) end

--- sets the id that the collision query reports
---@param actor? any
---@param id? integer
function AI_SetActorId(actor, id) end

--- marks the tiles under the rectangle static until the next `AI_Sys_Start`
---@param x? integer
---@param y? integer
---@param width? integer
---@param height? integer
function AI_AddStaticObstacl(x, y, width, height) end

--- true when the actor has no route
---@param actor? any
---@return boolean
function AI_Path_IsEmpty(actor) end

--- empties the route
---@param actor? any
function AI_Path_Clear(actor) end

--- nothing
---@param ... any
function AI_Set_DebugActor(...) end

--- builds the clearance map of the current grid; needed before routes for movement class 1, which otherwise stay on the start tile
function AI_Gen_Clearence() end

--- records the scene for navigation's debug drawing
---@param scene? Scene
function AI_Enter_Scene(scene) end

--- the function is called with one boolean (true: a route was stored) after each search for the actor, replacing (and letting go of) the actor's function before; a non-function removes it
---@param actor? any
---@param fn? function
function AI_Register_PathListener(actor, fn) end

--- false makes updates drop the actor's queued requests
---@param actor? any
---@param enabled? boolean
function AI_PathOp_SetEnable(actor, enabled) end

--- every table, userdata, function (Lua, or C with upvalues) and thread reachable from the registry, keyed by its address (light userdata); each text is the kind ("table", "userdata", "cfunction", a Lua function's "source:line", a thread's call stack), a line feed, then one line "PARENT : NAME" per object that refers to it; weak keys and values are not followed; reads the state only
---@return table
function snapshot() end

--- nothing
---@param ... any
function TalkingDataAppCpa_onRegister(...) end

--- nothing
---@param ... any
function TalkingDataAppCpa_onLogin(...) end

--- nothing
---@param ... any
function TalkingDataAppCpa_onCreateRole(...) end

--- nothing
---@param ... any
function TalkingDataAppCpa_onPay(...) end

--- nothing
---@param ... any
function TalkingDataAppCpa_onCustEvent(...) end
