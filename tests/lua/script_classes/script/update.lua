-- Lists every function a fresh state offers beyond Lua's own: globals, and
-- the functions of every global table (engine classes and modules), for the
-- comparison with the annotation file.
local lua = {}
for name in ([[assert collectgarbage dofile error gcinfo getfenv getmetatable ipairs load loadfile
  loadstring module newproxy next pairs pcall print rawequal rawget rawset require select setfenv
  setmetatable tonumber tostring type unpack xpcall _G string table math io os coroutine debug
  package jit bit]]):gmatch("%S+") do
  lua[name] = true
end
local lines = {}
for name, value in pairs(_G) do
  if not lua[name] then
    if type(value) == "function" then
      lines[#lines + 1] = "GLOBAL " .. name
    elseif type(value) == "table" then
      for field, member in pairs(value) do
        if type(member) == "function" and type(field) == "string" and field:match("^[%a_][%w_]*$")
            and not field:match("^__") then
          lines[#lines + 1] = "MEMBER " .. name .. "." .. field
        end
      end
    end
  end
end
table.sort(lines)
for _, line in ipairs(lines) do print(line) end
print("PASS")
ExitGame()
