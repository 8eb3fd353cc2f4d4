-- The unpaged view, vertical, at --dt 0.05 (touch points are frame pixels
-- halved, y turned upright in 375). 20 rows of 100 x 50 (anchored at their
-- top left), no spacing: length 1000. The view sits in a holder at (100, 300)
-- with clip and touch area x 100 .. 300, y 100 .. 300, so it scrolls from 0
-- to 800; row j spans y 300 - 50 j .. 350 - 50 j plus the view's y.
-- The move threshold is 750 x 2 / 563 = 2.66 points.
return function(check, scene)
  local holder = Node:create()
  holder:setPosition(100, 300)
  scene:addChild(holder)
  local content = Node:create()
  for _ = 1, 20 do
    local item = Node:create()
    item:setContentSize(100, 50)
    item:setAnchorPoint(Point:new(0, 1))
    content:addChild(item)
  end
  local view = CreateUnPagedScrollView(content, 1, 0, 0, 0, 1, 0)
  check.eq(type(view), "userdata", "a view")
  local node = tolua.cast(view, "Layer")
  holder:addChild(node)
  local area = Rect:new(100, 100, 200, 200)
  check.eq(SetUnpagedScrollViewTouchClip(view, area, area), area, "echo")
  check.eq(SetUNLuaModuleName(view, "ListCalls"), "ListCalls", "echo")
  node:setTouchEnabled(true)
  check.eq(GetScrollDownPos(view), 800, "scroll range")
  check.eq(GetCurPage(view), nil, "a paged function on the unpaged view")

  local frames = {}
  local function series(frame, values)
    for i, v in ipairs(values) do frames[frame + i - 1] = { pos = v } end
  end
  -- A move of 2 points does nothing; then 8 and 20 drag, and the flick of
  -- 20 decays by 0.93 a frame, ending with the 42nd update (frame 47).
  frames[2] = { pos = 0, calls = { "onTouchBegin 3" } }
  frames[3] = { pos = 0 }
  frames[4] = { pos = 8, calls = { "onTouchMove 3" } }
  frames[5] = { pos = 28, calls = { "onTouchMove 3" } }
  series(6, { 46.6, 63.898, 79.98514 })
  series(45, { 279.13516, 280.1557, 280.1557, 280.1557 })
  frames[48].action = function() check.eq(IsScrollTouch(view), false, "finger up") end
  -- Put 30 before the start, it springs back by 11 % a frame (at least 1).
  frames[60] = { action = function() check.eq(UnPagedSetToPos(view, -30), -30, "echo") end }
  series(61, { -26.7, -23.763, -21.14907 })
  series(78, { -1.32552, -0.32552, 0, 0 })
  -- A tap on row 1 reports it.
  frames[100] = { pos = 0, calls = { "onTouchBegin 1" }, action = function()
    check.eq(IsScrollTouch(view), true, "finger down")
  end }
  frames[101] = { pos = 0, calls = { "onTouchClickCall 1" } }
  -- Moving by script.
  frames[110] = { action = function()
    UnPagedSetToPos(view, 120)
    check.eq(UnPagedGetCurPos(view), 120, "set")
  end }
  frames[111] = { pos = 120 }
  frames[112] = { action = function()
    check.eq(UnPagedSetToPosByIndex(view, 8), 8, "echo")
    check.eq(UnPagedGetCurPos(view), 320, "8 x 50 > 200: 8 x 800 / 20")
    UnPagedSetToPosByIndex(view, 3)  -- fits: nothing
    UnPagedSetToPosByIndex(view, 0)
    UnPagedSetToPosByIndex(view, 21)
  end }
  frames[113] = { pos = 320 }
  frames[115] = { action = function() check.eq(CheckItemOutSideAndMove(view, 10, true), true, "echo") end }
  series(116, { 333.75, 344.0625, 351.796875, 357.59766, 362.59766, 367.59766, 372.59766, 375, 375 })
  frames[130] = { action = function() CheckItemOutSideAndMove(view, 1, false) end }
  frames[131] = { pos = 0 }
  -- Past the far end.
  frames[140] = { action = function() UnPagedSetToPos(view, 830) end }
  series(141, { 826.7, 823.763, 821.14905 })
  series(159, { 800.3255, 800, 800 })
  -- A second finger is not followed; a cancelled touch reports its row.
  frames[170] = { pos = 800, calls = { "onTouchBegin 19" } }
  frames[171] = { pos = 800 }
  frames[172] = { pos = 800, calls = { "onTouchMove 19" }, action = function()
    check.eq(IsScrollTouch(view), false, "cancelled")
  end }
  -- A drag past the end that leaves the touch area carries on as a flick,
  -- damped past the end, and springs back.
  frames[180] = { pos = 800, calls = { "onTouchBegin 19" } }
  frames[181] = { pos = 810, calls = { "onTouchMove 19" } }
  frames[182] = { pos = 818.335 }
  frames[230] = { pos = 800 }
  return { view = view, position = function() local _, y = node:getPosition() return y end,
           frames = frames, last = 240 }
end
