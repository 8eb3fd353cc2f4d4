#pragma once
// Parsed skeleton data: bones, slots, skins with their attachments, event
// definitions and animations. Read once, never changed, shared by every
// instance of the skeleton; atlas regions it points to must outlive it.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/spine/Animation.h"

namespace engine {
namespace spine {

struct AtlasRegion;
struct AtlasPage;

enum class Inherit { Normal, OnlyTranslation, NoRotationOrReflection, NoScale, NoScaleOrReflection };
enum class BlendMode { Normal, Additive, Multiply, Screen };

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
};

struct BoneData {
  std::string name;
  int index = 0;
  int parent = -1;
  float length = 0;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
  Inherit inherit = Inherit::Normal;
  bool skinRequired = false;
};

struct SlotData {
  std::string name;
  int index = 0;
  int bone = 0;
  Color color;
  bool hasDark = false;
  Color dark{0, 0, 0, 1};
  std::string attachmentName;  // the setup placeholder; empty: none
  BlendMode blend = BlendMode::Normal;
};

enum class AttachmentType { Region, Mesh, BoundingBox, Point, Path, Clipping };

struct Attachment {
  explicit Attachment(AttachmentType t) : type(t) {}
  virtual ~Attachment() = default;
  AttachmentType type;
  std::string name;  // the attachment's own name (its region unless a path is given)
};

// Vertices in the unweighted (x, y pairs) or weighted encoding: per vertex a
// count, then count x (bone, x, y, weight); bones and weights split out.
struct VertexAttachment : Attachment {
  using Attachment::Attachment;
  int vertexCount = 0;
  std::vector<int> bones;  // empty: unweighted; else per vertex: count, bone indices...
  std::vector<float> vertices;  // unweighted: x, y; weighted: x, y, weight per influence
  bool weighted() const { return !bones.empty(); }
  // Values a deform key holds: 2 per vertex, or 2 per influence when weighted.
  size_t deformLength() const { return weighted() ? vertices.size() / 3 * 2 : vertices.size(); }
};

// Frame-by-frame images on one region or mesh: frame i shows the region
// named by the attachment's path followed by start + i, padded with zeros to
// `digits` digits.
struct Sequence {
  int count = 0;
  int start = 1, digits = 0, setupIndex = 0;
  std::vector<const AtlasRegion*> regions;  // one per frame; null without an atlas
  // The frame a slot with this sequence index shows (-1: the setup frame), kept in range.
  int frame(int sequenceIndex) const {
    const int f = sequenceIndex < 0 ? setupIndex : sequenceIndex;
    return f < 0 ? 0 : f >= count ? count - 1 : f;
  }
};

enum class SequenceMode { Hold, Once, Loop, Pingpong, OnceReverse, LoopReverse, PingpongReverse };

struct RegionAttachment : Attachment {
  RegionAttachment() : Attachment(AttachmentType::Region) {}
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
  Color color;
  const AtlasRegion* region = nullptr;
  // Corners BL, TL, TR, BR in the bone's space, and their texture points.
  float offset[8] = {};
  float uvs[8] = {};
  // With a sequence: the corners and texture points of every frame, 8 each.
  std::unique_ptr<Sequence> sequence;
  std::vector<float> sequenceOffsets, sequenceUVs;
};

struct MeshAttachment : VertexAttachment {
  MeshAttachment() : VertexAttachment(AttachmentType::Mesh) {}
  Color color;
  const AtlasRegion* region = nullptr;
  std::vector<float> regionUVs;  // as in the file: fractions of the image
  std::vector<float> uvs;  // into the page
  std::vector<unsigned short> triangles;
  int hullLength = 0;
  // A linked mesh shares its parent's geometry; deform keys of the parent
  // drive it when it inherits deform.
  const MeshAttachment* parentMesh = nullptr;
  bool inheritDeform = true;
  const MeshAttachment* deformSource() const { return parentMesh && inheritDeform ? parentMesh : this; }
  // With a sequence: the texture points of every frame, uvs.size() each.
  std::unique_ptr<Sequence> sequence;
  std::vector<float> sequenceUVs;
};

struct BoundingBoxAttachment : VertexAttachment {
  BoundingBoxAttachment() : VertexAttachment(AttachmentType::BoundingBox) {}
};

// A cubic spline: per point an in-handle, the point and an out-handle.
struct PathAttachment : VertexAttachment {
  PathAttachment() : VertexAttachment(AttachmentType::Path) {}
  bool closed = false, constantSpeed = true;
  std::vector<float> lengths;
};

// A polygon that clips what the following slots draw, up to and including `endSlot`.
struct ClippingAttachment : VertexAttachment {
  ClippingAttachment() : VertexAttachment(AttachmentType::Clipping) {}
  int endSlot = -1;  // -1: to the last slot
};

struct PointAttachment : Attachment {
  PointAttachment() : Attachment(AttachmentType::Point) {}
  float x = 0, y = 0, rotation = 0;
};

class Skin {
 public:
  explicit Skin(std::string name) : m_name(std::move(name)) {}
  const std::string& getName() const { return m_name; }
  void setAttachment(int slot, const std::string& name, Attachment* attachment) {
    m_attachments[{slot, name}] = attachment;
  }
  Attachment* getAttachment(int slot, const std::string& name) const {
    auto it = m_attachments.find({slot, name});
    return it == m_attachments.end() ? nullptr : it->second;
  }
  // Placeholder name of an attachment shown on a slot, or null when it is not this skin's.
  const std::string* findName(int slot, const Attachment* attachment) const {
    auto it = m_attachments.lower_bound({slot, std::string()});
    for (; it != m_attachments.end() && it->first.first == slot; ++it)
      if (it->second == attachment) return &it->first.second;
    return nullptr;
  }
  std::vector<int> bones;  // skin-required bones this skin activates

 private:
  std::string m_name;
  std::map<std::pair<int, std::string>, Attachment*> m_attachments;
};

class SkeletonData {
 public:
  std::string name;
  std::string version;
  float x = 0, y = 0, width = 0, height = 0;
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<std::unique_ptr<Skin>> skins;
  Skin* defaultSkin = nullptr;
  std::vector<EventData> events;
  std::vector<std::unique_ptr<Animation>> animations;
  std::vector<std::unique_ptr<Attachment>> attachments;  // owner of every skin's attachments
  // What the file holds that is read but not applied, each once ("ik constraint reach").
  std::vector<std::string> notApplied;

  int findBone(const std::string& name) const;
  int findSlot(const std::string& name) const;
  Skin* findSkin(const std::string& name) const;
  const EventData* findEvent(const std::string& name) const;
  Animation* findAnimation(const std::string& name) const;
};

}  // namespace spine
}  // namespace engine
