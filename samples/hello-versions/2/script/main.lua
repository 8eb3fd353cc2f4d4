-- The main script of the sample game, resources version 2, published to the
-- sample's update server.
local resources = 2
local frames = 0

function OnBegin()
  local scene = Scene:create()
  Director:getInstance():runWithScene(scene)
  local starts = tonumber(localStorageGetItem("hello.starts") or "0") + 1
  localStorageSetItem("hello.starts", tostring(starts))
  print(string.format("hello: OnBegin, resources version %d, start number %d, writable folder %s", resources, starts,
                      engine.writablePath()))

  engine.scheduleScript(function(dt)
    frames = frames + 1
    if frames % 30 == 0 then
      print(string.format("hello: %d frames", frames))
    end
  end, 0)
end
