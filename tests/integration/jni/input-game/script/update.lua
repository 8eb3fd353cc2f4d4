-- Prints what the host's touches and keys become, then ends after the keys.
local keys = 0
engine.onTouch(function(phase, id, x, y)
  print(string.format("touch %s %d %.0f %.0f", phase, id, x, y))
  return true
end)
engine.onKey(function(event, key)
  print("key " .. event .. " " .. key)
  keys = keys + 1
  if keys == 12 then ExitGame() end
end)
