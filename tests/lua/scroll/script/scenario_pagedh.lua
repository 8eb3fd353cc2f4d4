-- The paged view, horizontal, at --dt 0.05 (touch points are frame pixels
-- halved, y turned upright in 375). 7 items of 100 x 50, 3 a page (columns
-- going up), spacing 10, margin 20: pages at x 0, -110, -220; towards later
-- pages the next one is taken past -20 (-130), back past -90 (-200). The
-- view sits in a holder at (100, 150); its clip is x 100 .. 500, y 50 .. 300.
return function(check, scene)
  local holder = Node:create()
  holder:setPosition(100, 150)
  scene:addChild(holder)
  local content = Node:create()
  for _ = 1, 7 do
    local item = Node:create()
    item:setContentSize(100, 50)
    item:setAnchorPoint(Point:new(0, 1))
    content:addChild(item)
  end
  local view = CreateDuckScrollView(content, 3, 0, 0, 10, 2, 1, 20)
  local node = tolua.cast(view, "Layer")
  holder:addChild(node)
  SetDuckScrollViewTouchClip(view, 100, 50, 400, 250)
  setCoeff(view, 0.1)
  SetDVLuaModuleName(view, "ListCalls")
  node:setTouchEnabled(true)

  local function x() return (node:getPosition()) end
  local frames = {}
  local function glide(frame, values, page)
    for i, v in ipairs(values) do frames[frame + i - 1] = { pos = v, page = page } end
  end
  -- A quick flick left by 15 reaches page 2.
  frames[3] = { pos = -15, calls = { "onTouchMoveCall 1" } }
  glide(4, { -38.75, -56.5625, -69.921875, -79.94140625, -87.4560546875, -93.092041015625, -98.092041015625,
             -103.092041015625, -108.092041015625, -110 }, 2)
  frames[13].calls = { "onTouchMoveCallEnd 2" }
  -- Taps on items 4 (world y 100 .. 150) and 5 (160 .. 210) of page 2.
  frames[21] = { pos = -110, page = 2, calls = { "onTouchClickCall 4" } }
  frames[25] = { pos = -110, page = 2, calls = { "onTouchClickCall 5" } }
  -- A slow drag right by 15 over a second stays within the margin.
  frames[31] = { pos = -105, calls = { "onTouchMoveCall 2" } }
  frames[40] = { pos = -100, calls = { "onTouchMoveCall 2" } }
  frames[50] = { pos = -95, calls = { "onTouchMoveCall 2" } }
  glide(51, { -100, -105, -110 }, 2)
  frames[53].calls = { "onTouchMoveCallEnd 2" }
  -- The script jumps to page 3.
  frames[60] = { pos = -110, action = function() JumpToPage(view, 3) end }
  glide(61, { -137.5, -158.125, -173.59375, -185.1953125, -193.896484375, -200.42236328125, -205.42236328125,
              -210.42236328125, -215.42236328125, -220 }, 3)
  frames[70].calls = { "onTouchMoveCallEnd 3" }
  return { view = view, position = x, frames = frames, last = 80 }
end
