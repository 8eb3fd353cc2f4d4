-- The levels: each has its waves (enemies per wave), the seconds between two
-- enemies, and its rocks as rectangles of tiles {column, row, columns, rows}
-- on the 21 x 11 tile field; optionally the rows of its archers (rows 2, 5
-- and 8 by default) and the tower's strength (5 raiders by default).
return {
  -- One archer cannot hold the tower alone: three raiders get through unless
  -- the player strikes.
  { name = "Meadow", colour = { 120, 200, 110 }, waves = { 3, 4 }, every = 1.6, archers = { 5 }, tower = 3,
    rocks = { { 8, 3, 1, 5 }, { 14, 0, 1, 3 }, { 14, 8, 1, 3 } } },
  { name = "Pass", colour = { 200, 170, 100 }, waves = { 4, 5, 6 }, every = 1.3,
    rocks = { { 6, 0, 1, 4 }, { 6, 7, 1, 4 }, { 11, 3, 2, 5 }, { 16, 0, 1, 4 }, { 16, 7, 1, 4 } } },
  -- Added by resources version 2.
  { name = "Ford", colour = { 110, 170, 230 }, waves = { 5, 6, 8 }, every = 1.0,
    rocks = { { 5, 2, 1, 7 }, { 9, 0, 1, 5 }, { 9, 6, 1, 5 }, { 13, 2, 1, 7 }, { 17, 0, 1, 4 }, { 17, 7, 1, 4 } } },
}
