#pragma once
// A decoded picture (PNG through libpng) as 8-bit RGBA rows, top row first,
// and the writing of pixels as a PNG file.
// The system relies on initWithFile failing for a missing or undecodable file.
#include <string>
#include <vector>

namespace engine {

class Image {
 public:
  // Resolves `filename` through the file utilities and decodes it.
  bool initWithFile(const std::string& filename);
  bool initWithPngData(const unsigned char* data, size_t length);

  int getWidth() const { return m_width; }
  int getHeight() const { return m_height; }
  const std::vector<unsigned char>& getData() const { return m_rgba; }

  // Writes width x height RGBA pixels as a PNG through a temporary file
  // renamed into place, so no half picture is ever seen; rows from the top,
  // or from the bottom (GL's order) when bottomUp. withAlpha false leaves the
  // alpha out. False (logged) on any failure.
  static bool writePNG(const std::string& path, const unsigned char* rgba, int width, int height, bool withAlpha,
                       bool bottomUp = false);

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<unsigned char> m_rgba;
};

}  // namespace engine
