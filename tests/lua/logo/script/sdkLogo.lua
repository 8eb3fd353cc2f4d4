print("logo script ran")
local status = os.getenv("LOGO_FAILS")
if status then error("the logo script fails") end
DoVesionUpdate()
