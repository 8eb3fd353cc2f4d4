#pragma once
// Parsed bitmap-font descriptions (the text .fnt format: common line height,
// page picture, one line per glyph), cached by file; the reset purges them.
#include <map>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

struct BMFontGlyph {
  Rect rect;  // in pixels of the page, origin top left
  int xOffset = 0;
  int yOffset = 0;
  int xAdvance = 0;
};

class BMFontConfiguration : public Ref {
 public:
  // Cached by resolved path; nullptr (logged) when unreadable or without a
  // common line, page or glyph.
  static BMFontConfiguration* create(const std::string& fntFile);
  // Parses the text; nullptr when malformed. Autoreleased; not cached.
  static BMFontConfiguration* createWithText(const std::string& text, const std::string& folder);
  static void purgeCachedData();
  static size_t cachedCount();

  int getLineHeight() const { return m_lineHeight; }
  // Resolved against the .fnt file's folder.
  const std::string& getAtlasName() const { return m_atlasName; }
  const BMFontGlyph* glyph(unsigned id) const;

 private:
  BMFontConfiguration() = default;
  bool parse(const std::string& text, const std::string& folder);

  int m_lineHeight = 0;
  std::string m_atlasName;
  std::map<unsigned, BMFontGlyph> m_glyphs;
};

}  // namespace engine
