-- The title scene: a paged list of level cards (one a page, swiped sideways,
-- tapped to play), the player's progress and the server's leaderboard.
local ui = require("ui")
local levels = require("levels")
local progress = require("progress")
local leaderboard = require("leaderboard")
local scenes = require("scenes")
local title = {}

local CARD_W, CARD_H, GAP = 160, 200, 40
local LIST_X, LIST_Y = 60, 300          -- top left of the first card

local function card(level, index)
  local item = Node:create()
  item:setContentSize(CARD_W, CARD_H)
  item:setAnchorPoint(0, 1)
  local open = progress.unlocked(index)
  -- An effect sprite tinted by its multiply fade: the level's colour, or
  -- grey while the level is locked.
  local effects = CreateColorFadingSprite("pictures/card.png", 0x08)
  local back = tolua.cast(effects, "Sprite")
  back:setAnchorPoint(0, 0)
  local c = open and level.colour or { 110, 110, 110 }
  SpriteStartFading(effects, 3, 0, c[1], c[2], c[3])
  item:addChild(back)
  ui.label(item, string.format("%d  %s", index, level.name), 20, CARD_W / 2, CARD_H - 30, { 30, 30, 30 })
  ui.label(item, string.format("%d waves", #level.waves), 14, CARD_W / 2, CARD_H - 60, { 40, 40, 40 })
  ui.label(item, open and string.format("best %d", progress.best(index)) or "locked", 16, CARD_W / 2, 40,
           { 30, 30, 30 })
  return item
end

function title.show()
  local scene = Scene:create()
  scene:addChild(LayerColor:create(24, 28, 48, 255), -1)
  ui.label(scene, "Skirmish", 28, 160, 345, { 255, 230, 140 })
  ui.label(scene, string.format("rounds played: %d", progress.rounds()), 12, 160, 322, { 200, 200, 200 })
  ui.label(scene, "swipe for more levels, tap one to play", 12, 160, 70, { 180, 180, 200 })

  -- A news ticker: a line that scrolls through a clip view 400 points wide.
  local ticker = tolua.cast(CreateClipView(400, 20), "Layer")
  ticker:setPosition(20, 22)
  scene:addChild(ticker)
  local news = ui.label(ticker, string.format("%d levels to play  -  the best score so far: %s  -  "
                                              .. "D on the battlefield shows the rocks the raiders walk around",
                                              #levels, progress.best(1)), 12, 0, 10, { 150, 200, 255 })
  news:setAnchorPoint(0, 0.5)
  local newsWidth = news:getContentSize().width
  local newsX = 400

  print(string.format("skirmish: title, %d rounds played, best of level 1: %d", progress.rounds(), progress.best(1)))
  local content = Node:create()
  for i, level in ipairs(levels) do content:addChild(card(level, i)) end
  -- Horizontal (2), page 1, a drag past 30 points turns the page.
  local list = CreateDuckScrollView(content, 1, 0, 0, GAP, 2, 1, 30)
  local holder = Node:create()
  holder:setPosition(LIST_X, LIST_Y)
  scene:addChild(holder)
  local layer = tolua.cast(list, "Layer")
  holder:addChild(layer)
  SetDuckScrollViewTouchClip(list, LIST_X - 10, LIST_Y - CARD_H - 10, CARD_W * 2 + GAP + 20, CARD_H + 20)
  setCoeff(list, 0.1)
  SetDVLuaModuleName(list, "TitleLevels")
  layer:setTouchEnabled(true)
  TitleLevels = {
    onTouchClickCall = function(index)
      if progress.unlocked(index) then
        scenes.go("battle", index)
      else
        print("skirmish: level " .. index .. " is locked")
      end
    end,
    onTouchMoveCallEnd = function(page) print("skirmish: level page " .. page) end,
  }

  -- The leaderboard panel: an unpaged list of the server's best scores,
  -- made once they arrive (a list takes the items its content has then).
  ui.box(scene, 450, 60, 200, 290, { 12, 14, 26 })
  ui.label(scene, "Leaderboard", 18, 550, 330, { 255, 230, 140 })
  local note = ui.label(scene, "asking the server", 11, 550, 80, { 160, 160, 180 })
  local shown = scenes.serial()
  leaderboard.fetch(function(scores, reason)
    if scenes.serial() ~= shown then return end
    if not scores then
      note:setString(reason)
      print("skirmish: " .. reason)
      return
    end
    note:setString(string.format("%d scores, drag to scroll", #scores))
    local rows = Node:create()
    for i, entry in ipairs(scores) do
      local row = Node:create()
      row:setContentSize(180, 30)
      row:setAnchorPoint(0, 1)
      ui.label(row, string.format("%d. %s  %d", i, tostring(entry.name), tonumber(entry.score) or 0), 14, 90, 15,
               { 230, 230, 230 })
      rows:addChild(row)
    end
    -- One row a line from (460, 306) down, 6 points apart, vertical (1).
    local list = CreateUnPagedScrollView(rows, 1, 460, 306, 6, 1, 0)
    local layer = tolua.cast(list, "Layer")
    scene:addChild(layer, 1)
    SetUnpagedScrollViewTouchClip(list, Rect:new(455, 95, 190, 215), Rect:new(455, 95, 190, 215))
    layer:setTouchEnabled(true)
    print(string.format("skirmish: leaderboard of %d, best %s", #scores,
                        scores[1] and tostring(scores[1].score) or "none"))
  end)

  return scene, {
    frame = function(dt)
      newsX = newsX - 40 * dt
      if newsX < -newsWidth then newsX = 400 end
      news:setPosition(newsX, 10)
    end,
    key = function(event, key)
      if event == "pressed" and key == "back" then ExitGame() end
    end,
  }
end

return title
