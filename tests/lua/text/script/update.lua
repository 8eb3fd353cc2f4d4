-- The text functions on valid and invalid UTF-8, and the address functions.
local check = require("check")
local zhong = "\228\184\173"          -- U+4E2D
local comma = "\227\128\129"          -- U+3001, ideographic comma
local smile = "\240\159\152\128"      -- U+1F600
local eacute = "\195\169"             -- U+00E9
local invalid = "ab\255"

local function hex(s)
  return (s:gsub(".", function(b) return string.format("%02X", b:byte()) end))
end

local counts = {
  {"ab" .. zhong, 3, 4},
  {"a" .. eacute .. zhong .. smile, 4, 7},
  {"\255", 0, 0},
  {invalid, 0, 0},
  {"\192\175", 0, 0},                 -- overlong "/"
  {zhong:sub(1, 2), 0, 0},            -- truncated
  {"", 0, 0},
}
for _, c in ipairs(counts) do
  check.eq(GetUTF8StringLen(c[1]), c[2], "GetUTF8StringLen of " .. hex(c[1]))
  check.eq(GetASCIILength(c[1]), c[3], "GetASCIILength of " .. hex(c[1]))
end
check.eq(GetUTF8StringLen(), 0, "missing text")
check.eq(GetASCIILength(12), 2, "a number is a text")

local text = "ab" .. zhong .. smile
for index, want in pairs({[1] = "a", [2] = "b", [3] = zhong, [4] = smile, [0] = "", [5] = "", [-1] = ""}) do
  check.eq(GetUTF8CharAt(text, index), want, "GetUTF8CharAt " .. index)
end
check.eq(GetUTF8CharAt(text, 3.7), zhong, "index truncated")
check.eq(GetUTF8CharAt(invalid, 1), "", "invalid text has no characters")
check.eq(GetUTF8CharAt(), "", "missing text")

check.eq(ParseString("a" .. zhong .. comma .. smile .. "b"), "a" .. zhong .. "b", "ParseString drops emoji and CJK symbols")
check.eq(ParseString("\226\134\146" .. eacute), eacute, "ParseString drops U+2192")
check.eq(ParseString(smile .. "\255"), "", "ParseString of invalid UTF-8")
check.eq(ParseStringCN("a_b@1." .. zhong), "ab@1.", "ParseStringCN")
check.eq(ParseStringCN("x\195"), "", "ParseStringCN of invalid UTF-8")
check.eq(ParseStringCN(), "", "ParseStringCN of nothing")

check.eq(ReplaceStringAll("aXbXc", "X", "--"), "a--b--c", "ReplaceStringAll")
check.eq(ReplaceStringAll("aXbXc", "X", "--", "ignored"), "a--b--c", "fourth argument ignored")
check.eq(ReplaceStringAll("", "X", "--"), "", "empty text")
check.eq(ReplaceStringAll("aaa", "aa", "b"), "ba", "no overlap")
check.eq(ReplaceStringAll("abc", "", "-"), "abc", "empty token")
check.eq(ReplaceStringAll("abc", "b"), "ac", "missing replacement")
check.eq(ReplaceStringAll(zhong .. "\255" .. zhong, "\255", "-"), zhong .. "-" .. zhong, "replaces bytes of invalid UTF-8")

for _, address in ipairs({"192.168.1.20", "game.example.com", ""}) do
  check.eq(changeIpAddrByNet(address), address, "changeIpAddrByNet " .. address)
end
check.eq(changeIpAddrByNet(), "", "changeIpAddrByNet of nothing")
check.eq(select("#", App_GetIPAddress()), 1, "App_GetIPAddress gives one value")
check.eq(App_GetIPAddress(), nil, "no local address")
check.done()
