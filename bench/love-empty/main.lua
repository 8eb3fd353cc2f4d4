-- An empty LÖVE game for the start-up comparison: it says when its first
-- frame has been presented (the second update comes after the first draw
-- and present of love.run) and quits.
local updates = 0
function love.update()
  updates = updates + 1
  if updates == 2 then
    io.stdout:write("first frame presented\n")
    io.stdout:flush()
    love.event.quit()
  end
end
function love.draw() end
