-- The player's progress in the local store: the best score of each level,
-- the rounds played and the name shown on the leaderboard. Values are texts.
local progress = {}

local function number(key)
  return tonumber(localStorageGetItem(key) or "") or 0
end

function progress.best(level)
  return number("skirmish.best." .. level)
end

-- A level opens once the one before it has been won.
function progress.unlocked(level)
  return level == 1 or localStorageGetItem("skirmish.won." .. (level - 1)) == "1"
end

function progress.rounds()
  return number("skirmish.rounds")
end

function progress.player()
  return localStorageGetItem("skirmish.player") or "you"
end

-- Records a finished round; returns true for a new best score.
function progress.record(level, score, won)
  localStorageSetItem("skirmish.rounds", tostring(progress.rounds() + 1))
  if won then localStorageSetItem("skirmish.won." .. level, "1") end
  if score > progress.best(level) then
    localStorageSetItem("skirmish.best." .. level, tostring(score))
    return true
  end
  return false
end

return progress
