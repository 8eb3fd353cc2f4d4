-- The leaderboard of the sample's server: GET SKIRMISH_SERVER.."leaderboard"
-- answers {"scores": [{"name": ..., "score": ...}, ...]} best first; a POST
-- with "name=...&score=..." adds a score. Without a server there is none.
local cjson = require("cjson")
local leaderboard = {}

local server = os.getenv("SKIRMISH_SERVER")
if server == "" or (server and not server:match("^http")) then server = nil end

function leaderboard.available()
  return server ~= nil
end

-- Calls done(scores) with the list, or done(nil, reason) on failure.
function leaderboard.fetch(done)
  if not server then return done(nil, "no leaderboard server") end
  Http_Multi_Request(function(body)
    local ok, data = pcall(cjson.decode, body)
    if ok and type(data) == "table" and type(data.scores) == "table" then
      done(data.scores)
    else
      done(nil, "the leaderboard's answer is not readable")
    end
  end, function(code, err)
    done(nil, string.format("leaderboard unreachable (%s %s)", tostring(code), tostring(err)))
  end, false, server .. "leaderboard", "top=20")
end

function leaderboard.submit(name, level, score, done)
  if not server then return done(false) end
  Http_Multi_Request(function() done(true) end, function() done(false) end, true, server .. "leaderboard",
                     string.format("name=%s&level=%d&score=%d", name, level, score))
end

return leaderboard
