/*
 * Keeps reference-counted picture rectangles under string names and fills that map from JSON
 * sprite sheets. Loading checks the sheet, gets its picture from TextureCache, converts the
 * entries that fit inside the picture from pixels to points, and stores them through
 * addSpriteFrame, which takes a reference of its own. Lookups hand out the stored pointer without
 * a retain, so a caller that keeps it past a removal needs its own reference. The instance is made
 * on first use and lives until destroyInstance.
 */
#include "engine/scene/SpriteFrameCache.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Json.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace engine {

namespace {
SpriteFrameCache* g_frames = nullptr;
// Names made up by a script in a loop stay a bounded log.
constexpr size_t kMaxReportedMissing = 1000;
}  // namespace

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
  if (!texture) return nullptr;
  auto* frame = new SpriteFrame();
  texture->retain();
  frame->m_texture = texture;
  frame->m_rect = rect;
  frame->m_rotated = rotated;
  frame->m_originalSize = rect.size;
  // The pool's release comes later, so whoever stores the frame must retain it, as addSpriteFrame
  // does.
  frame->autorelease();
  return frame;
}

void SpriteFrame::setUntrimmed(const Size& originalSize, const Vec2& offset) {
  m_originalSize = originalSize;
  m_offset = offset;
}

SpriteFrame::~SpriteFrame() {
  if (m_texture) m_texture->release();
}

SpriteFrameCache* SpriteFrameCache::getInstance() {
  if (!g_frames) g_frames = new SpriteFrameCache();
  return g_frames;
}

void SpriteFrameCache::destroyInstance() {
  delete g_frames;
  g_frames = nullptr;
}

SpriteFrameCache::~SpriteFrameCache() { removeSpriteFrames(); }

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
  if (!frame) return;
  // Retained before the old frame is released: adding the same frame again under its name could
  // otherwise drop the last reference and store a dead pointer.
  frame->retain();
  auto it = m_frames.find(name);
  if (it != m_frames.end()) {
    it->second->release();
    it->second = frame;
  } else {
    m_frames.emplace(name, frame);
  }
}

int SpriteFrameCache::addSpriteFramesWithFile(const std::string& sheetPath, const std::string& texturePath,
                                              std::string* error) {
  std::string reason;
  // Every refusal of a whole sheet ends here. All of them come before the first frame is added, so
  // a refused sheet leaves the cache as it was. On success *error is not written.
  auto failed = [&](const std::string& why) {
    log("sprite sheet \"%s\": %s", sheetPath.c_str(), why.c_str());
    if (error) *error = why;
    return -1;
  };
  FileUtils* files = FileUtils::getInstance();
  // Both size tests come before the file is read, so an oversized sheet is never loaded.
  const long size = files->getFileSize(sheetPath);
  if (size < 0) return failed("not found");
  if (size > long(json::kMaxDocumentBytes)) return failed("too large");
  json::Value sheet;
  if (!json::parse(files->getStringFromFile(sheetPath), &sheet, &reason)) return failed(reason);
  const json::Value& frames = sheet["frames"];
  if (!frames.isObject() && !frames.isArray()) return failed("no \"frames\" object or array");

  std::string picture = texturePath;
  if (picture.empty()) {
    picture = sheet["meta"]["image"].string();
    if (picture.empty()) return failed("no picture named in \"meta\".\"image\"");
    // "ui/menu.json" naming "menu.png" gives "ui/menu.png"; without a slash in the sheet's path
    // the name stays as it is.
    const size_t slash = sheetPath.find_last_of('/');
    if (slash != std::string::npos) picture = sheetPath.substr(0, slash + 1) + picture;
  }
  Texture2D* texture = TextureCache::getInstance()->addImage(picture);
  if (!texture) return failed("no picture \"" + picture + "\"");
  // Sheets count in pixels; frames count in the texture's points.
  const float toPoints = texture->getPixelsWide() > 0
                             ? texture->getContentSize().width / float(texture->getPixelsWide())
                             : 1.f;

  int added = 0;
  auto add = [&](const std::string& name, const json::Value& entry) {
    const json::Value& f = entry["frame"];
    const double x = f["x"].number(-1), y = f["y"].number(-1), w = f["w"].number(-1), h = f["h"].number(-1);
    const bool rotated = entry["rotated"].boolean();
    // "frame" has the upright size; a rotated picture lies on its side.
    const double wideInSheet = rotated ? h : w, highInSheet = rotated ? w : h;
    // A rotated frame with w 40 and h 20 covers 20 pixels across and 40 down, so at x 100 it needs
    // a picture at least 120 wide.
    if (name.empty() || !(x >= 0 && y >= 0 && w > 0 && h > 0) || x + wideInSheet > texture->getPixelsWide() ||
        y + highInSheet > texture->getPixelsHigh()) {
      log("sprite sheet \"%s\": frame \"%s\" skipped: no rectangle inside the picture", sheetPath.c_str(),
          name.c_str());
      return;
    }
    // With a texture 1024 pixels wide and 512 points wide, toPoints is 0.5: x 200 and w 64 become
    // 100 and 32. The factor comes from the width and serves both axes.
    SpriteFrame* frame = SpriteFrame::createWithTexture(
        texture, Rect(float(x) * toPoints, float(y) * toPoints, float(w) * toPoints, float(h) * toPoints), rotated);
    // Trimmed: the kept rectangle must lie inside the source size, else the
    // frame is used as it is packed.
    const json::Value& kept = entry["spriteSourceSize"];
    const json::Value& source = entry["sourceSize"];
    const double kx = kept["x"].number(-1), ky = kept["y"].number(-1);
    const double sw = source["w"].number(-1), sh = source["h"].number(-1);
    // Absent numbers count as -1 and fail this test. The offset turns y from downward to upward:
    // in a source 100 high, a kept part at y 10 and 60 high has 100 - 10 - 60 = 30 below it.
    if (entry["trimmed"].boolean() && kx >= 0 && ky >= 0 && kx + w <= sw && ky + h <= sh && sw <= 16384 &&
        sh <= 16384)
      frame->setUntrimmed(Size(float(sw) * toPoints, float(sh) * toPoints),
                          Vec2(float(kx) * toPoints, float(sh - ky - h) * toPoints));
    // Two entries of one name both count towards the result, though the second replaces the first.
    addSpriteFrame(frame, name);
    ++added;
  };
  if (frames.isObject())
    for (const json::Member& member : frames.members()) add(member.name, member.value);
  else
    for (const json::Value& entry : frames.items()) add(entry["filename"].string(), entry);
  return added;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
  auto it = m_frames.find(name);
  return it == m_frames.end() ? nullptr : it->second;
}

SpriteFrame* SpriteFrameCache::needSpriteFrame(const std::string& name, const char* user) {
  SpriteFrame* frame = getSpriteFrameByName(name);
  // The size test comes first, so after 1000 recorded names no further one is stored or logged.
  // insert gives true only for a new name. removeSpriteFrames leaves this set alone.
  if (!frame && m_reportedMissing.size() < kMaxReportedMissing && m_reportedMissing.insert(name).second)
    log("%s: no sprite frame '%s' (is its sheet loaded?)", user, name.c_str());
  return frame;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
  auto it = m_frames.find(name);
  if (it == m_frames.end()) return;
  it->second->release();
  m_frames.erase(it);
}

void SpriteFrameCache::removeSpriteFrames() {
  for (auto& entry : m_frames) entry.second->release();
  m_frames.clear();
}

}  // namespace engine
