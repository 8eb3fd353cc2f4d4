/*
 * Turns atlas text into pages and regions, then attaches the page pictures. createFromFile hands
 * the file's text to parse, checks each page name and loads its picture from the atlas's folder
 * through the texture cache. parse goes line by line, with blank lines, colons and two flags
 * deciding what a line means. Texture corners need a page size, so updateUVs runs after parsing
 * for pages that state one, and from setPageTexture for pages that take theirs from the picture.
 * Pages hold the texture references; regions only copy the pointer.
 */
#include "engine/spine/Atlas.h"

#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace engine {
namespace spine {

namespace {
// Far above any real atlas; bounds the work on a damaged file.
constexpr size_t kMaxAtlasBytes = 16u << 20;
// Inclusive in both directions. With x and width both at 65536, the sums in updateUVs reach
// 131072, which neither overflows an int nor loses precision in a float.
constexpr int kMaxPixels = 1 << 16;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Returns views into the caller's text, which must outlive them. There is always at least one
// entry: an empty value gives one empty view, and "1,,2" gives three, the middle one empty, which
// readInts rejects.
std::vector<std::string_view> splitValues(std::string_view value) {
  std::vector<std::string_view> out;
  while (true) {
    size_t comma = value.find(',');
    out.push_back(trim(value.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return out;
}

// Whole numbers within the pixel bound.
bool readInts(const std::vector<std::string_view>& values, int* out, size_t count) {
  if (values.size() < count) return false;
  for (size_t i = 0; i < count; ++i) {
    // strtol needs a terminated string, which a view into the text is not. Requiring the parse to
    // stop at the terminator refuses "12px"; a number too large for a long comes back clamped and
    // fails the range test.
    std::string digits(values[i]);
    char* end = nullptr;
    long v = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0' || v < -kMaxPixels || v > kMaxPixels) return false;
    out[i] = static_cast<int>(v);
  }
  return true;
}
// Relative, no ".." segment, no backslash or NUL.
bool isSafePageName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
    return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    // Compares whole segments: "a/../b" is refused while "..a/b" passes. After a trailing slash
    // the last segment is empty and ends the loop.
    if (name.compare(start, slash - start, "..") == 0 && slash - start == 2) return false;
    start = slash + 1;
  }
  return true;
}
}  // namespace

// Drops the one reference each page took in setPageTexture; the regions' copies were never
// counted.
Atlas::~Atlas() {
  for (AtlasPage& page : m_pages)
    if (page.texture) page.texture->release();
}

std::unique_ptr<Atlas> Atlas::parse(std::string_view text, std::string* error) {
  std::unique_ptr<Atlas> atlas(new Atlas());
  auto failAt = [&](size_t line, const std::string& what) {
    if (error) *error = what + " at line " + std::to_string(line);
    return nullptr;
  };
  if (text.size() > kMaxAtlasBytes) return failAt(0, "file too large");
  bool pageExpected = true;
  bool inRegion = false;
  size_t lineNumber = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    // The last line may have no newline. Adding 1 to npos would wrap to 0, remove nothing and keep
    // the loop running forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (line.empty()) {
      pageExpected = true;
      inRegion = false;
      continue;
    }
    size_t colon = line.find(':');
    // A line without a colon is a name: right after a blank line, or at the start, it opens a
    // page, otherwise a region on the latest page.
    if (colon == std::string_view::npos) {
      if (pageExpected) {
        AtlasPage page;
        page.name.assign(line);
        atlas->m_pages.push_back(page);
        pageExpected = false;
        inRegion = false;
      } else {
        AtlasRegion region;
        region.name.assign(line);
        // pageExpected is cleared only once a page exists, so this index is at least 0.
        region.page = static_cast<int>(atlas->m_pages.size()) - 1;
        atlas->m_regions.push_back(region);
        inRegion = true;
      }
      continue;
    }
    if (atlas->m_pages.empty()) return failAt(lineNumber, "property before any page name");
    // A property right after a blank line belongs to the page above.
    pageExpected = false;
    std::string_view key = trim(line.substr(0, colon));
    std::vector<std::string_view> values = splitValues(line.substr(colon + 1));
    int n[4] = {0, 0, 0, 0};
    if (!inRegion) {
      AtlasPage& page = atlas->m_pages.back();
      if (key == "size") {
        if (!readInts(values, n, 2) || n[0] < 0 || n[1] < 0) return failAt(lineNumber, "bad page size");
        page.width = n[0];
        page.height = n[1];
      } else if (key == "filter") {
        page.linearFilter = !values.empty() && values[0] != "Nearest";
      } else if (key == "pma") {
        page.premultipliedAlpha = !values.empty() && values[0] == "true";
      }
      continue;
    }
    AtlasRegion& region = atlas->m_regions.back();
    if (key == "xy") {
      if (!readInts(values, n, 2)) return failAt(lineNumber, "bad region position");
      region.x = n[0];
      region.y = n[1];
    } else if (key == "size") {
      if (!readInts(values, n, 2) || n[0] < 0 || n[1] < 0) return failAt(lineNumber, "bad region size");
      region.width = n[0];
      region.height = n[1];
    } else if (key == "bounds") {
      if (!readInts(values, n, 4) || n[2] < 0 || n[3] < 0) return failAt(lineNumber, "bad region bounds");
      region.x = n[0];
      region.y = n[1];
      region.width = n[2];
      region.height = n[3];
    } else if (key == "offset") {
      if (!readInts(values, n, 2)) return failAt(lineNumber, "bad region offset");
      region.offsetX = n[0];
      region.offsetY = n[1];
    } else if (key == "orig") {
      if (!readInts(values, n, 2) || n[0] < 0 || n[1] < 0) return failAt(lineNumber, "bad region original size");
      region.originalWidth = n[0];
      region.originalHeight = n[1];
    } else if (key == "offsets") {
      if (!readInts(values, n, 4) || n[2] < 0 || n[3] < 0) return failAt(lineNumber, "bad region offsets");
      region.offsetX = n[0];
      region.offsetY = n[1];
      region.originalWidth = n[2];
      region.originalHeight = n[3];
    } else if (key == "rotate") {
      std::string_view v = values.empty() ? std::string_view() : values[0];
      region.rotated = v == "true" || v == "90";
    } else if (key == "index") {
      // An unreadable index is not an error; the region keeps -1.
      if (readInts(values, n, 1)) region.index = n[0];
    }
  }
  // An omitted original size is the packed size.
  for (AtlasRegion& region : atlas->m_regions) {
    // Done after the whole text is read, because the packed size may be listed on a later line
    // than the region's other fields.
    if (region.originalWidth == 0 && region.originalHeight == 0) {
      region.originalWidth = region.width;
      region.originalHeight = region.height;
    }
  }
  for (size_t i = 0; i < atlas->m_pages.size(); ++i) atlas->updateUVs(i);
  return atlas;
}

void Atlas::updateUVs(size_t page) {
  const AtlasPage& p = m_pages[page];
  // Size still unknown: the corners stay 0 until setPageTexture supplies one.
  if (p.width <= 0 || p.height <= 0) return;
  const float pw = static_cast<float>(p.width), ph = static_cast<float>(p.height);
  for (AtlasRegion& r : m_regions) {
    if (r.page != static_cast<int>(page)) continue;
    // A rotated region occupies height x width page pixels.
    const int w = r.rotated ? r.height : r.width;
    // For example, a rotated 30x50 region at (10, 20) on a 100x200 page covers 50x30 there, so u
    // runs from 0.1 to 0.6 and v from 0.1 to 0.25.
    const int h = r.rotated ? r.width : r.height;
    r.u = r.x / pw;
    r.v = r.y / ph;
    r.u2 = (r.x + w) / pw;
    r.v2 = (r.y + h) / ph;
  }
}

const AtlasRegion* Atlas::findRegion(std::string_view name) const {
  for (const AtlasRegion& r : m_regions)
    if (r.name == name) return &r;
  return nullptr;
}

void Atlas::setPageTexture(size_t page, Texture2D* texture) {
  if (page >= m_pages.size()) return;
  AtlasPage& p = m_pages[page];
  // Retained before the old one is released, so setting the same texture again cannot drop its
  // last reference in between.
  if (texture) texture->retain();
  if (p.texture) p.texture->release();
  p.texture = texture;
  for (AtlasRegion& r : m_regions)
    if (r.page == static_cast<int>(page)) r.pageTexture = texture;
  if (texture && (p.width == 0 || p.height == 0)) {
    p.width = texture->getPixelsWide();
    p.height = texture->getPixelsHigh();
    updateUVs(page);
  }
  if (texture) {
    if (p.linearFilter)
      texture->setAntiAliasTexParameters();
    else
      texture->setAliasTexParameters();
  }
}

std::unique_ptr<Atlas> Atlas::createFromFile(const std::string& path) {
  FileUtils* files = FileUtils::getInstance();
  std::string data;
  if (!files->getContents(path, false, &data)) {
    log("skeleton atlas %s: cannot be read", path.c_str());
    return nullptr;
  }
  std::string error;
  std::unique_ptr<Atlas> atlas = parse(data, &error);
  if (!atlas) {
    log("skeleton atlas %s: %s", path.c_str(), error.c_str());
    return nullptr;
  }
  const size_t slash = path.find_last_of('/');
  // Keeps the slash, so "ui/hero.atlas" gives "ui/" and plain joining finds a page; a bare file
  // name gives an empty folder.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  for (size_t i = 0; i < atlas->m_pages.size(); ++i) {
    const std::string& name = atlas->m_pages[i].name;
    // Page names come from the file: no way out of the atlas's folder.
    if (!isSafePageName(name)) {
      log("skeleton atlas %s: page name %s refused", path.c_str(), name.c_str());
      return nullptr;
    }
    // A page marked premultiplied is not multiplied a second time.
    Texture2D* texture = TextureCache::getInstance()->addImage(
        folder + name, atlas->m_pages[i].premultipliedAlpha ? PixelAlpha::Premultiplied : PixelAlpha::Straight);
    if (!texture) {
      log("skeleton atlas %s: page %s cannot be loaded", path.c_str(), name.c_str());
      // Returning destroys the partly filled atlas, whose destructor releases the pages loaded so
      // far.
      return nullptr;
    }
    atlas->setPageTexture(i, texture);
  }
  return atlas;
}

}  // namespace spine
}  // namespace engine
