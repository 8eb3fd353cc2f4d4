/*
 * Creates a small runnable game folder: two Lua scripts, a generated picture, an editor
 * configuration and the API annotations. The name is checked first, then the folder and its
 * subfolders are made, and only then are the files written into them. A failure after the checks
 * removes what was made before it is reported. The result is the exit status: 0 for success, 1
 * when making or writing fails, 2 for a name or place that is refused.
 */
#include "host/NewCommand.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/render/Image.h"
#include "host/Annotations.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWriteFailed = 1;
constexpr int kBadInput = 2;
constexpr int kPictureSize = 128;  // pixels: 64 points at the content scale of 2

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "vantor new: %s\n", message.c_str());
  return status;
}

// The text as the body of a Lua string in double quotes.
std::string luaQuoted(const std::string& text) {
  // Bytes from 0x80 up pass unchanged, so UTF-8 names stay readable. The loop variable must be
  // unsigned: as a signed char those bytes would be negative and be escaped as control characters.
  std::string out;
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      // Three digits: a digit after the escape stays a character of its own.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03u", static_cast<unsigned>(c));
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The script polls until the cache is ready, then unschedules itself before loading main.lua, so
// OnBegin runs once. The variable waiting is declared before it is assigned so that the function
// can see it.
const char* const kUpdateScript = R"lua(-- The engine starts here. A package's first start copies its resources
-- into the cache (on a worker); then main.lua builds the first scene.
GameApp_ExtractApp()
local waiting
waiting = engine.scheduleScript(function()
  if not GameApp_GetCacheState() then return end
  engine.unscheduleScript(waiting)
  require("main")
  OnBegin()
end, 0)
)lua";

std::string mainScript(const std::string& title) {
  // The escaped title also goes into the script's first line, a Lua comment. Escaping matters
  // there too: a raw newline in the name would end the comment and leave the rest to be parsed as
  // code.
  const std::string quoted = luaQuoted(title);
  return "-- " + quoted + R"lua(: the picture glides to where you tap; the back key (Escape) quits.
-- docs/script-api.md lists every function; F3 shows the frame statistics.
function OnBegin()
  local director = Director:getInstance()
  local size = director:getWinSize()  -- the design size, in points
  local scene = Scene:create()
  scene:addChild(LayerColor:create(30, 40, 70, 255), -1)

  local picture = Sprite:create("pictures/ball.png")
  picture:setPosition(size.width / 2, size.height / 2)
  scene:addChild(picture)
  local title = LabelTTF:create(")lua" +
         quoted + R"lua(", "DejaVuSans.ttf", 28)
  title:setPosition(size.width / 2, size.height - 40)
  scene:addChild(title)

  engine.onTouch(function(phase, id, x, y)
    if phase == "began" then
      picture:stopAllActions()
      picture:runAction(MoveTo:create(0.3, x, y))
    end
  end)
  engine.onKey(function(event, key)
    if event == "released" and key == "back" then ExitGame() end
  end)
  director:runWithScene(scene)
  print(")lua" + quoted + R"lua(: started")
end
)lua";
}

const char* const kLuarc = R"json({
  "runtime.version": "LuaJIT",
  "workspace.library": [".vantor"],
  "diagnostics.globals": ["OnBegin"]
}
)json";

// A ball with a soft edge and a highlight, so a new game shows a picture of its own.
std::vector<unsigned char> ballPixels() {
  std::vector<unsigned char> rgba(static_cast<size_t>(kPictureSize) * kPictureSize * 4);
  const float centre = kPictureSize / 2.f, radius = kPictureSize / 2.f - 2.f;
  for (int y = 0; y < kPictureSize; ++y) {
    for (int x = 0; x < kPictureSize; ++x) {
      // Half a pixel is added to measure from pixel centres, which keeps the ball symmetric in the
      // even-sized picture.
      const float dx = x + 0.5f - centre, dy = y + 0.5f - centre;
      // The edge fades over one pixel. The radius is 62, so a distance of 61 or less is opaque,
      // 61.5 gives half coverage (alpha 128) and 62 or more is clear.
      const float coverage = std::fmin(1.f, std::fmax(0.f, radius - std::sqrt(dx * dx + dy * dy)));
      const float light = std::fmax(0.f, 1.f - std::hypot(dx + radius * 0.35f, dy + radius * 0.35f) / radius);
      unsigned char* p = &rgba[(static_cast<size_t>(y) * kPictureSize + x) * 4];
      // With light between 0 and 1 the channels reach at most 255, 255 and 240, so none of them
      // overflows its byte.
      p[0] = static_cast<unsigned char>(std::lround(235 + 20 * light));
      p[1] = static_cast<unsigned char>(std::lround(150 + 105 * light));
      p[2] = static_cast<unsigned char>(std::lround(40 + 200 * light * light));
      p[3] = static_cast<unsigned char>(std::lround(255 * coverage));
    }
  }
  return rgba;
}

bool writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // Closed before the state is tested, because buffered text may reach the disk only now and a
  // full disk would otherwise go unnoticed.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int runNewCommand(const std::vector<std::string>& args) {
  // A leading '-' is taken for an option, not a folder name.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    std::fprintf(stderr, "usage: vantor new NAME   (a game folder NAME that runs, with a .luarc.json)\n");
    return kBadInput;
  }
  // Only the folder named is written: no step up out of it, no link
  // followed to another place, no missing parent made on the way.
  const fs::path given(args[0]);
  for (const fs::path& part : given)
    if (part == "..") return fail(kBadInput, "'" + args[0] + "' goes up with '..'; name the new folder itself");
  fs::path folder = given.lexically_normal();
  // Normalising "games/ball/" keeps the final slash, which leaves an empty filename; the parent
  // path is then "games/ball".
  if (folder.filename().empty()) folder = folder.parent_path();  // a trailing "/"
  std::string title = folder.filename().string();
  if (title.empty() || title == ".") title = fs::absolute(folder).lexically_normal().filename();
  std::error_code ec;
  bool madeFolder = false;
  // Looks at the link itself, not at what it points to, so a link is refused below even when it
  // leads to an empty folder.
  const fs::file_status status = fs::symlink_status(folder, ec);
  if (fs::exists(status) || fs::is_symlink(status)) {
    // An existing folder is accepted only when it is empty. One that can't be listed sets ec and
    // is refused as well.
    if (!fs::is_directory(status) || !fs::is_empty(folder, ec) || ec)
      return fail(kBadInput, "'" + args[0] + "' is already there; give a new folder");
  } else {
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec))
      return fail(kBadInput, "the folder '" + parent.string() + "' for '" + args[0] + "' is not there");
    madeFolder = fs::create_directory(folder, ec);
  }
  // What a failure leaves half made goes again: a second try finds the place as it was.
  auto undo = [&] {
    // A separate error code, so that the cleanup does not overwrite ec, whose message is reported
    // after undo returns.
    std::error_code ignored;
    // A folder that was there before the command stays; only the entries made inside it are
    // removed.
    if (madeFolder) {
      fs::remove_all(folder, ignored);
    } else {
      for (const char* made : {"script", "pictures", ".vantor", ".luarc.json"}) fs::remove_all(folder / made, ignored);
    }
  };
  // The test of ec skips the remaining steps after the first failure, including a failure to make
  // the folder itself, so the reported reason is that first one.
  for (const char* sub : {"script", "pictures", ".vantor"})
    if (!ec) fs::create_directory(folder / sub, ec);
  if (ec) {
    undo();
    return fail(kWriteFailed, "cannot make the folder '" + args[0] + "': " + ec.message());
  }

  const std::vector<unsigned char> ball = ballPixels();
  // The chain stops at the first write that fails. The subfolders must exist by now, since opening
  // a file for writing does not create them.
  const bool written = writeText(folder / "script" / "update.lua", kUpdateScript) &&
                       writeText(folder / "script" / "main.lua", mainScript(title)) &&
                       writeText(folder / ".luarc.json", kLuarc) &&
                       writeText(folder / ".vantor" / "vantor-api.lua", kScriptApiAnnotations) &&
                       engine::Image::writePNG((folder / "pictures" / "ball.png").string(), ball.data(),
                                               kPictureSize, kPictureSize, true);
  if (!written) {
    undo();
    return fail(kWriteFailed, "cannot write the files of '" + args[0] + "'");
  }
  std::printf("made the game folder %s: run it with  vantor run %s\n", folder.c_str(), folder.c_str());
  return 0;
}
