#include "engine/scene/LabelTTF.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/RegularFile.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

FT_Library library() {
  static FT_Library lib = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (FT_Init_FreeType(&lib) != 0) {
      log("LabelTTF: FreeType could not start");
      lib = nullptr;
    }
  }
  return lib;
}

// FreeType reads the font through a descriptor opened by the regular-file
// rule, so that a FIFO or a device named as a font is refused at once
// instead of holding the main thread in the open.
unsigned long readFont(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  // A count of 0 is a seek: 0 for success.
  if (count == 0) return offset > stream->size ? 1 : 0;
  const int fd = static_cast<int>(stream->descriptor.value);
  if (fd < 0) return 0;
  const ssize_t n = pread(fd, buffer, count, static_cast<off_t>(offset));
  return n < 0 ? 0 : static_cast<unsigned long>(n);
}

void closeFont(FT_Stream stream) {
  const int fd = static_cast<int>(stream->descriptor.value);
  if (fd >= 0) ::close(fd);
  stream->descriptor.value = -1;
}

// Faces stay open for the process: labels redraw often with few fonts.
FT_Face faceFor(const std::string& path) {
  static std::map<std::string, FT_Face> faces;
  auto it = faces.find(path);
  if (it != faces.end()) return it->second;
  FT_Library lib = library();
  if (!lib) return nullptr;
  const int fd = openRegularFile(path.c_str());
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  auto stream = std::make_unique<FT_StreamRec>();
  stream->descriptor.value = fd;
  stream->size = static_cast<unsigned long>(info.st_size);
  stream->read = readFont;
  stream->close = closeFont;
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = stream.get();
  FT_Face face = nullptr;
  if (FT_Open_Face(lib, &args, 0, &face) != 0) {
    closeFont(stream.get());
    return nullptr;
  }
  // The face reads through the stream for as long as it lives: for the process.
  stream.release();
  faces.emplace(path, face);
  return face;
}

std::string resolveFont(const std::string& name) {
  if (!name.empty()) {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(name);
    if (!full.empty() && faceFor(full)) return full;
  }
  return faceFor(LabelTTF::kFallbackFont) ? LabelTTF::kFallbackFont : std::string();
}

// UTF-8 to code points; a bad byte becomes U+FFFD.
std::vector<std::vector<FT_ULong>> decodeLines(const std::string& text) {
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

struct Coverage {
  int left = 0, top = 0;  // bitmap origin relative to the pen, y up
  int width = 0, rows = 0, pitch = 0;
  std::vector<unsigned char> alpha;
};

bool render(FT_Glyph glyph, FT_Stroker stroker, Coverage* out) {
  FT_Glyph copy = nullptr;
  if (FT_Glyph_Copy(glyph, &copy) != 0) return false;
  if (stroker && FT_Glyph_StrokeBorder(&copy, stroker, 0, 1) != 0) {
    FT_Done_Glyph(copy);
    return false;
  }
  if (FT_Glyph_To_Bitmap(&copy, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
    FT_Done_Glyph(copy);
    return false;
  }
  auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(copy);
  const FT_Bitmap& bm = bitmapGlyph->bitmap;
  out->left = bitmapGlyph->left;
  out->top = bitmapGlyph->top;
  out->width = int(bm.width);
  out->rows = int(bm.rows);
  out->alpha.assign(static_cast<size_t>(out->width) * out->rows, 0);
  for (int y = 0; y < out->rows; ++y)
    for (int x = 0; x < out->width; ++x) out->alpha[size_t(y) * out->width + x] = bm.buffer[y * bm.pitch + x];
  FT_Done_Glyph(copy);
  return true;
}

// Straight-alpha "over" of one colour with coverage a onto the canvas pixel.
void blendOver(unsigned char* px, const Color3B& c, unsigned a) {
  if (a == 0) return;
  const float sa = a / 255.f, da = px[3] / 255.f;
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
  if (!(pixels >= 1.f)) return 1;
  return pixels < static_cast<float>(most) ? static_cast<int>(pixels) : most;
}

}  // namespace

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           TextHAlignment alignment) {
  auto* label = new LabelTTF();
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
  const Size box(std::isfinite(dimensions.width) ? std::max(0.f, dimensions.width) : 0.f,
                 std::isfinite(dimensions.height) ? std::max(0.f, dimensions.height) : 0.f);
  if (box.width == m_dimensions.width && box.height == m_dimensions.height) return;
  m_dimensions = box;
  updateTexture();
}

void LabelTTF::setFontFillColor(const Color3B& color, bool mustUpdateTexture) {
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

bool LabelTTF::updateTexture() {
  FT_Face face = faceFor(m_fontPath);
  if (!face) return false;
  const float scale = Director::getInstance()->getContentScaleFactor();
  const auto pixelSize = static_cast<FT_UInt>(pixelsFor(m_fontSize, scale, 2 * int(kMaxFontSize)));
  if (FT_Set_Pixel_Sizes(face, 0, pixelSize) != 0) return false;
  const int stroke = m_strokeEnabled ? pixelsFor(m_strokeSize, scale, 2 * int(kMaxStrokeSize)) : 0;
  const int side = std::min(Texture2D::getMaxTextureSize(), kMaxTextureSide);
  FT_Stroker stroker = nullptr;
  if (stroke > 0 && FT_Stroker_New(library(), &stroker) == 0)
    FT_Stroker_Set(stroker, stroke * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);

  struct Placed {
    int penX;
    int advance;
    bool space;
    Coverage fill, outline;
  };
  const int ascender = int(face->size->metrics.ascender >> 6);
  const int lineHeight = std::max(1, int(face->size->metrics.height >> 6));
  // The box in pixels (0: a side left to the text), within the texture bounds.
  auto boxSide = [scale, side](float points) {
    return points > 0.f ? int(std::min(float(side), std::max(1.f, std::round(points * scale)))) : 0;
  };
  const int boxWidth = boxSide(m_dimensions.width);
  int boxHeight = boxSide(m_dimensions.height);
  if (boxWidth > 0 && boxHeight > 0 && static_cast<long long>(boxWidth) * boxHeight > kMaxTexturePixels)
    boxHeight = static_cast<int>(kMaxTexturePixels / boxWidth);
  const int wrapWidth = boxWidth > 0 ? std::max(1, boxWidth - 2 * stroke) : 0;
  const int maxHeight = boxHeight > 0 ? boxHeight : side;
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
      const FT_UInt index = FT_Get_Char_Index(face, cp);
      if (previous && index && FT_HAS_KERNING(face)) {
        FT_Vector kern;
        if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern) == 0) pen += int(kern.x >> 6);
      }
      previous = index;
      if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
      const int advance = int(face->glyph->advance.x >> 6);
      const bool space = cp == ' ';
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
        const int shift = carried.empty() ? pen : carried.front().penX;
        line.resize(at);
        // The line's width ends at its last glyph, without trailing spaces.
        int width = 0;
        for (const Placed& g : line)
          if (!g.space) width = g.penX + g.advance;
        if (!lineFits(lines.size() + 1)) {
          pen = width;
          cut = true;
          break;
        }
        widths.push_back(width);
        for (Placed& g : carried) g.penX -= shift;
        lines.push_back(std::move(carried));
        pen -= shift;
        previous = 0;
        wrapped = true;
      }
      if (space && wrapped && lines.back().empty()) continue;  // a wrapped line starts with no space
      if (!space) wrapped = false;
      if (pen + advance + 2 * stroke > side) {
        cut = true;
        break;
      }
      FT_Glyph glyph = nullptr;
      if (FT_Get_Glyph(face->glyph, &glyph) != 0) continue;
      Placed placed;
      placed.penX = pen;
      placed.advance = advance;
      placed.space = space;
      render(glyph, nullptr, &placed.fill);
      if (stroker) render(glyph, stroker, &placed.outline);
      FT_Done_Glyph(glyph);
      pen += advance;
      ++glyphs;
      lines.back().push_back(std::move(placed));
    }
    widths.push_back(pen);
    if (cut && (glyphs >= kMaxGlyphs || !lineFits(lines.size() + 1))) break;
  }
  if (stroker) FT_Stroker_Done(stroker);
  if (lines.empty()) {  // not even one line fits
    lines.emplace_back();
    widths.push_back(0);
  }

  // In a box the lines align within its width, and the box is the label's size.
  auto measure = [&] { return wrapWidth > 0 ? wrapWidth : *std::max_element(widths.begin(), widths.end()); };
  int textWidth = measure();
  auto widthOf = [&] { return boxWidth > 0 ? boxWidth : std::max(1, textWidth + 2 * stroke); };
  auto heightOf = [&] { return boxHeight > 0 ? boxHeight : std::max(1, lineHeight * int(lines.size()) + 2 * stroke); };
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
  if (boxHeight > 0 && m_vAlignment == TextVAlignment::CENTER) top = (height - 2 * stroke - textHeight) / 2;
  if (boxHeight > 0 && m_vAlignment == TextVAlignment::BOTTOM) top = height - 2 * stroke - textHeight;
  std::vector<unsigned char> canvas(static_cast<size_t>(width) * height * 4, 0);
  auto paint = [&](const Coverage& cov, int originX, int baseline, const Color3B& color) {
    for (int y = 0; y < cov.rows; ++y) {
      const int cy = baseline - cov.top + y;
      if (cy < 0 || cy >= height) continue;
      for (int x = 0; x < cov.width; ++x) {
        const int cx = originX + cov.left + x;
        if (cx < 0 || cx >= width) continue;
        blendOver(&canvas[(size_t(cy) * width + cx) * 4], color, cov.alpha[size_t(y) * cov.width + x]);
      }
    }
  };
  // All outlines first, so a glyph's outline never covers its neighbour's fill.
  for (int pass = stroke > 0 ? 0 : 1; pass < 2; ++pass) {
    for (size_t l = 0; l < lines.size(); ++l) {
      int offset = 0;
      if (m_alignment == TextHAlignment::CENTER) offset = (textWidth - widths[l]) / 2;
      if (m_alignment == TextHAlignment::RIGHT) offset = textWidth - widths[l];
      const int baseline = stroke + top + ascender + lineHeight * int(l);
      for (const Placed& g : lines[l]) {
        const int x = stroke + offset + g.penX;
        if (pass == 0)
          paint(g.outline, x, baseline, m_strokeColor);
        else
          paint(g.fill, x, baseline, m_fillColor);
      }
    }
  }

  Texture2D* texture = Texture2D::create();
  if (!texture->initWithRGBA(canvas.data(), width, height)) return false;
  setTexture(texture);
  const Size size = texture->getContentSize();
  setTextureRect(Rect(0, 0, size.width, size.height));
  return true;
}

bool LabelTTF::drawsThroughSpriteBatch() const { return typeid(*this) == typeid(LabelTTF); }

}  // namespace engine
