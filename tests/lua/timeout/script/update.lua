print("spinning")
while true do end
