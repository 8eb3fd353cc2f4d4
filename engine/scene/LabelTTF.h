#pragma once
// Text laid out from the glyphs FreeType rendered for its face and size
// (GlyphCache) and drawn as batched quads from their atlas, with the label's
// own outline (stroke) under the fill; scripts rely on setString and
// enableStroke laying the text out again at once. Where quads cannot show
// the same pixels (not fully opaque, flipped, in a batch node, a projective
// transform, glyphs the atlas has no room for) the label draws its own
// texture, painted from the same glyphs as the quads would be.
#include <GLES2/gl2.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine/scene/Sprite.h"

namespace engine {

class GlyphCache;
struct GlyphCoverage;

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

class LabelTTF : public Sprite {
 public:
  // The font used when a font name resolves to no readable font file.
  static constexpr const char* kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  // Bounds on what a label (whose text often comes from a server) may cost.
  // Sizes above them are clamped with a log line; text beyond the texture
  // bounds (the GL limit, kMaxTextureSide, kMaxTexturePixels) or beyond
  // kMaxGlyphs is cut with a log line.
  static constexpr float kMaxFontSize = 512.f;   // points
  static constexpr float kMaxStrokeSize = 64.f;  // points
  static constexpr int kMaxTextureSide = 4096;   // pixels, what common devices hold
  static constexpr long long kMaxTexturePixels = 4096LL * 2048;
  static constexpr size_t kMaxGlyphs = 16384;

  // fontName: a .ttf file found through the file utilities, else the fallback
  // font. fontSize in points. nullptr (logged) when no font can be opened.
  static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                          TextHAlignment alignment = TextHAlignment::CENTER);
  // The same label drawn always from its own texture, never from the shared
  // glyph atlas: for text that must not add to what the game's labels hold
  // (the statistics overlay, which counts texture memory).
  static LabelTTF* createWithOwnTexture(const std::string& text, const std::string& fontName, float fontSize,
                                        TextHAlignment alignment = TextHAlignment::CENTER);
  bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                      TextHAlignment alignment);

  // Drawn like a plain sprite, in its batch.
  bool drawsThroughSpriteBatch() const override;
  void draw() override;
  // The label's own texture of its text, painted when first asked for.
  Texture2D* getTexture() const override;

  // Each of these redraws the texture.
  void setString(const std::string& text);
  const std::string& getString() const { return m_text; }
  void setFontSize(float size);
  float getFontSize() const { return m_fontSize; }
  void setFontName(const std::string& fontName);
  void setHorizontalAlignment(TextHAlignment alignment);
  // Only within a box of fixed height.
  void setVerticalAlignment(TextVAlignment alignment);
  // The box the text is laid out in, in points: a width above 0 wraps lines
  // at spaces (a word longer than the width is broken where it overflows)
  // and fixes the label's width; a height above 0 fixes its height, cutting
  // lines that do not fit. Size() (the default): the text's own size.
  void setDimensions(const Size& dimensions);
  const Size& getDimensions() const { return m_dimensions; }
  void setFontFillColor(const Color3B& color, bool mustUpdateTexture = true);

  // size in points; <= 0 (or not a number) turns the outline off.
  void enableStroke(const Color3B& color, float size, bool mustUpdateTexture = true);
  void disableStroke(bool mustUpdateTexture = true);
  bool isStrokeEnabled() const { return m_strokeEnabled; }
  const Color3B& getStrokeColor() const { return m_strokeColor; }
  float getStrokeSize() const { return m_strokeSize; }

 private:
  // One glyph bitmap at its place in the label's pixels (top row first).
  struct PlacedBitmap {
    int x, y;
    const GlyphCoverage* coverage;
    bool outline;
  };

  LabelTTF() = default;
  static LabelTTF* make(bool usesGlyphCache, const std::string& text, const std::string& fontName, float fontSize,
                        TextHAlignment alignment);
  // Lays the text out; paints the label's own texture at once when some
  // glyph is not in the cache's atlas.
  bool updateTexture();
  bool paintTexture();
  // Lays the text out again when the glyph caches were dropped since.
  void refreshLayout();
  bool drawsGlyphQuads(GLProgram* program, const Mat4& modelView) const;

  std::string m_text;
  std::string m_fontName;
  std::string m_fontPath;
  float m_fontSize = 12.f;
  TextHAlignment m_alignment = TextHAlignment::CENTER;
  TextVAlignment m_vAlignment = TextVAlignment::TOP;
  Size m_dimensions;
  Color3B m_fillColor{255, 255, 255};
  bool m_strokeEnabled = false;
  Color3B m_strokeColor{0, 0, 0};
  float m_strokeSize = 0.f;
  bool m_usesGlyphCache = true;

  // The layout: its bitmaps in drawing order (outlines first), all in
  // m_cache's atlas when m_cache is set; the colours they were laid out in.
  std::vector<PlacedBitmap> m_bitmaps;
  GlyphCache* m_cache = nullptr;
  unsigned m_cacheGeneration = 0;
  int m_pixelsWide = 0, m_pixelsHigh = 0;
  Color3B m_laidOutFill{255, 255, 255};
  Color3B m_laidOutStroke{0, 0, 0};
  std::vector<V3F_C4B_T2F> m_quadVertices;
  std::vector<GLushort> m_quadIndices;
};

}  // namespace engine
