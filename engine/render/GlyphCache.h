#pragma once
// FreeType faces, and the glyphs of a face at one pixel size: their
// advances, kerning, coverage bitmaps and outline bitmaps (by outline width)
// rendered once and kept in memory and in an atlas texture filled on demand,
// so that labels lay out and draw new text without FreeType. Bounded: a
// glyph that finds no room in its size's atlas is not kept (the label then
// renders its text on its own), and so is every glyph of a size beyond
// kMaxCaches.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Texture2D;

// One glyph's bitmap: the coverage of each pixel, 0..255, top row first.
struct GlyphCoverage {
  int left = 0, top = 0;  // bitmap origin relative to the pen, y up
  int width = 0, rows = 0;
  std::vector<unsigned char> alpha;
  // Its top left pixel in the atlas, which keeps a clear pixel around it.
  int atlasX = 0, atlasY = 0;
};

// Renders the glyph of the face at the pixel size, outlined by stroke
// pixels when stroke > 0; false when FreeType fails.
bool renderGlyph(FT_Face face, unsigned pixelSize, FT_UInt index, int stroke, GlyphCoverage* out);

class GlyphCache {
 public:
  static constexpr int kAtlasSide = 512;
  static constexpr size_t kMaxCaches = 32;

  static FT_Library library();
  // Faces stay open for the process: labels redraw often with few fonts.
  // nullptr when the file is no font FreeType reads.
  static FT_Face face(const std::string& path);
  // Sets the face to the pixel size unless it is there already.
  static bool setPixelSize(FT_Face face, unsigned pixelSize);

  // The cache of the face at that size, made on first use; nullptr when the
  // face cannot be opened or sized, or kMaxCaches are in use.
  static GlyphCache* get(const std::string& path, unsigned pixelSize);
  // Drops every cache: their atlases belong to the GL context that goes.
  // Labels see the generation change and lay their text out again.
  static void contextLost();
  static unsigned generation();

  FT_Face face() const { return m_face; }
  int ascender() const { return m_ascender; }
  int lineHeight() const { return m_lineHeight; }
  Texture2D* atlas() const { return m_atlas; }

  FT_UInt charIndex(FT_ULong codepoint);
  // The pen's move between the two glyphs (0 without kerning).
  int kerning(FT_UInt previous, FT_UInt index);
  // False when FreeType cannot load the glyph.
  bool advance(FT_UInt index, int* advance);
  // The glyph's bitmap, outlined by stroke pixels when stroke > 0; nullptr
  // when it cannot be rendered or finds no room in the atlas.
  const GlyphCoverage* coverage(FT_UInt index, int stroke);

  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

 private:
  GlyphCache(FT_Face face, unsigned pixelSize, Texture2D* atlas);
  // Finds room for a w x h bitmap with its clear border; false when full.
  bool place(int width, int rows, int* x, int* y);
  void upload(const GlyphCoverage& glyph);

  FT_Face m_face;
  unsigned m_pixelSize;
  Texture2D* m_atlas;
  int m_ascender = 0;
  int m_lineHeight = 1;
  // Shelf packing: rows of glyphs, each as high as its highest.
  int m_shelfX = 0, m_shelfY = 0, m_shelfHeight = 0;
  std::unordered_map<FT_ULong, FT_UInt> m_indices;
  std::unordered_map<uint64_t, int> m_kerning;
  std::unordered_map<FT_UInt, int> m_advances;  // -1: cannot be loaded
  // By glyph index and outline width; a deque keeps the addresses labels hold.
  std::unordered_map<uint64_t, GlyphCoverage*> m_coverage;
  std::deque<GlyphCoverage> m_store;
};

}  // namespace engine
