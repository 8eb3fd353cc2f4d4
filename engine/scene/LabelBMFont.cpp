/*
 * Builds text as one child sprite per glyph, all cut from the font's page texture. When the text
 * changes the children are thrown away and rebuilt: the UTF-8 is decoded, a first pass moves the
 * pen and finds the widest line and the line count, and a second places the sprites once the
 * height is known. Font metrics are in pixels and are divided by the content scale factor for the
 * scene.
 */
#include "engine/scene/LabelBMFont.h"

#include <algorithm>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/BMFontConfiguration.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {
// UTF-8 to code points; a malformed byte is skipped.
std::vector<unsigned> codepoints(const std::string& text) {
  std::vector<unsigned> out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size()) {
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes. C3
    // A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    unsigned cp = len == 1 ? c : c & (0x3Fu >> (len - 1));
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc >> 6) != 0x2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // After a bad continuation byte only the lead is skipped, so the next byte is tried as a start
    // of its own.
    i += ok ? len : 1;
    if (ok) out.push_back(cp);
  }
  return out;
}
}  // namespace

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile) {
  BMFontConfiguration* config = BMFontConfiguration::create(fntFile);
  if (!config) return nullptr;
  Texture2D* texture = TextureCache::getInstance()->addImage(config->getAtlasName());
  if (!texture) {
    log("LabelBMFont: no page picture \"%s\"", config->getAtlasName().c_str());
    return nullptr;
  }
  auto* label = new LabelBMFont();
  label->initWithTexture(texture, text.size());
  config->retain();
  // Must be set before createGlyphs, which reads the line height from it.
  label->m_config = config;
  label->setAnchorPoint(Vec2(0.5f, 0.5f));
  label->m_text = text;
  label->createGlyphs();
  label->autorelease();
  return label;
}

LabelBMFont::~LabelBMFont() {
  if (m_config) m_config->release();
}

void LabelBMFont::setString(const std::string& text) {
  if (text == m_text) return;
  m_text = text;
  createGlyphs();
}

void LabelBMFont::createGlyphs() {
  removeAllChildren();
  const float scale = Director::getInstance()->getContentScaleFactor();
  const int lineHeight = m_config->getLineHeight();
  int lines = 1, pen = 0, widest = 0;
  struct Glyph {
    const BMFontGlyph* glyph;
    int x, line;
  };
  std::vector<Glyph> glyphs;
  for (unsigned cp : codepoints(m_text)) {
    if (cp == '\n') {
      ++lines;
      pen = 0;
      continue;
    }
    const BMFontGlyph* g = m_config->glyph(cp);
    if (!g) continue;
    glyphs.push_back({g, pen, lines - 1});
    pen += g->xAdvance;
    widest = std::max(widest, pen);
  }
  // Needed before placing, as y counts up from the bottom: with two lines of 20 and a yOffset of
  // 3, a glyph top on the second line is at 40 - 23 = 17 pixels.
  const float height = float(lineHeight * lines);
  for (const Glyph& g : glyphs) {
    const Rect& r = g.glyph->rect;
    Sprite* sprite = Sprite::createWithTexture(
        getTexture(), Rect(r.origin.x / scale, r.origin.y / scale, r.size.width / scale, r.size.height / scale));
    if (!sprite) continue;
    sprite->setAnchorPoint(Vec2(0, 1));
    // Glyph tops hang from their line's top, y growing upwards in the label.
    sprite->setPosition(float(g.x + g.glyph->xOffset) / scale,
                        (height - float(g.line * lineHeight + g.glyph->yOffset)) / scale);
    addChild(sprite);
  }
  setContentSize(Size(float(widest) / scale, height / scale));
}

}  // namespace engine
