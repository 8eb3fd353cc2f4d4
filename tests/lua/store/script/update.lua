-- The local store's defaults and the script's own items survive a new start.
local check = require("check")
local run = os.getenv("VANTOR_TEST_RUN")
if run == "1" then
  check.eq(localStorageGetItem("Area"), "", "default Area")
  localStorageSetItem("Area", "north 'quoted'")
  localStorageSetItem("gone", "x")
  localStorageRemoveItem("gone")
  check.eq(localStorageGetItem("gone"), nil, "removed item")
  localStorageSetItem("half")
  check.eq(localStorageGetItem("half"), nil, "an item without a value is not stored")
  check.eq(localStorageGetItem(), nil, "no key")
else
  check.eq(localStorageGetItem("Area"), "north 'quoted'", "changed item kept")
  check.eq(localStorageGetItem("Init"), "LocalStorage_InitOK", "Init kept")
  check.eq(localStorageGetItem("PassWord"), "", "default kept")
end
local t1 = GetCurrentTime()
check.truthy(type(t1) == "number" and t1 > 1.7e9 and t1 == math.floor(t1), "GetCurrentTime in whole seconds")
check.done()
