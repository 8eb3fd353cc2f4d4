-- The update script: the first script of every start. It will drive the
-- package extraction and the resource update; for now it reports the start
-- and hands over to the main script.
print("hello: update script, version " .. GameApp_GetVersion())
local size, policy = Director:getInstance():getDesignResolution()
print(string.format("hello: design %.2fx%.0f (%s)", size.width, size.height, policy))

require("main")
OnBegin()
