-- The random table: files found through the search paths, seeds (negative
-- ones wrap from the end), rejected files, and a table that outlives a
-- reload of the script state.
local check = require("check")
local phase = tonumber(localStorageGetItem("random.phase") or "0") + 1
localStorageSetItem("random.phase", tostring(phase))

local function draw(n)
  local values = {}
  for i = 1, n do values[i] = tostring(Random_Gen()) end
  return table.concat(values, " ")
end

if phase == 1 then
  check.eq(draw(2), "0 0", "no table yet")
  check.eq(Random_LastGen(), 0, "no last value yet")
  Random_Load("data/missing.bin")
  Random_Load("data/table13.bin")
  check.eq(draw(1), "0", "13-byte file ignored")

  Random_Load("data/table12.bin")
  check.eq(draw(4), "-1 42 7 -1", "fresh table starts at entry 1")
  check.eq(Random_LastGen(), -1, "last value")
  check.eq(Random_LastGen(), -1, "last value again")

  local seeds = {
    {2, "7 -1"}, {-2, "42 7"}, {-1, "7 -1"}, {5, "7 -1"}, {-5, "42 7"},
    {2.9, "7 -1"}, {-2.9, "42 7"}, {nil, "-1 42"},
  }
  for _, case in ipairs(seeds) do
    Random_Seed(case[1])
    check.eq(draw(2), case[2], "after Random_Seed(" .. tostring(case[1]) .. ")")
  end

  Random_Seed(0)
  Random_Load("data/table13.bin")
  check.eq(draw(1), "-1", "13-byte file keeps the loaded table")
  check.eq(pcall(Random_Load), false, "path is required")
  check.eq(pcall(Random_Load, {}), false, "path must be a text")

  -- The position survives a reload: the next value is entry 2.
  local frames = 0
  engine.scheduleScript(function()
    frames = frames + 1
    if frames == 1 then App_Restart() end
  end, 0)
else
  check.eq(Random_LastGen(), -1, "last value after the reload")
  check.eq(draw(2), "42 7", "sequence continues after the reload")
  check.done()
end
