#pragma once
// Parsed skeleton data: bones, slots, skins with their attachments, event
// definitions and animations. Read once, never changed, shared by every
// instance of the skeleton; atlas regions it points to must outlive it.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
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

// Constraints adjust bone transforms after the local values are set, all
// kinds together in ascending `order`.
enum class ConstraintType { Ik, Transform, Path, Physics };

struct ConstraintData {
  explicit ConstraintData(ConstraintType t) : type(t) {}
  ConstraintType type;
  std::string name;
  int order = 0;
  bool skinRequired = false;  // active only while the current skin lists it
};

struct IkConstraintData : ConstraintData {
  IkConstraintData() : ConstraintData(ConstraintType::Ik) {}
  std::vector<int> bones;  // one bone, or a parent and its child
  int target = -1;
  float mix = 1, softness = 0;
  int bendDirection = 1;
  bool compress = false, stretch = false, uniform = false;
};

struct TransformConstraintData : ConstraintData {
  TransformConstraintData() : ConstraintData(ConstraintType::Transform) {}
  std::vector<int> bones;
  int target = -1;
  float mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;
  float offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0, offsetShearY = 0;
  bool local = false, relative = false;
};

struct PathConstraintData : ConstraintData {
  enum class PositionMode { Fixed, Percent };
  enum class SpacingMode { Length, Fixed, Percent, Proportional };
  enum class RotateMode { Tangent, Chain, ChainScale };
  PathConstraintData() : ConstraintData(ConstraintType::Path) {}
  std::vector<int> bones;
  int targetSlot = -1;  // the constraint acts while this slot shows a path
  PositionMode positionMode = PositionMode::Percent;
  SpacingMode spacingMode = SpacingMode::Length;
  RotateMode rotateMode = RotateMode::Tangent;
  float offsetRotation = 0, position = 0, spacing = 0;
  float mixRotate = 1, mixX = 1, mixY = 1;
};

struct PhysicsConstraintData : ConstraintData {
  PhysicsConstraintData() : ConstraintData(ConstraintType::Physics) {}
  int bone = -1;
  // How strongly each part of the bone is simulated (0: not at all).
  float x = 0, y = 0, rotate = 0, scaleX = 0, shearX = 0;
  float limit = 5000, step = 1.f / 60;
  float inertia = 1, strength = 100, damping = 1, mass = 1, wind = 0, gravity = 0, mix = 1;
  // Set: the value also follows keys written for every constraint at once.
  bool inertiaGlobal = false, strengthGlobal = false, dampingGlobal = false, massGlobal = false, windGlobal = false,
       gravityGlobal = false, mixGlobal = false;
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
  std::vector<const ConstraintData*> constraints;  // skin-required constraints it activates

  // Adds another skin's attachments (replacing those under the same slot and
  // name), bones and constraints.
  void addSkin(const Skin& other);

 private:
  std::string m_name;
  std::map<std::pair<int, std::string>, Attachment*> m_attachments;
};

// Readers fill the lists through the add functions, which keep the names
// looked up in constant time.
class SkeletonData {
 public:
  std::string name;
  std::string version;
  float x = 0, y = 0, width = 0, height = 0;
  float referenceScale = 100;  // the length wind and gravity are measured against
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<std::unique_ptr<Skin>> skins;
  Skin* defaultSkin = nullptr;
  std::vector<EventData> events;
  std::vector<std::unique_ptr<Animation>> animations;
  std::vector<std::unique_ptr<Attachment>> attachments;  // owner of every skin's attachments
  std::vector<IkConstraintData> ikConstraints;
  std::vector<TransformConstraintData> transformConstraints;
  std::vector<PathConstraintData> pathConstraints;
  std::vector<PhysicsConstraintData> physicsConstraints;
  // What the file holds that is read but not applied, each once ("ik constraint reach").
  std::vector<std::string> notApplied;

  // Each returns the new element's index. Skins and skeleton instances keep
  // pointers to constraints: a reader adds every constraint before the skins.
  int addBone(BoneData bone);
  int addSlot(SlotData slot);
  int addEvent(EventData event);
  Skin* addSkin(std::unique_ptr<Skin> skin);
  Animation* addAnimation(std::unique_ptr<Animation> animation);
  int addConstraint(IkConstraintData c) { return addConstraint(ikConstraints, std::move(c)); }
  int addConstraint(TransformConstraintData c) { return addConstraint(transformConstraints, std::move(c)); }
  int addConstraint(PathConstraintData c) { return addConstraint(pathConstraints, std::move(c)); }
  int addConstraint(PhysicsConstraintData c) { return addConstraint(physicsConstraints, std::move(c)); }

  int findBone(const std::string& name) const { return find(m_boneIndex, name); }
  int findSlot(const std::string& name) const { return find(m_slotIndex, name); }
  Skin* findSkin(const std::string& name) const;
  const EventData* findEvent(const std::string& name) const;
  Animation* findAnimation(const std::string& name) const;
  // Index in the list of that kind; -1 when none of the kind has the name.
  int findConstraint(ConstraintType type, const std::string& name) const {
    return find(m_constraintIndex[static_cast<int>(type)], name);
  }
  const ConstraintData* constraint(ConstraintType type, int index) const;

 private:
  using Index = std::unordered_map<std::string, int>;
  static int find(const Index& index, const std::string& name) {
    auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
  }
  template <class T>
  int addConstraint(std::vector<T>& list, T c) {
    const int index = static_cast<int>(list.size());
    m_constraintIndex[static_cast<int>(c.type)].emplace(c.name, index);
    list.push_back(std::move(c));
    return index;
  }
  Index m_boneIndex, m_slotIndex, m_skinIndex, m_eventIndex, m_animationIndex;
  Index m_constraintIndex[4];
};

}  // namespace spine
}  // namespace engine
