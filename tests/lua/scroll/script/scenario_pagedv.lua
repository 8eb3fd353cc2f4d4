-- The paged view, vertical, at --dt 0.05 in a 1334x750 frame (design
-- 667x375: a touch at frame pixels (px, py) is at points (px / 2, 375 - py / 2)).
-- 7 items of 100 x 50, 3 a page, spacing 10, margin 20: pages at y 0, 60,
-- 120; towards later pages the next one is taken past 20 (80), back past 40
-- (100). The view sits in a holder at (100, 250); its clip is x 100 .. 500,
-- y 100 .. 300. The inertia term adds drag / duration x 0.1.
return function(check, scene)
  local holder = Node:create()
  holder:setPosition(100, 250)
  scene:addChild(holder)
  local content = Node:create()
  for _ = 1, 7 do
    local item = Node:create()
    item:setContentSize(100, 50)
    item:setAnchorPoint(Point:new(0, 1))
    content:addChild(item)
  end
  local view = CreateDuckScrollView(content, 3, 0, 0, 10, 1, 1, 20)
  check.eq(type(view), "userdata", "a view")
  local node = tolua.cast(view, "Layer")
  holder:addChild(node)
  check.eq(SetDuckScrollViewTouchClip(view, 100, 100, 400, 200), 200, "echo")
  check.eq(setCoeff(view, 0.1), 0.1, "echo")
  check.eq(SetDVLuaModuleName(view, "ListCalls"), "ListCalls", "echo")
  node:setTouchEnabled(true)
  check.eq(GetCurPage(view), 1, "start page")
  check.eq(GetScrollDownPos(view), nil, "an unpaged function on the paged view")

  local function y() local _, vy = node:getPosition() return vy end
  local function glide(frame, values, page)
    local t = {}
    for i, v in ipairs(values) do t[frame + i - 1] = { pos = v, page = page } end
    return t
  end
  local frames = {}
  local function add(t)
    for f, w in pairs(t) do frames[f] = w end
  end
  -- A quick flick of 15 (short of the margin) reaches page 2 by its speed.
  add({ [2] = { pos = 0 }, [3] = { pos = 15, calls = { "onTouchMoveCall 1" } } })
  add(glide(4, { 26.25, 34.6875, 41.015625, 46.015625, 51.015625, 56.015625, 60 }, 2))
  frames[10].calls = { "onTouchMoveCallEnd 2" }
  -- A slow drag back by 15 over a second stays within the margin: back to page 2.
  add({ [21] = { pos = 55, calls = { "onTouchMoveCall 2" } }, [30] = { pos = 50, calls = { "onTouchMoveCall 2" } },
        [40] = { pos = 45, calls = { "onTouchMoveCall 2" } } })
  add(glide(41, { 50, 55, 60 }, 2))
  frames[43].calls = { "onTouchMoveCallEnd 2" }
  -- A quick drag back by 25 goes to page 1.
  add({ [51] = { pos = 35, calls = { "onTouchMoveCall 2" } } })
  add(glide(52, { 26.25, 19.6875, 14.6875, 9.6875, 4.6875, 0 }, 1))
  frames[57].calls = { "onTouchMoveCallEnd 1" }
  -- Pulled 30 before the start: page 1, and back.
  add({ [61] = { pos = -30, calls = { "onTouchMoveCall 1" } } })
  add(glide(62, { -22.5, -16.875, -11.875, -6.875, -1.875, 0 }, 1))
  frames[67].calls = { "onTouchMoveCallEnd 1" }
  -- A tap on item 1 (world x 100 .. 200, y 200 .. 250) reports it and keeps the page.
  add({ [71] = { pos = 0, page = 1, calls = { "onTouchClickCall 1" } } })
  -- A second finger is not followed; a cancelled touch leaves the view where it was.
  add({ [82] = { pos = 10, calls = { "onTouchMoveCall 1" } }, [85] = { pos = 10, page = 1 } })
  -- Without the move-out check a drag goes on outside the clip, and a release
  -- out there still picks the page: 120 quickly, to page 3.
  frames[89] = { action = function() check.eq(SetIsCheckMoveOut(view, false), false, "echo") end }
  add({ [91] = { pos = 130, calls = { "onTouchMoveCall 1" } } })
  add(glide(92, { 125, 120 }, 3))
  frames[93].calls = { "onTouchMoveCallEnd 3" }
  -- The script jumps to page 2.
  frames[100] = { pos = 120, page = 3, action = function()
    check.eq(JumpToPage(view, 2), 2, "echo")
    check.eq(GetCurPage(view), 2, "page at once")
  end }
  add(glide(101, { 105, 93.75, 85.3125, 78.984375, 73.984375, 68.984375, 63.984375, 60 }, 2))
  frames[108].calls = { "onTouchMoveCallEnd 2" }
  -- Outside 1 .. page count: the nearest page.
  frames[110] = { pos = 60, action = function() JumpToPage(view, 9) end }
  frames[111] = { page = 3, action = function() JumpToPage(view, 2) end }
  return { view = view, position = y, frames = frames, last = 130, anyCalls = true }
end
