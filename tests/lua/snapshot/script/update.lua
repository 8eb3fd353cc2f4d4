-- snapshot: one entry per object with a line per referring object, weak
-- keys not followed, functions named by source and line.
local check = require("check")

local function address(object)
  return tostring(object):match("0x%x+") or tostring(object):match(": (.*)$")
end

-- The entries by address text, each split into its head and its lines.
local function entries(snap)
  local out = {}
  for key, text in pairs(snap) do
    check.eq(type(key), "userdata", "keys are light userdata")
    local head, rest = text:match("^([^\n]*)\n(.*)$")
    local refs = {}
    for parent, name in rest:gmatch("(%S+) : ([^\n]*)\n") do refs[#refs + 1] = {parent, name} end
    out[address(key)] = {head = head, refs = refs}
  end
  return out
end

local function refsOf(entry)
  local list = {}
  for _, ref in ipairs(entry and entry.refs or {}) do list[#list + 1] = ref[1] .. " " .. ref[2] end
  table.sort(list)
  return table.concat(list, ", ")
end

local shared = {}
first = {x = shared}
second = {y = shared}

local onlyKey = {}
weak = setmetatable({}, {__mode = "k"})
weak[onlyKey] = {}

numbered = {[3] = {}}

function target()
  return 1
end
local targetLine = 39

local snap = entries(snapshot())
local want = {address(first) .. " x", address(second) .. " y"}
table.sort(want)
check.eq(refsOf(snap[address(shared)]), table.concat(want, ", "), "shared table: one entry, two lines")
check.eq(snap[address(shared)] and snap[address(shared)].head, "table", "shared table kind")
check.eq(snap[address(onlyKey)], nil, "a weak key is not followed")
check.truthy(snap[address(weak[onlyKey])], "the value under a weak key is followed")
check.eq(refsOf(snap[address(numbered[3])]), address(numbered) .. " [3]", "number key")

local source = debug.getinfo(target, "S").short_src
check.eq(debug.getinfo(target, "S").linedefined, targetLine, "the test knows the line")
check.eq(snap[address(target)] and snap[address(target)].head, source .. ":" .. targetLine, "function text")

local again = entries(snapshot())
local missing = 0
for key in pairs(snap) do if not again[key] then missing = missing + 1 end end
check.eq(missing, 0, "a second snapshot has the same entries")
check.done()
