/*
 * Turns RGBA pixels into a GL texture and keeps a process-wide total of the bytes that such
 * textures take. The picture path ends in the raw-pixel path, which premultiplies a copy where
 * needed, takes a new GL name and uploads. The total is shared by all instances: an upload adds
 * the size and the destructor takes it off again, both worked out from the stored width and
 * height, so those two may change only together with the total. Binding and deletion go through
 * GLStateCache, while parameters and uploads act on whatever is bound at that moment.
 */
#include "engine/render/Texture2D.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Image.h"
#include "engine/render/RenderStats.h"

namespace engine {

namespace {
// A power of two has one bit set, so clearing its lowest bit leaves zero: 64 & 63 is 0, but 96 &
// 95 is 64. Zero and negatives are ruled out first.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }
size_t g_liveBytes = 0;  // textures live on the main thread only
// Four bytes a pixel, with no mipmaps counted. The cast comes first so that the product is worked
// out in size_t, not int.
size_t bytesOf(int width, int height) { return static_cast<size_t>(width) * height * 4; }
}  // namespace

size_t Texture2D::getLiveBytes() { return g_liveBytes; }

size_t Texture2D::getBytes() const { return m_name ? bytesOf(m_width, m_height) : 0; }

// The object has no GL name until one of the init methods gets one; until then it counts for 0
// bytes.
Texture2D* Texture2D::create() {
  auto* texture = new Texture2D();
  texture->autorelease();
  return texture;
}

Texture2D::~Texture2D() {
  if (m_name) {
    GLStateCache::deleteTexture(m_name);
    g_liveBytes -= bytesOf(m_width, m_height);
  }
}

bool Texture2D::initWithImage(const Image& image, PixelAlpha alpha) {
  if (image.getWidth() <= 0 || image.getHeight() <= 0) {
    log("Texture2D: empty picture");
    return false;
  }
  return initWithRGBA(image.getData().data(), image.getWidth(), image.getHeight(), alpha);
}

// Only a positive answer is remembered, so a call made before there is a context does not fix the
// fallback for later calls.
int Texture2D::getMaxTextureSize() {
  static int known = 0;
  if (known > 0) return known;
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  if (size > 0) known = size;
  return size > 0 ? size : 2048;
}

bool Texture2D::initWithRGBA(const unsigned char* rgba, int width, int height, PixelAlpha alpha) {
  if (!rgba || width <= 0 || height <= 0) {
    log("Texture2D: no pixels");
    return false;
  }
  std::vector<unsigned char> pixels(rgba, rgba + static_cast<size_t>(width) * height * 4);
  if (alpha == PixelAlpha::Straight) {
    for (size_t i = 0; i < pixels.size(); i += 4) {
      const unsigned a = pixels[i + 3];
      // Adding 127 rounds to the nearest value instead of down: colour 200 at alpha 128 gives
      // (25600 + 127) / 255 = 100, and alpha 255 leaves the colour as it was.
      for (size_t c = 0; c < 3; ++c) pixels[i + c] = static_cast<unsigned char>((pixels[i + c] * a + 127) / 255);
    }
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  if (!name) {
    log("Texture2D: glGenTextures failed (no GL context?)");
    return false;
  }
  // A second init replaces the texture. The old one goes only once a new name is in hand, and its
  // bytes are taken off before the members get the new size.
  if (m_name) {
    GLStateCache::deleteTexture(m_name);
    g_liveBytes -= bytesOf(m_width, m_height);
  }
  m_name = name;
  m_width = width;
  m_height = height;
  g_liveBytes += bytesOf(width, height);
  GLStateCache::bindTexture2D(m_name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // A new GL texture starts with a minifying filter that needs mipmaps, and only level 0 is
  // uploaded, so the filters must be set here for it to be sampled at all.
  m_params = TexParams();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(m_params.minFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(m_params.magFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(m_params.wrapS));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(m_params.wrapT));
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    log("Texture2D: upload failed (0x%x)", error);
    return false;
  }
  return true;
}

Size Texture2D::getContentSize() const {
  const float scale = RenderStats::contentScaleFactor();
  return Size(m_width / scale, m_height / scale);
}

bool Texture2D::setTexParameters(const TexParams& params) {
  if (!m_name) return false;
  const bool repeat = params.wrapS == GL_REPEAT || params.wrapT == GL_REPEAT ||
                      params.wrapS == GL_MIRRORED_REPEAT || params.wrapT == GL_MIRRORED_REPEAT;
  if (repeat && !(isPowerOfTwo(m_width) && isPowerOfTwo(m_height))) {
    log("Texture2D: repeat wrap needs a power-of-two size, not %dx%d", m_width, m_height);
    return false;
  }
  m_params = params;
  GLStateCache::bindTexture2D(m_name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(params.minFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(params.magFilter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(params.wrapS));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(params.wrapT));
  return true;
}

void Texture2D::setAntiAliasTexParameters() {
  // Starting from the current parameters keeps the wrap modes; only the two filters change.
  TexParams p = m_params;
  p.minFilter = p.magFilter = GL_LINEAR;
  setTexParameters(p);
}

void Texture2D::setAliasTexParameters() {
  TexParams p = m_params;
  p.minFilter = p.magFilter = GL_NEAREST;
  setTexParameters(p);
}

}  // namespace engine
