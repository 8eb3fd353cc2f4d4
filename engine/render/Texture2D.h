#pragma once
// A GL texture from a decoded picture or raw RGBA pixels, stored with
// premultiplied alpha; effects rely on its name, size and parameters.
#include <GLES2/gl2.h>

#include <cstddef>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Image;

struct TexParams {
  GLenum minFilter = GL_LINEAR;
  GLenum magFilter = GL_LINEAR;
  GLenum wrapS = GL_CLAMP_TO_EDGE;
  GLenum wrapT = GL_CLAMP_TO_EDGE;
};

// What the colours of pixels handed to a texture hold.
enum class PixelAlpha {
  Straight,       // colour and alpha apart: the texture premultiplies
  Premultiplied,  // colour already times alpha (e.g. a skeleton page marked so)
};

class Texture2D : public Ref {
 public:
  static Texture2D* create();
  ~Texture2D() override;

  // The GL limit on a texture's width and height (GL_MAX_TEXTURE_SIZE) of
  // the current context; 2048, the least GL ES 2.0 devices offer, before a
  // context gives one.
  static int getMaxTextureSize();
  // The bytes of pixels that live textures hold on the GPU, all together.
  static size_t getLiveBytes();

  // False (logged) for an empty picture or without a GL context.
  bool initWithImage(const Image& image, PixelAlpha alpha = PixelAlpha::Straight);
  // rgba: width * height pixels, top row first.
  bool initWithRGBA(const unsigned char* rgba, int width, int height, PixelAlpha alpha = PixelAlpha::Straight);

  GLuint getName() const { return m_name; }
  int getPixelsWide() const { return m_width; }
  int getPixelsHigh() const { return m_height; }
  // The memory this texture counts for in getLiveBytes.
  size_t getBytes() const;
  // In points (pixels divided by the content scale factor of the director).
  Size getContentSize() const;

  // Repeat wrap needs power-of-two sizes in ES 2.0: refused (logged) otherwise.
  bool setTexParameters(const TexParams& params);
  const TexParams& getTexParameters() const { return m_params; }
  void setAntiAliasTexParameters();
  void setAliasTexParameters();

 private:
  Texture2D() = default;

  GLuint m_name = 0;
  int m_width = 0;
  int m_height = 0;
  TexParams m_params;
};

}  // namespace engine
