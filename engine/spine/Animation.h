#pragma once
// Animations: timelines of keys that set bone, slot, deform, event and
// draw-order properties of a skeleton instance at an animation time. Every
// curve is kept in absolute form (handles in seconds and in the value's own
// units), so files with normalised and with absolute curves evaluate alike.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace spine {

class Skeleton;
struct Attachment;
struct VertexAttachment;
enum class SequenceMode;

struct EventData {
  std::string name;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
  std::string audioPath;
  float volume = 1, balance = 0;
};

struct Event {
  const EventData* data = nullptr;
  float time = 0;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
  float volume = 1, balance = 0;
};

enum class CurveType : uint8_t { Linear, Stepped, Bezier };

class Timeline {
 public:
  virtual ~Timeline() = default;
  // Sets the timeline's properties to their values at `time` (animation
  // seconds); before the first key nothing is changed. Event timelines add
  // the events keyed in (lastTime, time] to *events.
  virtual void apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events) const = 0;
  float duration() const { return times.empty() ? 0 : times.back(); }
  // Index of the last key at or before time; -1 before the first.
  int keyAt(float time) const;
  std::vector<float> times;
};

// Keys of `valueCount` numbers, each with a curve to the next key.
class CurveTimeline : public Timeline {
 public:
  explicit CurveTimeline(int count) : valueCount(count) {}
  // The values at time into out (valueCount of them); false before the first key.
  bool valuesAt(float time, float* out) const;
  // Value j between key and key + 1 for values v0, v1 of the two keys.
  float interpolate(int key, int j, float time, float v0, float v1) const;
  // Makes room for one more key (linear) and returns its index.
  int addKey(float time);

  int valueCount;
  std::vector<float> values;  // valueCount per key
  std::vector<CurveType> curves;  // per key: the curve to the next key
  std::vector<float> bezier;  // per key, per value: cx1, cy1, cx2, cy2 (absolute)
};

class BoneTimeline : public CurveTimeline {
 public:
  enum class Property { Rotate, Translate, TranslateX, TranslateY, Scale, ScaleX, ScaleY, Shear, ShearX, ShearY };
  BoneTimeline(Property p, int boneIndex);
  void apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events) const override;
  Property property;
  int bone;
};

class ColorTimeline : public CurveTimeline {
 public:
  // Values per key: rgba 4, rgb 3, alpha 1, rgba2 7, rgb2 6 (light, then dark rgb).
  enum class Mode { RGBA, RGB, Alpha, RGBA2, RGB2 };
  ColorTimeline(Mode m, int slotIndex);
  void apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events) const override;
  Mode mode;
  int slot;
};

class AttachmentTimeline : public Timeline {
 public:
  explicit AttachmentTimeline(int slotIndex) : slot(slotIndex) {}
  void apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events) const override;
  int slot;
  std::vector<std::string> names;  // empty: no attachment
};

// Offsets added to the setup vertices of a mesh, path, clipping polygon or
// bounding box; the curve runs 0 to 1 between keys.
class DeformTimeline : public CurveTimeline {
 public:
  DeformTimeline(int slotIndex, const VertexAttachment* target)
      : CurveTimeline(1), slot(slotIndex), attachment(target) {}
  void apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events) const override;
  int slot;
  const VertexAttachment* attachment;
  std::vector<std::vector<float>> offsets;  // full length per key
};

// Constraint timelines set the values of one constraint of the skeleton
// (index in the list of its kind).
class IkConstraintTimeline : public CurveTimeline {
 public:
  explicit IkConstraintTimeline(int index) : CurveTimeline(2), constraint(index) {}
  void apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events) const override;
  int constraint;
  // Per key: values 0 and 1 are mix and softness; the switches hold until the next key.
  std::vector<signed char> bendDirections;
  std::vector<bool> compress, stretch;
};

// Mixes of rotation, x, y, scale x, scale y and shear y.
class TransformConstraintTimeline : public CurveTimeline {
 public:
  explicit TransformConstraintTimeline(int index) : CurveTimeline(6), constraint(index) {}
  void apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events) const override;
  int constraint;
};

class PathConstraintTimeline : public CurveTimeline {
 public:
  // Mix: rotation, x and y.
  enum class Property { Position, Spacing, Mix };
  PathConstraintTimeline(Property p, int index)
      : CurveTimeline(p == Property::Mix ? 3 : 1), property(p), constraint(index) {}
  void apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events) const override;
  Property property;
  int constraint;
};

class PhysicsConstraintTimeline : public CurveTimeline {
 public:
  enum class Property { Inertia, Strength, Damping, Mass, Wind, Gravity, Mix };
  // index -1: every physics constraint whose value of the property is global.
  PhysicsConstraintTimeline(Property p, int index) : CurveTimeline(1), property(p), constraint(index) {}
  void apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events) const override;
  Property property;
  int constraint;
};

// A key crossed restarts the simulation from rest (index -1: every one).
class PhysicsResetTimeline : public Timeline {
 public:
  explicit PhysicsResetTimeline(int index) : constraint(index) {}
  void apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events) const override;
  int constraint;
};

// The frame a sequence attachment shows: per key a playback mode, a first
// frame and the seconds per frame (0: the key's frame is held).
class SequenceTimeline : public Timeline {
 public:
  struct Key {
    SequenceMode mode;
    int index;
    float delay;
  };
  SequenceTimeline(int slotIndex, const Attachment* target) : slot(slotIndex), attachment(target) {}
  void apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events) const override;
  // The frame of a sequence of `count` frames at `time`, `key` being the last key at or before it.
  int frameAt(int key, float time, int count) const;
  int slot;
  const Attachment* attachment;
  std::vector<Key> keys;  // one per key time
};

class EventTimeline : public Timeline {
 public:
  void apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events) const override;
  std::vector<Event> events;  // one per key
};

class DrawOrderTimeline : public Timeline {
 public:
  void apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events) const override;
  std::vector<std::vector<int>> orders;  // slot indices in drawing order; empty: setup order
};

class Animation {
 public:
  std::string name;
  float duration = 0;
  std::vector<std::unique_ptr<Timeline>> timelines;

  // Applies every timeline at `time`; with loop the times wrap at the
  // duration and the events of a wrap come in order (end of one cycle, then
  // the start of the next). events may be null (events then are not collected).
  void apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<Event>* events) const;
};

}  // namespace spine
}  // namespace engine
