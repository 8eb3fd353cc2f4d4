/*
 * Turns text into placed glyph bitmaps and shows them either as quads from a shared atlas or as
 * one painted texture. Setters store a value and run updateTexture, which measures, wraps, cuts
 * and aligns the text in pixels and leaves the result in m_bitmaps. If the cache holds every
 * bitmap, m_cache is set and painting waits until getTexture needs it; otherwise the texture is
 * painted at once and the list emptied. Both draw and getTexture first call refreshLayout, because
 * the bitmaps point into a cache that can be dropped between frames.
 */
#include "engine/scene/LabelTTF.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <deque>
#include <typeinfo>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLView.h"
#include "engine/render/GlyphCache.h"
#include "engine/render/MatrixStack.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace engine {

namespace {

// Opens the face as well as finding the file, so a file that is no readable font also leads to the
// fallback. An empty result means that neither could be opened.
std::string resolveFont(const std::string& name) {
  if (!name.empty()) {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(name);
    if (!full.empty() && GlyphCache::face(full)) return full;
  }
  return GlyphCache::face(LabelTTF::kFallbackFont) ? LabelTTF::kFallbackFont : std::string();
}

// UTF-8 to code points; a bad byte becomes U+FFFD.
std::vector<std::vector<FT_ULong>> decodeLines(const std::string& text) {
  // Starting with one line means empty text still yields one empty line, and a trailing newline
  // adds another.
  std::vector<std::vector<FT_ULong>> lines(1);
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    FT_ULong cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 || (c >> 4) == 0xE || (c >> 3) == 0x1E) {
      len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
      if (i + len <= text.size()) {
        cp = c & (0x3F >> (len - 1));
        for (size_t k = 1; k < len; ++k) {
          const auto cc = static_cast<unsigned char>(text[i + k]);
          if ((cc >> 6) != 0x2) {
            cp = 0xFFFD;
            // Only the bytes before the offending one are consumed, so that one is decoded afresh:
            // E2 41 42 gives U+FFFD, 'A', 'B'.
            len = k;
            break;
          }
          cp = (cp << 6) | (cc & 0x3F);
        }
      } else {
        len = text.size() - i;
      }
    }
    i += len;
    if (cp == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(cp);
  }
  return lines;
}

// Straight-alpha "over" of one colour with coverage a onto the canvas pixel.
void blendOver(unsigned char* px, const Color3B& c, unsigned a) {
  // Besides saving work, this keeps oa above zero: a clear source on a clear pixel would divide by
  // zero below.
  if (a == 0) return;
  const float sa = a / 255.f, da = px[3] / 255.f;
  // On a clear pixel oa equals sa, so the source colour is stored undimmed. White at coverage 128
  // over opaque black gives 128 in each channel and alpha 255.
  const float oa = sa + da * (1.f - sa);
  const unsigned char src[3] = {c.r, c.g, c.b};
  for (int k = 0; k < 3; ++k) px[k] = static_cast<unsigned char>((src[k] * sa + px[k] * da * (1.f - sa)) / oa + 0.5f);
  px[3] = static_cast<unsigned char>(oa * 255.f + 0.5f);
}

float clampedSize(float size, float most, const char* what) {
  if (size <= most) return size;
  log("LabelTTF: %s %g is above %g; %g is used", what, static_cast<double>(size), static_cast<double>(most),
      static_cast<double>(most));
  return most;
}

// Pixels for a size in points: at least one, and never beyond what an int
// holds or a texture could show.
int pixelsFor(float points, float scale, int most) {
  const float pixels = std::round(points * scale);
  // The negated test also catches NaN. The upper bound is compared as a float before the cast,
  // since converting a float that an int cannot hold is undefined.
  if (!(pixels >= 1.f)) return 1;
  return pixels < static_cast<float>(most) ? static_cast<int>(pixels) : most;
}

}  // namespace

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           TextHAlignment alignment) {
  return make(true, text, fontName, fontSize, alignment);
}

LabelTTF* LabelTTF::createWithOwnTexture(const std::string& text, const std::string& fontName, float fontSize,
                                         TextHAlignment alignment) {
  return make(false, text, fontName, fontSize, alignment);
}

LabelTTF* LabelTTF::make(bool usesGlyphCache, const std::string& text, const std::string& fontName, float fontSize,
                         TextHAlignment alignment) {
  auto* label = new LabelTTF();
  label->m_usesGlyphCache = usesGlyphCache;
  // The label is not in the autorelease pool yet, so a failed init deletes it directly.
  if (!label->initWithString(text, fontName, fontSize, alignment)) {
    delete label;
    return nullptr;
  }
  label->autorelease();
  return label;
}

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              TextHAlignment alignment) {
  Sprite::init();
  m_text = text;
  m_fontName = fontName;
  m_fontPath = resolveFont(fontName);
  if (m_fontPath.empty()) {
    log("LabelTTF: no font for \"%s\" and no fallback font", fontName.c_str());
    return false;
  }
  // Zero, negative and NaN sizes become 12 points here, whereas setFontSize ignores them and keeps
  // the size it has.
  m_fontSize = fontSize > 0.f ? clampedSize(fontSize, kMaxFontSize, "font size") : 12.f;
  m_alignment = alignment;
  return updateTexture();
}

void LabelTTF::setString(const std::string& text) {
  if (text == m_text) return;
  m_text = text;
  updateTexture();
}

void LabelTTF::setFontSize(float size) {
  if (!(size > 0.f)) return;
  size = clampedSize(size, kMaxFontSize, "font size");
  if (size == m_fontSize) return;
  m_fontSize = size;
  updateTexture();
}

void LabelTTF::setFontName(const std::string& fontName) {
  // If no font at all can be opened, the old name and path stay. When the fallback is taken,
  // m_fontName still holds the requested name while m_fontPath holds the fallback's.
  const std::string path = resolveFont(fontName);
  if (path.empty()) return;
  m_fontName = fontName;
  m_fontPath = path;
  updateTexture();
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment) {
  if (alignment == m_alignment) return;
  m_alignment = alignment;
  updateTexture();
}

void LabelTTF::setVerticalAlignment(TextVAlignment alignment) {
  if (alignment == m_vAlignment) return;
  m_vAlignment = alignment;
  updateTexture();
}

void LabelTTF::setDimensions(const Size& dimensions) {
  // Infinite, NaN and negative sides become 0, which leaves that side to the text. Cleaning before
  // the comparison means that going from 0 to -5 causes no new layout.
  const Size box(std::isfinite(dimensions.width) ? std::max(0.f, dimensions.width) : 0.f,
                 std::isfinite(dimensions.height) ? std::max(0.f, dimensions.height) : 0.f);
  if (box.width == m_dimensions.width && box.height == m_dimensions.height) return;
  m_dimensions = box;
  updateTexture();
}

void LabelTTF::setFontFillColor(const Color3B& color, bool mustUpdateTexture) {
  // With mustUpdateTexture false the colour is only stored: drawing uses m_laidOutFill, which the
  // next layout copies from here.
  m_fillColor = color;
  if (mustUpdateTexture) updateTexture();
}

void LabelTTF::enableStroke(const Color3B& color, float size, bool mustUpdateTexture) {
  if (!(size > 0.f)) {
    disableStroke(mustUpdateTexture);
    return;
  }
  m_strokeEnabled = true;
  m_strokeColor = color;
  m_strokeSize = clampedSize(size, kMaxStrokeSize, "stroke size");
  if (mustUpdateTexture) updateTexture();
}

void LabelTTF::disableStroke(bool mustUpdateTexture) {
  m_strokeEnabled = false;
  m_strokeSize = 0.f;
  if (mustUpdateTexture) updateTexture();
}

// Runs in order: pixel sizes, line breaking, trimming to the pixel limit, alignment, then bitmap
// placement. The early failures leave no bitmaps and no cache but keep the previous texture and
// rectangle, since those are replaced only at the end.
bool LabelTTF::updateTexture() {
  m_bitmaps.clear();
  m_cache = nullptr;
  FT_Face face = GlyphCache::face(m_fontPath);
  if (!face) return false;
  const float scale = Director::getInstance()->getContentScaleFactor();
  const auto pixelSize = static_cast<FT_UInt>(pixelsFor(m_fontSize, scale, 2 * int(kMaxFontSize)));
  if (!GlyphCache::setPixelSize(face, pixelSize)) return false;
  // An enabled stroke is at least one pixel wide: 0.3 points at scale 1 rounds to 0 and is raised
  // to 1.
  const int stroke = m_strokeEnabled ? pixelsFor(m_strokeSize, scale, 2 * int(kMaxStrokeSize)) : 0;
  const int side = std::min(Texture2D::getMaxTextureSize(), kMaxTextureSide);
  GlyphCache* cache = m_usesGlyphCache ? GlyphCache::get(m_fontPath, pixelSize) : nullptr;
  // Remembered so that refreshLayout can tell whether the caches were dropped after this layout
  // took its pointers.
  m_cacheGeneration = GlyphCache::generation();
  // Glyphs the cache cannot keep are rendered here, for this label alone; a
  // label with any of them paints its own texture before they go.
  bool allCached = cache != nullptr;
  // A deque because growing or shrinking it at the end leaves the other elements in place; Placed
  // keeps pointers to them, which a growing vector would break.
  std::deque<GlyphCoverage> own;
  auto bitmap = [&](FT_UInt index, bool outline) -> const GlyphCoverage* {
    const int width = outline ? stroke : 0;
    if (cache)
      if (const GlyphCoverage* kept = cache->coverage(index, width)) return kept;
    allCached = false;
    own.emplace_back();
    // A glyph that cannot be rendered yields nullptr. It keeps its advance in the line, and the
    // placement loop skips its missing bitmap.
    if (renderGlyph(face, pixelSize, index, width, &own.back())) return &own.back();
    own.pop_back();
    return nullptr;
  };
  auto charIndex = [&](FT_ULong cp) { return cache ? cache->charIndex(cp) : FT_Get_Char_Index(face, cp); };
  auto kerning = [&](FT_UInt previous, FT_UInt index) {
    if (cache) return cache->kerning(previous, index);
    FT_Vector kern;
    if (!previous || !index || !FT_HAS_KERNING(face) ||
        FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern) != 0)
      return 0;
    return int(kern.x >> 6);
  };
  auto advanceOf = [&](FT_UInt index, int* advance) {
    if (cache) return cache->advance(index, advance);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return false;
    *advance = int(face->glyph->advance.x >> 6);
    return true;
  };

  struct Placed {
    int penX;
    int advance;
    bool space;
    const GlyphCoverage* fill;
    const GlyphCoverage* outline;
  };
  // FreeType metrics are in 1/64 pixel, so 1216 >> 6 is 19. The line height is kept at 1 or more
  // so that every added line counts against the height limit.
  const int ascender = int(face->size->metrics.ascender >> 6);
  const int lineHeight = std::max(1, int(face->size->metrics.height >> 6));
  // The box in pixels (0: a side left to the text), within the texture bounds.
  auto boxSide = [scale, side](float points) {
    return points > 0.f ? int(std::min(float(side), std::max(1.f, std::round(points * scale)))) : 0;
  };
  const int boxWidth = boxSide(m_dimensions.width);
  int boxHeight = boxSide(m_dimensions.height);
  // Each side may be legal while the area is not: 4096 by 4096 is reduced to 8388608 / 4096 = 2048
  // rows.
  if (boxWidth > 0 && boxHeight > 0 && static_cast<long long>(boxWidth) * boxHeight > kMaxTexturePixels)
    boxHeight = static_cast<int>(kMaxTexturePixels / boxWidth);
  // The outline needs room on both sides: a box of 200 pixels with a stroke of 3 wraps at 194.
  const int wrapWidth = boxWidth > 0 ? std::max(1, boxWidth - 2 * stroke) : 0;
  const int maxHeight = boxHeight > 0 ? boxHeight : side;
  // With a line height of 20, a stroke of 2 and 64 rows, three lines take exactly 64 and fit; a
  // fourth does not.
  auto lineFits = [&](size_t count) { return lineHeight * int(count) + 2 * stroke <= maxHeight; };
  std::vector<std::vector<Placed>> lines;
  std::vector<int> widths;
  // Measured as it is laid out: a glyph or line that would pass a bound is
  // neither rendered nor kept, so the work is bounded whatever the text.
  bool cut = false;
  size_t glyphs = 0;
  for (const auto& codepoints : decodeLines(m_text)) {
    if (!lineFits(lines.size() + 1)) {
      cut = true;
      break;
    }
    lines.emplace_back();
    int pen = 0;
    bool wrapped = false;
    FT_UInt previous = 0;
    for (FT_ULong cp : codepoints) {
      if (glyphs >= kMaxGlyphs) {
        cut = true;
        break;
      }
      const FT_UInt index = charIndex(cp);
      pen += kerning(previous, index);
      previous = index;
      int advance = 0;
      if (!advanceOf(index, &advance)) continue;
      const bool space = cp == ' ';
      // A line must already hold something before it can wrap, so a single glyph wider than the
      // box stays on its line instead of producing empty lines forever.
      if (wrapWidth > 0 && !space && pen + advance > wrapWidth && !lines.back().empty()) {
        // Break after the last space of the line, else before this glyph.
        std::vector<Placed>& line = lines.back();
        size_t at = line.size();
        for (size_t k = line.size(); k-- > 0;)
          if (line[k].space) {
            at = k;
            break;
          }
        std::vector<Placed> carried;
        for (size_t k = at < line.size() ? at + 1 : line.size(); k < line.size(); ++k)
          carried.push_back(std::move(line[k]));
        // Moves the carried word to x 0. Say the wrap width is 100, a space sits at 40 to 50, 'c'
        // at 50, 'd' at 70, and the pen is at 95: an advance of 20 overflows, the shift is 50, 'd'
        // moves to 20 and the pen to 45. With no space nothing is carried, and the shift is the
        // whole pen.
        const int shift = carried.empty() ? pen : carried.front().penX;
        line.resize(at);
        // The line's width ends at its last glyph, without trailing spaces.
        int width = 0;
        for (const Placed& g : line)
          if (!g.space) width = g.penX + g.advance;
        if (!lineFits(lines.size() + 1)) {
          // The line was already shortened, so the carried word is dropped here. The pen takes the
          // trimmed width because the push after the loop records it as this line's width.
          pen = width;
          cut = true;
          break;
        }
        // Each finished line records its width here and a paragraph's last line does so after the
        // loop, which keeps widths and lines the same length.
        widths.push_back(width);
        for (Placed& g : carried) g.penX -= shift;
        lines.push_back(std::move(carried));
        pen -= shift;
        previous = 0;
        wrapped = true;
      }
      if (space && wrapped && lines.back().empty()) continue;  // a wrapped line starts with no space
      if (!space) wrapped = false;
      // Guards the texture's side even without a wrapping box. It ends only this line of the text;
      // later lines are still laid out.
      if (pen + advance + 2 * stroke > side) {
        cut = true;
        break;
      }
      Placed placed;
      placed.penX = pen;
      placed.advance = advance;
      placed.space = space;
      placed.fill = bitmap(index, false);
      placed.outline = stroke > 0 ? bitmap(index, true) : nullptr;
      pen += advance;
      ++glyphs;
      lines.back().push_back(std::move(placed));
    }
    widths.push_back(pen);
    // Only the glyph limit or a lack of height ends the whole layout, as a line cut for its width
    // says nothing about the next one.
    if (cut && (glyphs >= kMaxGlyphs || !lineFits(lines.size() + 1))) break;
  }
  if (lines.empty()) {  // not even one line fits
    // One empty line gives measure an element to take the maximum of, and the label a size above
    // zero.
    lines.emplace_back();
    widths.push_back(0);
  }

  // In a box the lines align within its width, and the box is the label's size.
  auto measure = [&] { return wrapWidth > 0 ? wrapWidth : *std::max_element(widths.begin(), widths.end()); };
  int textWidth = measure();
  auto widthOf = [&] { return boxWidth > 0 ? boxWidth : std::max(1, textWidth + 2 * stroke); };
  auto heightOf = [&] { return boxHeight > 0 ? boxHeight : std::max(1, lineHeight * int(lines.size()) + 2 * stroke); };
  // Trims from the bottom when the height follows the text: at 4096 pixels wide with lines of 20
  // and no stroke, 102 lines remain (2040 rows). The width is measured again each time because the
  // removed line may have been the widest.
  while (lines.size() > 1 && static_cast<long long>(widthOf()) * heightOf() > kMaxTexturePixels) {
    lines.pop_back();
    widths.pop_back();
    textWidth = measure();
    cut = true;
  }
  if (cut)
    log("LabelTTF: a text of %zu bytes is cut to %zu glyphs in %zu lines to fit the texture bounds", m_text.size(),
        glyphs, lines.size());
  const int width = widthOf();
  const int height = heightOf();
  const int textHeight = lineHeight * int(lines.size());
  int top = 0;
  // In a box 100 high with a stroke of 2 and 60 rows of text, centring starts 18 rows down and
  // bottom alignment 36.
  if (boxHeight > 0 && m_vAlignment == TextVAlignment::CENTER) top = (height - 2 * stroke - textHeight) / 2;
  if (boxHeight > 0 && m_vAlignment == TextVAlignment::BOTTOM) top = height - 2 * stroke - textHeight;
  // All outlines first, so a glyph's outline never covers its neighbour's fill.
  for (int pass = stroke > 0 ? 0 : 1; pass < 2; ++pass) {
    for (size_t l = 0; l < lines.size(); ++l) {
      int offset = 0;
      // For a text width of 120 and a line of 80, centring shifts the line by 20 and right
      // alignment by 40.
      if (m_alignment == TextHAlignment::CENTER) offset = (textWidth - widths[l]) / 2;
      if (m_alignment == TextHAlignment::RIGHT) offset = textWidth - widths[l];
      const int baseline = stroke + top + ascender + lineHeight * int(l);
      for (const Placed& g : lines[l]) {
        const GlyphCoverage* coverage = pass == 0 ? g.outline : g.fill;
        if (!coverage || coverage->width == 0 || coverage->rows == 0) continue;
        // Rows count downwards from the label's top, while coverage->top counts up from the
        // baseline: a baseline at 30 and a top of 22 put the bitmap's first row at 8.
        m_bitmaps.push_back({stroke + offset + g.penX + coverage->left, baseline - coverage->top, coverage, pass == 0});
      }
    }
  }
  m_pixelsWide = width;
  m_pixelsHigh = height;
  m_laidOutFill = m_fillColor;
  m_laidOutStroke = m_strokeColor;
  // Drops the texture of the previous layout; getTexture takes a null texture as the sign that
  // painting is due.
  setTexture(nullptr);
  setTextureRect(Rect(0, 0, float(width) / scale, float(height) / scale));
  if (allCached) {
    // Set only once every bitmap is known to live in the cache. From here on a non-null m_cache
    // permits both atlas quads and painting later.
    m_cache = cache;
    return true;
  }
  const bool painted = paintTexture();
  m_bitmaps.clear();  // they point into this layout's own glyphs
  return painted;
}

bool LabelTTF::paintTexture() {
  const int width = m_pixelsWide, height = m_pixelsHigh;
  // Starts fully clear, four bytes a pixel; at the pixel limit that is 33554432 bytes.
  std::vector<unsigned char> canvas(static_cast<size_t>(width) * height * 4, 0);
  for (const PlacedBitmap& b : m_bitmaps) {
    const GlyphCoverage& cov = *b.coverage;
    const Color3B& color = b.outline ? m_laidOutStroke : m_laidOutFill;
    for (int y = 0; y < cov.rows; ++y) {
      const int cy = b.y + y;
      // Bitmaps can reach past the label's edge, for instance in a box lower than its glyphs, so
      // each row and column is checked before it is written.
      if (cy < 0 || cy >= height) continue;
      for (int x = 0; x < cov.width; ++x) {
        const int cx = b.x + x;
        if (cx < 0 || cx >= width) continue;
        blendOver(&canvas[(size_t(cy) * width + cx) * 4], color, cov.alpha[size_t(y) * cov.width + x]);
      }
    }
  }
  Texture2D* texture = Texture2D::create();
  if (!texture->initWithRGBA(canvas.data(), width, height)) return false;
  setTexture(texture);
  return true;
}

void LabelTTF::refreshLayout() {
  // Labels that painted at once have no m_cache and no bitmaps left, so a dropped cache does not
  // concern them.
  if (m_cache && m_cacheGeneration != GlyphCache::generation()) updateTexture();
}

// Const for the sprite's interface: the texture is a cache of the layout.
Texture2D* LabelTTF::getTexture() const {
  auto* self = const_cast<LabelTTF*>(this);
  // Must come before the texture test, since a new layout clears m_texture and may replace
  // m_cache.
  self->refreshLayout();
  if (!m_texture && m_cache) self->paintTexture();
  return m_texture;
}

bool LabelTTF::drawsGlyphQuads(GLProgram* program, const Mat4& modelView) const {
  // Quads blend outline and fill one after the other, each sampled on its
  // own: the same as the painted texture at full opacity and when the
  // label's pixels keep their size and direction on the screen (a turned or
  // scaled texture samples neighbouring glyphs together where they touch).
  const float* m = modelView.m;
  const bool upright = m[0] == 1.f && m[1] == 0.f && m[4] == 0.f && m[5] == 1.f;
  return m_cache && !m_batchNode && getOpacity() == 255 && !m_flipX && !m_flipY && upright &&
         SpriteBatcher::accepts(program, modelView);
}

void LabelTTF::draw() {
  // Comes before the choice of path, which depends on m_cache, and before any bitmap pointer is
  // followed.
  refreshLayout();
  GLProgram* program = getShaderProgram();
  const Mat4& modelView = MatrixStack::top(MatrixMode::ModelView);
  if (!drawsGlyphQuads(program, modelView)) {
    // Called for its effect: it paints the texture, if still missing, before the sprite draws with
    // it.
    getTexture();
    Sprite::draw();
    return;
  }
  // Each bitmap (with its clear border where it counts), cut to the label's
  // box, in the label's space (points, y up); the vertex colour is the
  // laid-out colour times the label's.
  const float scale = Director::getInstance()->getContentScaleFactor();
  const float side = float(GlyphCache::kAtlasSide);
  const V3F_C4B_T2F& own = m_quad.bl;
  auto tint = [&own](const Color3B& c) {
    // Channels multiply as fractions of 255: 200 tinted by 128 gives 25600 / 255 = 100. Alpha
    // comes from the sprite's vertex alone.
    return Color4B(uint8_t(c.r * own.r / 255), uint8_t(c.g * own.g / 255), uint8_t(c.b * own.b / 255), own.a);
  };
  const Color4B fill = tint(m_laidOutFill), outline = tint(m_laidOutStroke);
  // On the frame's own pixels every texel is sampled at its centre, so the
  // clear border around each bitmap adds nothing to draw.
  const float* m = modelView.m;
  const GLView* view = Director::getInstance()->getOpenGLView();
  const bool onPixels = scale == 1.f && view && view->getScaleX() == 1.f && view->getScaleY() == 1.f &&
                        m[12] == std::floor(m[12]) && m[13] == std::floor(m[13]);
  const int border = onPixels ? 0 : 1;
  // Clearing keeps the capacity, so later draws can reuse the memory.
  m_quadVertices.clear();
  m_quadIndices.clear();
  for (const PlacedBitmap& b : m_bitmaps) {
    const GlyphCoverage& cov = *b.coverage;
    const int x0 = std::max(b.x - border, 0), x1 = std::min(b.x + cov.width + border, m_pixelsWide);
    const int y0 = std::max(b.y - border, 0), y1 = std::min(b.y + cov.rows + border, m_pixelsHigh);
    if (x0 >= x1 || y0 >= y1) continue;
    // Measured from the clipped edge, so texels and pixels are cut by the same amount: with b.x at
    // -3 and no border, x0 is 0 and sampling starts 3 texels into the bitmap.
    const float u0 = float(cov.atlasX + x0 - b.x) / side, u1 = float(cov.atlasX + x1 - b.x) / side;
    const float v0 = float(cov.atlasY + y0 - b.y) / side, v1 = float(cov.atlasY + y1 - b.y) / side;
    const float left = float(x0) / scale, right = float(x1) / scale;
    // Flips rows counted from the top into y growing upwards: in a label 50 pixels high, rows 10
    // to 30 span y 20 to 40 at scale 1.
    const float bottom = float(m_pixelsHigh - y1) / scale, topY = float(m_pixelsHigh - y0) / scale;
    const Color4B& c = b.outline ? outline : fill;
    // Indices count from the start of the current part, so they begin at 0 again after the buffers
    // are cleared.
    const auto first = static_cast<GLushort>(m_quadVertices.size());
    auto corner = [&](float x, float y, float u, float v) {
      V3F_C4B_T2F vertex;
      vertex.x = x, vertex.y = y, vertex.z = own.z;
      vertex.r = c.r, vertex.g = c.g, vertex.b = c.b, vertex.a = c.a;
      vertex.u = u, vertex.v = v;
      m_quadVertices.push_back(vertex);
    };
    // In the quad's order: bl, br, tl, tr.
    corner(left, bottom, u0, v1);
    corner(right, bottom, u1, v1);
    corner(left, topY, u0, v0);
    corner(right, topY, u1, v0);
    m_quadIndices.insert(m_quadIndices.end(), {first, GLushort(first + 1), GLushort(first + 2), GLushort(first + 3),
                                               GLushort(first + 2), GLushort(first + 1)});
    // One call addresses 16-bit indices: a label of more glyphs goes in parts.
    if (m_quadVertices.size() + 4 > SpriteBatcher::kMaxVerticesPerCall) {
      SpriteBatcher::addTriangles(program, m_cache->atlas()->getName(), m_blend.src, m_blend.dst,
                                  m_quadVertices.data(), m_quadVertices.size(), m_quadIndices.data(),
                                  m_quadIndices.size(), modelView);
      m_quadVertices.clear();
      m_quadIndices.clear();
    }
  }
  SpriteBatcher::addTriangles(program, m_cache->atlas()->getName(), m_blend.src, m_blend.dst, m_quadVertices.data(),
                              m_quadVertices.size(), m_quadIndices.data(), m_quadIndices.size(), modelView);
}

// Compares the exact dynamic type, so a class derived from LabelTTF answers false.
bool LabelTTF::drawsThroughSpriteBatch() const { return typeid(*this) == typeid(LabelTTF); }

}  // namespace engine
