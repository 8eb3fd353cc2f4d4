-- Lists every global function that is not Lua's own, for the comparison
-- with docs/script-api.md.
local lua = {}
for name in ([[assert collectgarbage dofile error gcinfo getfenv getmetatable ipairs load loadfile
  loadstring module newproxy next pairs pcall print rawequal rawget rawset require select setfenv
  setmetatable tonumber tostring type unpack xpcall]]):gmatch("%S+") do
  lua[name] = true
end
local names = {}
for name, value in pairs(_G) do
  if type(value) == "function" and not lua[name] then names[#names + 1] = name end
end
table.sort(names)
for _, name in ipairs(names) do print("GLOBAL " .. name) end
print("PASS")
ExitGame()
