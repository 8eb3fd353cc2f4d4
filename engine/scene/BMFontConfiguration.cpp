/*
 * Turns the text of a .fnt file into a line height, a page picture path and a glyph table.
 * create() resolves the path, answers from a process-wide map when it can, and otherwise reads the
 * file and lets createWithText() and parse() do the work. Failed loads are not stored, so the next
 * call tries again. The map holds its own reference to each description; whoever needs one beyond
 * purgeCachedData() must retain it.
 */
#include "engine/scene/BMFontConfiguration.h"

#include <cstdlib>
#include <sstream>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {
std::unordered_map<std::string, BMFontConfiguration*>& cache() {
  static std::unordered_map<std::string, BMFontConfiguration*> configurations;
  return configurations;
}

// key=value pairs of one line; quoted values lose their quotes.
std::map<std::string, std::string> fields(const std::string& line) {
  // For "common lineHeight=32 base=26" the first key is cut as "common lineHeight" and shortened
  // to "lineHeight", so the line's tag never becomes part of a name. A repeated key keeps its last
  // value.
  std::map<std::string, std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t eq = line.find('=', i);
    if (eq == std::string::npos) break;
    const std::string key = line.substr(i, eq - i);
    size_t end;
    std::string value;
    if (eq + 1 < line.size() && line[eq + 1] == '"') {
      end = line.find('"', eq + 2);
      // An unclosed quote takes the rest of the line; end then passes the line's size, which ends
      // the loop.
      if (end == std::string::npos) end = line.size();
      value = line.substr(eq + 2, end - eq - 2);
      ++end;
    } else {
      end = line.find(' ', eq + 1);
      if (end == std::string::npos) end = line.size();
      value = line.substr(eq + 1, end - eq - 1);
    }
    // The key is the last word before '='.
    const size_t space = key.rfind(' ');
    out[space == std::string::npos ? key : key.substr(space + 1)] = value;
    i = end;
  }
  return out;
}

// A missing key and a value that is not a number both read as 0.
int toInt(const std::map<std::string, std::string>& f, const char* key) {
  auto it = f.find(key);
  return it == f.end() ? 0 : std::atoi(it->second.c_str());
}
}  // namespace

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
  FileUtils* files = FileUtils::getInstance();
  const std::string full = files->fullPathForFilename(fntFile);
  if (full.empty()) {
    log("BMFontConfiguration: no file \"%s\"", fntFile.c_str());
    return nullptr;
  }
  auto it = cache().find(full);
  if (it != cache().end()) return it->second;
  std::string text;
  if (!files->getContents(full, false, &text)) {
    log("BMFontConfiguration: cannot read \"%s\"", full.c_str());
    return nullptr;
  }
  const size_t slash = full.rfind('/');
  BMFontConfiguration* config =
      createWithText(text, slash == std::string::npos ? std::string() : full.substr(0, slash + 1));
  if (!config) {
    log("BMFontConfiguration: \"%s\" is not a bitmap-font description", full.c_str());
    return nullptr;
  }
  // createWithText() returns an autoreleased object, so the map needs this reference to outlive
  // the pool.
  config->retain();
  cache().emplace(full, config);
  return config;
}

BMFontConfiguration* BMFontConfiguration::createWithText(const std::string& text, const std::string& folder) {
  auto* config = new BMFontConfiguration();
  if (!config->parse(text, folder)) {
    delete config;
    return nullptr;
  }
  config->autorelease();
  return config;
}

void BMFontConfiguration::purgeCachedData() {
  for (auto& entry : cache()) entry.second->release();
  cache().clear();
}

size_t BMFontConfiguration::cachedCount() { return cache().size(); }

bool BMFontConfiguration::parse(const std::string& text, const std::string& folder) {
  std::istringstream in(text);
  std::string line;
  bool common = false;
  while (std::getline(in, line)) {
    // getline leaves the carriage return of a CRLF file, which would otherwise end up in the last
    // value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto f = fields(line);
    // The trailing space in each tag matters: "chars count=95" must not be taken for a "char "
    // line.
    if (line.compare(0, 7, "common ") == 0) {
      m_lineHeight = toInt(f, "lineHeight");
      common = true;
    } else if (line.compare(0, 5, "page ") == 0) {
      auto file = f.find("file");
      // With several page lines the last file wins; only one picture is kept.
      if (file != f.end()) m_atlasName = folder + file->second;
    } else if (line.compare(0, 5, "char ") == 0) {
      BMFontGlyph g;
      g.rect = Rect(float(toInt(f, "x")), float(toInt(f, "y")), float(toInt(f, "width")),
                    float(toInt(f, "height")));
      g.xOffset = toInt(f, "xoffset");
      g.yOffset = toInt(f, "yoffset");
      g.xAdvance = toInt(f, "xadvance");
      m_glyphs[unsigned(toInt(f, "id"))] = g;
    }
  }
  // An empty table or a lacking page would leave a label nothing to draw, so the whole text is
  // refused.
  return common && !m_atlasName.empty() && !m_glyphs.empty();
}

const BMFontGlyph* BMFontConfiguration::glyph(unsigned id) const {
  auto it = m_glyphs.find(id);
  return it == m_glyphs.end() ? nullptr : &it->second;
}

}  // namespace engine
