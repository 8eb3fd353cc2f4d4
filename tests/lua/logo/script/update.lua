local check = require("check")
print("update script ran")
check.done()
