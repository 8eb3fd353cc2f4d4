/*
 * Decodes PNG data to RGBA through libpng's simplified API and encodes RGBA rows through its
 * classic, setjmp-based one. Loading from a file reads it whole and hands the bytes to the memory
 * decoder. Writing builds a table of row pointers into the caller's pixels, so flipping the
 * picture copies nothing.
 */
#include "engine/render/Image.h"

#include <png.h>

#include <cstdio>

#include "engine/base/Log.h"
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
  // Set before PNG_IMAGE_SIZE, which derives the buffer size from it: 4 bytes a pixel, so a 2x3
  // picture takes 24.
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  // The members change only once decoding has succeeded, so a failed load leaves the earlier
  // picture as it was.
  m_width = static_cast<int>(image.width);
  m_height = static_cast<int>(image.height);
  m_rgba = std::move(pixels);
  return true;
}

namespace {

struct PngFile {
  FILE* file = nullptr;
  ~PngFile() {
    if (file) std::fclose(file);
  }
};

// All state set before setjmp, so a libpng error cannot leave it indeterminate.
bool writeRows(FILE* file, int width, int height, bool withAlpha, const std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // A libpng error in any call below jumps back here with a nonzero result; the file stays open
  // for the caller to close.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (!withAlpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the 4th byte
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool Image::writePNG(const std::string& path, const unsigned char* rgba, int width, int height, bool withAlpha,
                     bool bottomUp) {
  if (!rgba || width <= 0 || height <= 0) {
    log("Image::writePNG: no pixels for %s", path.c_str());
    return false;
  }
  const size_t stride = static_cast<size_t>(width) * 4;
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  // With bottomUp, a height of 3 and a width of 2 (stride 8), output row 0 points at byte 16, the
  // last row in memory.
  for (int y = 0; y < height; ++y)
    rows[static_cast<size_t>(y)] =
        const_cast<png_bytep>(rgba) + stride * static_cast<size_t>(bottomUp ? height - 1 - y : y);

  const std::string temporary = path + ".part";
  bool ok;
  {
    PngFile out;
    out.file = std::fopen(temporary.c_str(), "wb");
    if (!out.file) {
      log("Image::writePNG: cannot open %s for writing", temporary.c_str());
      return false;
    }
    ok = writeRows(out.file, width, height, withAlpha, rows);
    // The call stands before `&& ok` so that flushing and closing happen even after a failed
    // write, and their own errors count as well.
    ok = std::fflush(out.file) == 0 && ok;
    ok = std::fclose(out.file) == 0 && ok;
    // Already closed above; null keeps the destructor from closing it twice.
    out.file = nullptr;
  }
  if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  log("Image::writePNG: writing %s failed", path.c_str());
  std::remove(temporary.c_str());
  return false;
}

}  // namespace engine
