#pragma once
// A decoded picture (PNG through libpng) as 8-bit RGBA rows, top row first.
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

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<unsigned char> m_rgba;
};

}  // namespace engine
