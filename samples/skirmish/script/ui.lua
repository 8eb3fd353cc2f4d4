-- Small builders shared by the sample's scenes. Positions are design points
-- (667 x 375, origin bottom left).
local ui = {}

ui.FONT = "DejaVuSans.ttf"

function ui.label(parent, text, size, x, y, colour, z)
  local label = LabelTTF:create(text, ui.FONT, size)
  label:setPosition(x, y)
  if colour then label:setColor(colour[1], colour[2], colour[3]) end
  parent:addChild(label, z or 1)
  return label
end

-- A flat rectangle, anchored bottom left: a plain sprite is white.
function ui.box(parent, x, y, w, h, colour, z)
  local box = Sprite:create()
  box:setTextureRect(0, 0, w, h)
  box:setAnchorPoint(0, 0)
  box:setPosition(x, y)
  box:setColor(colour[1], colour[2], colour[3])
  if colour[4] then box:setOpacity(colour[4]) end
  parent:addChild(box, z or 0)
  return box
end

-- A progress bar: a frame, a dark well and a fill that grows from the left.
function ui.bar(parent, x, y, w, h, colour)
  local bar = {}
  ui.box(parent, x - 2, y - 2, w + 4, h + 4, { 230, 230, 230 })
  ui.box(parent, x, y, w, h, { 30, 30, 40 })
  bar.fill = ui.box(parent, x, y, w, h, colour, 1)
  function bar.set(share)
    share = math.max(0, math.min(1, share))
    bar.fill:setTextureRect(0, 0, w * share, h)
  end
  bar.set(0)
  return bar
end

-- A rectangle that taps hit, with the function it calls.
function ui.button(parent, text, x, y, w, h, colour, onTap)
  ui.box(parent, x, y, w, h, colour)
  ui.label(parent, text, 16, x + w / 2, y + h / 2, { 255, 255, 255 }, 2)
  return { x = x, y = y, w = w, h = h, onTap = onTap }
end

function ui.hit(button, x, y)
  return x >= button.x and x <= button.x + button.w and y >= button.y and y <= button.y + button.h
end

return ui
