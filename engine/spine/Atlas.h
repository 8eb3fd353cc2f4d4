#pragma once
// The text atlas of a skeleton: pages (one picture each, loaded through the
// texture cache) and named regions on them. Both the old and the new field
// spellings are read; a region may be stored turned 90 degrees and may have
// its transparent border stripped.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Texture2D;

namespace spine {

struct AtlasPage {
  std::string name;  // the picture file, relative to the atlas file's folder
  int width = 0, height = 0;  // 0: taken from the picture
  bool linearFilter = false;
  bool premultipliedAlpha = false;
  Texture2D* texture = nullptr;  // retained while the atlas lives
};

struct AtlasRegion {
  std::string name;
  int page = 0;
  int x = 0, y = 0;  // in page pixels, origin top left
  int width = 0, height = 0;  // packed size of the upright image
  int offsetX = 0, offsetY = 0;  // stripped at left and bottom
  int originalWidth = 0, originalHeight = 0;
  bool rotated = false;  // stored turned 90 degrees counter-clockwise
  int index = -1;
  Texture2D* pageTexture = nullptr;  // the page's picture, once loaded
  // Texture corners of the stored rectangle, filled once the page size is known.
  float u = 0, v = 0, u2 = 0, v2 = 0;
};

class Atlas {
 public:
  // Reads the atlas text; null and *error when it is not an atlas. No pictures are loaded.
  static std::unique_ptr<Atlas> parse(std::string_view text, std::string* error);
  // Reads the file through the file utilities and loads every page picture
  // from the atlas file's folder; null (logged, naming the file) on failure.
  static std::unique_ptr<Atlas> createFromFile(const std::string& path);
  ~Atlas();
  Atlas(const Atlas&) = delete;
  Atlas& operator=(const Atlas&) = delete;

  const std::vector<AtlasPage>& pages() const { return m_pages; }
  const std::vector<AtlasRegion>& regions() const { return m_regions; }
  // First region of that name; null when none.
  const AtlasRegion* findRegion(std::string_view name) const;

  // Sets the page's picture (retained); a page with size 0 takes the picture's
  // size, and its regions' texture corners are worked out again.
  void setPageTexture(size_t page, Texture2D* texture);

 private:
  Atlas() = default;
  void updateUVs(size_t page);
  std::vector<AtlasPage> m_pages;
  std::vector<AtlasRegion> m_regions;
};

}  // namespace spine
}  // namespace engine
