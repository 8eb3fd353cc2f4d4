-- Trace_Assert writes ASSERT lines to log/vantor.csv; the trace functions
-- only insist on a message.
local check = require("check")
local log = engine.writablePath() .. "log/vantor.csv"

Trace_Assert(true, "holds")
Trace_Assert(1, "x")                  -- a number is no boolean: one line, and 1 is true
Trace_Assert(nil, "y")                -- complaint, then the failed assertion
Trace_Assert(false, "a,b\nc 100%d")   -- commas and line feeds cannot break the columns
check.eq(pcall(Trace_Assert, true), false, "message is required")
check.eq(pcall(Trace_Assert, 5, {}), false, "message must be a text")

Trace_Info("info")
Trace_Info(5)
Trace_Warn("warn", "tag")
Trace_Erro("error")
check.eq(pcall(Trace_Info, {}), false, "Trace_Info of a table")
check.eq(pcall(Trace_Warn), false, "Trace_Warn without message")
check.eq(pcall(Trace_Erro, nil, "tag"), false, "Trace_Erro of nil")

local text = check.readFile(log) or ""
local lines = {}
for line in text:gmatch("([^\n]*)\n") do lines[#lines + 1] = line end
local complaint = "Script:arg 'exp' is not boolean !"
local expected = {
  {"Message", "Type", "Function", "Line"},
  {complaint, "ASSERT", "Trace_Assert", "113"},
  {complaint, "ASSERT", "Trace_Assert", "113"},
  {"Script:y", "ASSERT", "Trace_Assert", "119"},
  {"Script:a;b\tc 100%d", "ASSERT", "Trace_Assert", "119"},
  {complaint, "ASSERT", "Trace_Assert", "113"},
}
check.eq(#lines, #expected, "log lines:\n" .. text)
for i, want in ipairs(expected) do
  local message, kind, fn, line, time = (lines[i] or ""):match("^(.*), (.-), (.-), (.-), (.-)$")
  check.eq(message, want[1], "line " .. i .. " message")
  check.eq(kind, want[2], "line " .. i .. " type")
  check.eq(fn, want[3], "line " .. i .. " function")
  check.eq(line, want[4], "line " .. i .. " line")
  if i > 1 then check.truthy(time and time:match("^%d+%.%d%d%d$"), "line " .. i .. " time " .. tostring(time)) end
end
check.done()
