-- The unpaged view, horizontal, with the rubber band (distance 100), at
-- --dt 0.05. 10 columns of 80 x 30 (anchored at their top left), spacing 5:
-- length 850. The view sits in a holder at (100, 230) with clip and touch
-- area x 100 .. 300, y 200 .. 230: it scrolls from 0 to -650.
return function(check, scene)
  local holder = Node:create()
  holder:setPosition(100, 230)
  scene:addChild(holder)
  local content = Node:create()
  for _ = 1, 10 do
    local item = Node:create()
    item:setContentSize(80, 30)
    item:setAnchorPoint(Point:new(0, 1))
    content:addChild(item)
  end
  local view = CreateUnPagedScrollView(content, 1, 0, 0, 5, 2, 0)
  local node = tolua.cast(view, "Layer")
  holder:addChild(node)
  local area = Rect:new(100, 200, 200, 30)
  SetUnpagedScrollViewTouchClip(view, area, area)
  check.eq(SetLuaModuleName(view, "ListCalls"), "ListCalls", "echo")
  check.eq(OpenMoveBack(view, true, 100), 100, "echo")
  node:setTouchEnabled(true)
  check.eq(GetScrollDownPos(view), 650, "scroll range")

  local frames = {}
  -- Dragged right from the start: 5 undamped, then 40 twice, damped by
  -- (100 - s) / 100 with s the position the drag would reach.
  frames[2] = { pos = 0, calls = { "onTouchBegin 1" } }
  frames[3] = { pos = 5, calls = { "onTouchMove 1" } }
  frames[4] = { pos = 27, calls = { "onTouchMove 1" } }
  frames[5] = { pos = 40.2, calls = { "onTouchMove 2" } }
  local peak = 0
  local function watch(from, to, limit)
    for f = from, to do
      frames[f] = { action = function()
        local x = (node:getPosition())
        check.truthy(x <= limit, "frame " .. f .. ": held within the band, at " .. x)
        peak = math.max(peak, x)
      end }
    end
  end
  watch(6, 99, 100)
  -- Back at the start; a tap reports without sound.
  frames[100] = { pos = 0, action = function() check.truthy(peak < 50, "the band held the flick: " .. peak) end }
  frames[110] = { pos = 0, calls = { "onTouchBegin 1" } }
  frames[111] = { pos = 0, calls = { "onTouchClickCall 1" } }
  frames[120] = { action = function() UnPagedSetToPos(view, -400) end }
  frames[121] = { pos = -400 }
  frames[122] = { action = function() CheckItemOutSideAndMove(view, 5, false) end }
  frames[123] = { pos = -280 }  -- item 5's centre (380) in the middle of the view
  frames[130] = { action = function() UnPagedSetToPos(view, -650) end }
  -- Dragged left at the far end: 5 undamped, then 40 at factor 0.55.
  frames[140] = { pos = -650, calls = { "onTouchBegin 9" } }
  frames[141] = { pos = -655, calls = { "onTouchMove 9" } }
  frames[142] = { pos = -677, calls = { "onTouchMove 9" } }
  frames[200] = { pos = -650 }
  return { view = view, position = function() return (node:getPosition()) end, frames = frames, last = 200 }
end
