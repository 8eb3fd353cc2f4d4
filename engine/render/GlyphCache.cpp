/*
 * Renders font glyphs with FreeType into coverage bitmaps and packs them into one atlas texture
 * per font file and pixel size. GlyphCache::get finds or makes the cache for such a pair, and
 * coverage renders, places and uploads a glyph on its first request. Faces are shared between
 * sizes and live as long as the process, so the size is set again before each use that depends on
 * it. A lost context drops every cache and raises the generation, by which holders can tell that
 * their pointers are stale.
 */
#include "engine/render/GlyphCache.h"

#include FT_GLYPH_H
#include FT_STROKER_H

#include <GLES2/gl2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "engine/base/Log.h"
#include "engine/io/RegularFile.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

// Characters, kerning pairs and advances past this many are looked up
// anew rather than kept: a hostile text cannot grow the maps without end.
constexpr size_t kMaxMapEntries = 65536;

struct Caches {
  std::map<std::pair<std::string, unsigned>, std::unique_ptr<GlyphCache>> bySize;
  unsigned generation = 0;
};

// Never destroyed: the atlases' textures must not be released after the
// engine's own statics are gone at exit.
Caches& caches() {
  static Caches* c = new Caches;
  return *c;
}

template <class Map, class Key, class Value>
void keep(Map& map, const Key& key, const Value& value) {
  // At the limit the value is simply not stored; callers hold their own copy and still return the
  // right answer.
  if (map.size() < kMaxMapEntries) map.emplace(key, value);
}

}  // namespace

bool renderGlyph(FT_Face face, unsigned pixelSize, FT_UInt index, int stroke, GlyphCoverage* out) {
  if (!GlyphCache::setPixelSize(face, pixelSize) || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) return false;
  FT_Glyph glyph = nullptr;
  // FT_Get_Glyph makes a copy apart from the face's slot, so every way out from here on must free
  // it.
  if (FT_Get_Glyph(face->glyph, &glyph) != 0) return false;
  bool ok = true;
  if (stroke > 0) {
    FT_Stroker stroker = nullptr;
    ok = FT_Stroker_New(GlyphCache::library(), &stroker) == 0;
    if (ok) {
      // The radius is in 1/64 pixel, so a stroke of 2 is passed as 128 and widens the shape by 2
      // pixels on each side.
      FT_Stroker_Set(stroker, stroke * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
      // The flags ask for the outer border and let the new glyph replace the old one, which
      // FreeType frees.
      ok = FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1) == 0;
      FT_Stroker_Done(stroker);
    }
  }
  // The conversion replaces the glyph only on success, so after a failure at either step the
  // pointer still names one live glyph to free.
  if (!ok || FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0) {
    FT_Done_Glyph(glyph);
    return false;
  }
  auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
  const FT_Bitmap& bm = bitmapGlyph->bitmap;
  out->left = bitmapGlyph->left;
  out->top = bitmapGlyph->top;
  out->width = int(bm.width);
  out->rows = int(bm.rows);
  out->alpha.assign(static_cast<size_t>(out->width) * out->rows, 0);
  // FreeType may pad its rows, so the source steps by pitch while the copy is packed to exactly
  // width bytes per row.
  for (int y = 0; y < out->rows; ++y)
    for (int x = 0; x < out->width; ++x) out->alpha[size_t(y) * out->width + x] = bm.buffer[y * bm.pitch + x];
  FT_Done_Glyph(glyph);
  return true;
}

FT_Library GlyphCache::library() {
  static FT_Library lib = nullptr;
  // A failed start is remembered, so it is tried and logged only once.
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

namespace {

// FreeType reads the font through a descriptor opened by the regular-file
// rule, so that a FIFO or a device named as a font is refused at once
// instead of holding the main thread in the open.
unsigned long readFont(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  // A count of 0 is a seek: 0 for success.
  if (count == 0) return offset > stream->size ? 1 : 0;
  const int fd = static_cast<int>(stream->descriptor.value);
  if (fd < 0) return 0;
  // pread takes the offset with each call and leaves the descriptor's own position alone. An error
  // becomes 0 bytes, which FreeType takes as a failed read.
  const ssize_t n = pread(fd, buffer, count, static_cast<off_t>(offset));
  return n < 0 ? 0 : static_cast<unsigned long>(n);
}

void closeFont(FT_Stream stream) {
  const int fd = static_cast<int>(stream->descriptor.value);
  if (fd >= 0) ::close(fd);
  // The -1 makes a second close harmless, which matters when opening fails: FreeType may already
  // have closed the stream before face does so itself.
  stream->descriptor.value = -1;
}

}  // namespace

// Opens each path once and hands out the same face from then on. Failures are not stored, so a
// font that appears later can still be loaded.
FT_Face GlyphCache::face(const std::string& path) {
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
  // FreeType keeps the pointer to this record, so it needs a fixed address on the heap; until the
  // open succeeds the unique_ptr frees it.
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

bool GlyphCache::setPixelSize(FT_Face face, unsigned pixelSize) {
  // Skips FreeType's resizing when the shared face already has this size, the usual case while one
  // label is drawn.
  if (face->size && face->size->metrics.x_ppem == pixelSize && face->size->metrics.y_ppem == pixelSize) return true;
  return FT_Set_Pixel_Sizes(face, 0, pixelSize) == 0;
}

GlyphCache* GlyphCache::get(const std::string& path, unsigned pixelSize) {
  Caches& all = caches();
  const auto key = std::make_pair(path, pixelSize);
  auto it = all.bySize.find(key);
  if (it != all.bySize.end()) return it->second.get();
  // At the limit no older cache is thrown out, since callers may hold pointers to it; the new size
  // is refused with nullptr.
  if (all.bySize.size() >= kMaxCaches) return nullptr;
  FT_Face f = face(path);
  if (!f || !setPixelSize(f, pixelSize)) return nullptr;
  // The atlas starts clear: every glyph keeps a clear pixel around it.
  const std::vector<unsigned char> clear(size_t(kAtlasSide) * kAtlasSide * 4, 0);
  Texture2D* atlas = Texture2D::create();
  if (!atlas->initWithRGBA(clear.data(), kAtlasSide, kAtlasSide, PixelAlpha::Premultiplied)) return nullptr;
  auto* cache = new GlyphCache(f, pixelSize, atlas);
  all.bySize.emplace(key, std::unique_ptr<GlyphCache>(cache));
  return cache;
}

void GlyphCache::contextLost() {
  Caches& all = caches();
  // Destroys the caches and with them every glyph they handed out, so pointers from get and
  // coverage end here.
  all.bySize.clear();
  ++all.generation;
}

unsigned GlyphCache::generation() { return caches().generation; }

GlyphCache::GlyphCache(FT_Face face, unsigned pixelSize, Texture2D* atlas)
    : m_face(face), m_pixelSize(pixelSize), m_atlas(atlas) {
  m_atlas->retain();
  // Metrics come in 1/64 pixel and the shift drops the fraction: 845 gives 13. They belong to the
  // size that get has just set on the face.
  m_ascender = int(face->size->metrics.ascender >> 6);
  m_lineHeight = std::max(1, int(face->size->metrics.height >> 6));
}

GlyphCache::~GlyphCache() { m_atlas->release(); }

FT_UInt GlyphCache::charIndex(FT_ULong codepoint) {
  auto it = m_indices.find(codepoint);
  if (it != m_indices.end()) return it->second;
  const FT_UInt index = FT_Get_Char_Index(m_face, codepoint);
  keep(m_indices, codepoint, index);
  return index;
}

int GlyphCache::kerning(FT_UInt previous, FT_UInt index) {
  // Index 0 is the font's missing glyph, and also serves as no previous character at the start of
  // a line.
  if (!previous || !index || !FT_HAS_KERNING(m_face)) return 0;
  // The pair is ordered, previous in the upper half: 3 then 5 is a different key from 5 then 3.
  const uint64_t key = (uint64_t(previous) << 32) | index;
  auto it = m_kerning.find(key);
  if (it != m_kerning.end()) return it->second;
  int move = 0;
  FT_Vector kern;
  if (setPixelSize(m_face, m_pixelSize) && FT_Get_Kerning(m_face, previous, index, FT_KERNING_DEFAULT, &kern) == 0)
    move = int(kern.x >> 6);
  keep(m_kerning, key, move);
  return move;
}

bool GlyphCache::advance(FT_UInt index, int* advance) {
  auto it = m_advances.find(index);
  if (it == m_advances.end()) {
    // A load failure is kept as -1, so a broken glyph is not loaded again for every character of a
    // text.
    int value = -1;
    if (setPixelSize(m_face, m_pixelSize) && FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT) == 0)
      value = int(m_face->glyph->advance.x >> 6);
    keep(m_advances, index, value);
    if (value < 0) return false;
    *advance = value;
    return true;
  }
  if (it->second < 0) return false;
  *advance = it->second;
  return true;
}

const GlyphCoverage* GlyphCache::coverage(FT_UInt index, int stroke) {
  const uint64_t key = (uint64_t(index) << 32) | uint32_t(stroke);
  auto it = m_coverage.find(key);
  if (it != m_coverage.end()) return it->second;
  GlyphCoverage glyph;
  // Failures are not stored, neither here nor when the atlas is full, so such a glyph is rendered
  // again at each request.
  if (!renderGlyph(m_face, m_pixelSize, index, stroke, &glyph)) return nullptr;
  // An empty bitmap (a space) takes no room.
  if (glyph.width > 0 && glyph.rows > 0) {
    if (!place(glyph.width, glyph.rows, &glyph.atlasX, &glyph.atlasY)) return nullptr;
    upload(glyph);
  }
  // The map and the callers point into m_store, so its elements must keep their addresses as it
  // grows.
  m_store.push_back(std::move(glyph));
  GlyphCoverage* kept = &m_store.back();
  m_coverage.emplace(key, kept);
  return kept;
}

// Fills shelves from left to right, each as high as its tallest glyph. A 10x12 glyph takes 12x14:
// the first lands at (1, 1), a second of that size at (13, 1). A glyph too wide for the rest of a
// shelf opens the next one, and space is never given back.
bool GlyphCache::place(int width, int rows, int* x, int* y) {
  // One clear pixel on each side, so bilinear sampling at the edge of one
  // glyph never reads its neighbour.
  const int w = width + 2, h = rows + 2;
  if (w > kAtlasSide || h > kAtlasSide) return false;
  if (m_shelfX + w > kAtlasSide) {
    m_shelfY += m_shelfHeight;
    m_shelfX = 0;
    m_shelfHeight = 0;
  }
  if (m_shelfY + h > kAtlasSide) return false;
  *x = m_shelfX + 1;
  *y = m_shelfY + 1;
  m_shelfX += w;
  m_shelfHeight = std::max(m_shelfHeight, h);
  return true;
}

void GlyphCache::upload(const GlyphCoverage& glyph) {
  // White of the coverage, premultiplied: the vertex colour gives the colour.
  std::vector<unsigned char> rgba(glyph.alpha.size() * 4);
  // Coverage 128 becomes (128, 128, 128, 128), which is white at about half opacity in
  // premultiplied form.
  for (size_t i = 0; i < glyph.alpha.size(); ++i)
    for (int k = 0; k < 4; ++k) rgba[i * 4 + k] = glyph.alpha[i];
  GLStateCache::bindTexture2D(m_atlas->getName());
  glTexSubImage2D(GL_TEXTURE_2D, 0, glyph.atlasX, glyph.atlasY, glyph.width, glyph.rows, GL_RGBA, GL_UNSIGNED_BYTE,
                  rgba.data());
}

}  // namespace engine
