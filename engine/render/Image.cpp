/*
 * Finds and reads a picture file, then decodes its PNG bytes to RGBA through libpng's simplified
 * API.
 */
#include "engine/render/Image.h"

#include <png.h>

#include "engine/io/FileUtils.h"

namespace engine {

bool Image::initWithFile(const std::string& filename) {
  std::string path = FileUtils::getInstance()->fullPathForFilename(filename);
  std::string data;
  if (path.empty() || !FileUtils::getInstance()->getContents(path, true, &data)) return false;
  return initWithPngData(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

bool Image::initWithPngData(const unsigned char* data, size_t length) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, length)) return false;
  // Asks libpng to convert whatever the file holds to four bytes per pixel. It must be set before
  // PNG_IMAGE_SIZE, which depends on it.
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  // Members change after decoding has succeeded, so a failed load keeps the previous picture.
  m_width = static_cast<int>(image.width);
  m_height = static_cast<int>(image.height);
  m_rgba = std::move(pixels);
  return true;
}

}  // namespace engine
