-- Bad input to every list function: nothing, nil, texts, numbers, objects of
-- the wrong kind and views that have been released give no result (or the
-- documented echo) and change nothing; a script callback that drops its view
-- in the middle of a touch leaves the game running.
local paged = { "SetDuckScrollViewTouchClip", "ScrollBarDragging", "CalcCurPage", "setCoeff", "JumpToPage",
                "GetCurPage", "SetDVLuaModuleName", "SetIsCheckMoveOut" }
local unpaged = { "SetUNLuaModuleName", "openCheckChildEnabled", "SetUnpagedScrollViewTouchClip",
                  "UnPagedScrollBarDragging", "SetLuaModuleName", "UnPagedSetToPos", "UnPagedGetCurPos",
                  "UnPagedSetToPosByIndex", "CheckItemOutSideAndMove", "GetScrollDownPos", "IsScrollTouch",
                  "OpenMoveBack" }

local function items(n)
  local content = Node:create()
  for _ = 1, n do
    local item = Node:create()
    item:setContentSize(100, 50)
    item:setAnchorPoint(Point:new(0, 1))
    content:addChild(item)
  end
  return content
end

return function(check, scene)
  local function none(what, ...)
    check.eq(select("#", ...), 0, what .. " gives no result")
  end
  local node = Node:create()
  local rect = Rect:new(0, 0, 10, 10)
  local wrong = { { "nil", nil }, { "a text", "view" }, { "a number", 7 }, { "a table", {} }, { "a node", node },
                  { "a rectangle", rect } }
  local function allBad(forPaged, forUnpaged, label)
    for _, fn in ipairs(paged) do
      none(fn .. "()", _G[fn]())
      for _, w in ipairs(wrong) do none(fn .. "(" .. w[1] .. ")", _G[fn](w[2], 1, 2, 3, 4)) end
      none(fn .. "(" .. label .. ")", _G[fn](forPaged, 1, 2, 3, 4))
    end
    for _, fn in ipairs(unpaged) do
      none(fn .. "()", _G[fn]())
      for _, w in ipairs(wrong) do none(fn .. "(" .. w[1] .. ")", _G[fn](w[2], rect, rect, true)) end
      none(fn .. "(" .. label .. ")", _G[fn](forUnpaged, rect, rect, true))
    end
    none("SetDuckScrollBar without a view", SetDuckScrollBar(node, 1, 2, forPaged))
    none("SetUnpageScrollBar without a view", SetUnpageScrollBar(node, 1, 2, forUnpaged, node))
  end

  -- Creation without content, or with content that is no node.
  for _, w in ipairs(wrong) do
    if w[1] ~= "a node" then
      none("CreateDuckScrollView(" .. w[1] .. ")", CreateDuckScrollView(w[2], 3, 0, 0, 10, 1, 1, 20))
      none("CreateUnPagedScrollView(" .. w[1] .. ")", CreateUnPagedScrollView(w[2], 1, 0, 0, 10, 1, 0))
    end
  end
  none("CreateDuckScrollView()", CreateDuckScrollView())
  -- Odd numbers are no crash: no items per page or group, huge pages, NaN.
  check.eq(type(CreateDuckScrollView(items(3), 0, 0, 0, 10, 1, 99, 0 / 0)), "userdata", "per page 0")
  check.eq(type(CreateDuckScrollView(items(3), -5, 0, 0, 10, 9, -99, 1e30)), "userdata", "odd type and page")
  check.eq(type(CreateUnPagedScrollView(items(3), 0, 0, 0, 10, 1, 0)), "userdata", "per group 0")
  check.eq(type(CreateUnPagedScrollView(items(3), 2 ^ 31, 0, 0, 10, 7, 2 ^ 40)), "userdata", "huge group")

  -- The views swapped: each kind's functions refuse the other kind.
  local live = { paged = CreateDuckScrollView(items(7), 3, 0, 0, 10, 1, 1, 20),
                 unpaged = CreateUnPagedScrollView(items(7), 1, 0, 0, 10, 1, 0) }
  -- In a holder at (0, 100): item 1 of either view spans x 0 .. 100, y 50 .. 100.
  local holder = Node:create()
  holder:setPosition(0, 100)
  scene:addChild(holder)
  holder:addChild(tolua.cast(live.paged, "Layer"))
  holder:addChild(tolua.cast(live.unpaged, "Layer"))
  allBad(live.unpaged, live.paged, "the other kind")
  -- Scroll bars: no bar is a log line and no result.
  none("SetDuckScrollBar(nil bar)", SetDuckScrollBar(nil, 1, 2, live.paged))
  none("SetUnpageScrollBar(nil bar)", SetUnpageScrollBar(nil, 1, 2, live.unpaged))
  none("SetUnpagedScrollViewTouchClip(no touch area)", SetUnpagedScrollViewTouchClip(live.unpaged, rect, nil))
  check.eq(SetDVLuaModuleName(live.paged, nil), nil, "nil module name: nothing")
  -- An echo with nothing to echo is nil; the engine scroll view functions.
  check.eq(select("#", CreateScrollView()), 1, "CreateScrollView() gives one nil")
  check.eq(CreateScrollView(nil, node), node, "CreateScrollView without a scroll view")
  local sv = ScrollView:create(Size:new(100, 200))
  local container = Node:create()
  container:setContentSize(100, 500)
  check.eq(CreateScrollView(sv, container), container, "echo")
  check.eq(sv:getContainer(), container, "the container")
  local ox, oy = sv:getContentOffset()
  check.eq(oy, -300, "shows the top of the content")
  local w, h = GetScrollViewSize(sv)
  check.eq(w, 100, "view width")
  check.eq(h, 200, "view height")
  local a, b = GetScrollViewSize(nil)
  check.eq(select("#", GetScrollViewSize(nil)), 2, "two values without a view")
  check.eq(a, nil, "nil")
  check.eq(b, nil, "nil")
  check.eq(select(2, GetScrollViewSize(node, 5)), 5, "a node is no scroll view: the arguments come back")

  -- Views made and never attached are released at the end of the frame.
  local dropped = { paged = CreateDuckScrollView(items(2), 1, 0, 0, 10, 1, 1, 0),
                    unpaged = CreateUnPagedScrollView(items(2), 1, 0, 0, 10, 1, 0) }

  -- Callbacks that drop the view in the middle of their own touch.
  local droppedIn = {}
  DropPaged = { onTouchClickCall = function()
    droppedIn[#droppedIn + 1] = "paged"
    tolua.cast(live.paged, "Layer"):removeFromParent()
    JumpToPage(live.paged, 2)
  end }
  DropUnpaged = { onTouchBegin = function()
    droppedIn[#droppedIn + 1] = "unpaged"
    tolua.cast(live.unpaged, "Layer"):removeFromParent()
    UnPagedSetToPos(live.unpaged, 40)
  end }
  NotATable = 5

  local frames = {}
  frames[3] = { action = function()
    allBad(dropped.unpaged, dropped.paged, "a released view of the other kind")
    allBad(dropped.paged, dropped.unpaged, "a released view")
    none("SetDuckScrollBar(released)", SetDuckScrollBar(node, 1, 2, dropped.paged))
    SetDVLuaModuleName(live.paged, "DropPaged")
    SetUNLuaModuleName(live.unpaged, "DropUnpaged")
    tolua.cast(live.paged, "Layer"):setTouchEnabled(true)
    tolua.cast(live.unpaged, "Layer"):setTouchEnabled(true)
  end }
  -- A module that is no table fails the call, not the game.
  frames[4] = { action = function() SetLuaModuleName(live.unpaged, "NotATable") end }
  frames[6] = { action = function() SetLuaModuleName(live.unpaged, "DropUnpaged") end }
  frames[20] = { action = function()
    table.sort(droppedIn)
    check.eq(table.concat(droppedIn, " "), "paged unpaged", "each view dropped in its own callback")
    none("a view released in its callback", GetCurPage(live.paged))
    none("a view released in its callback", UnPagedGetCurPos(live.unpaged))
  end }
  return { view = live.paged, position = function() return 0 end, frames = frames, last = 25, anyCalls = true }
end
