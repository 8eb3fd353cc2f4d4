/*
 * Evaluates keyed curves and writes the results into a Skeleton. Animation::apply wraps the time
 * of a looping animation, reports events that fall around the wrap, then runs the timelines in
 * list order. A timeline finds its key with keyAt, reads or interpolates values and sets them
 * outright, combining bone values with the setup data, so nothing accumulates from one frame to
 * the next. Before its first key a timeline writes nothing, so whatever the caller left in the
 * skeleton stays. Later timelines see what earlier ones wrote, which matters where the shown
 * attachment decides whether keys apply.
 */
#include "engine/spine/Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/spine/Skeleton.h"

namespace engine {
namespace spine {

namespace {
// The cubic from p0 via p1, p2 to p3 at s.
float cubic(float p0, float p1, float p2, float p3, float s) {
  // Bernstein form: the four weights sum to 1, so s = 0 gives p0 and s = 1 gives p3 exactly.
  const float r = 1 - s;
  return r * r * r * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * p3;
}

// The attachment whose deform and sequence keys drive the one shown: a
// linked mesh follows its source's keys when it inherits them.
const Attachment* keyedAttachment(const Attachment* shown) {
  if (shown->type == AttachmentType::Mesh) return static_cast<const MeshAttachment*>(shown)->deformSource();
  return shown;
}
}  // namespace

// Binary search, so times must be ascending. With keys at 0, 0.5 and 1, a time of 0.5 gives index
// 1 and a time of 0.7 gives 1 as well; of several keys at one time the last wins.
int Timeline::keyAt(float time) const {
  // Keys are sorted: the last one at or before time.
  auto it = std::upper_bound(times.begin(), times.end(), time);
  return static_cast<int>(it - times.begin()) - 1;
}

// Grows all four arrays together, because the other methods index them by the same key number. The
// new values and handles are zero until the caller fills them in, and keys must be added in time
// order for keyAt to work.
int CurveTimeline::addKey(float time) {
  times.push_back(time);
  values.resize(values.size() + valueCount, 0.f);
  curves.push_back(CurveType::Linear);
  bezier.resize(bezier.size() + 4 * valueCount, 0.f);
  return static_cast<int>(times.size()) - 1;
}

// Needs a following key, since times[key + 1] is read unchecked; valuesAt and
// DeformTimeline::apply handle the last key themselves.
float CurveTimeline::interpolate(int key, int j, float time, float v0, float v1) const {
  const float t0 = times[key], t1 = times[key + 1];
  switch (curves[key]) {
    case CurveType::Stepped:
      return v0;
    case CurveType::Linear:
      // Two keys at the same time would divide by zero, so the later value is taken instead.
      return t1 > t0 ? v0 + (v1 - v0) * (time - t0) / (t1 - t0) : v1;
    case CurveType::Bezier:
      break;
  }
  // Four handle numbers per value: h[0] and h[2] are times, h[1] and h[3] are values. The curve
  // gives both time and value as functions of s, so s must first be solved from the time.
  const float* h = &bezier[(static_cast<size_t>(key) * valueCount + j) * 4];
  // x(s) is monotonic (the reader keeps the handles inside the segment).
  // Newton's method from the linear guess converges in a few steps; where
  // the slope vanishes or a step leaves [0, 1], bisection finishes the job.
  const float span = t1 - t0;
  if (span <= 0) return v1;
  // Relative to the segment, so long and short segments are solved equally well: 2 s between keys
  // allows an error of 0.000002 s.
  const float tolerance = span * 1e-6f;
  float s = (time - t0) / span;
  bool solved = false;
  for (int i = 0; i < 8; ++i) {
    const float error = cubic(t0, h[0], h[2], t1, s) - time;
    if (std::fabs(error) <= tolerance) {
      solved = true;
      break;
    }
    const float r = 1 - s;
    // The derivative of the time cubic with respect to s, which Newton's method divides by.
    const float slope = 3 * r * r * (h[0] - t0) + 6 * r * s * (h[2] - h[0]) + 3 * s * s * (t1 - h[2]);
    // On a nearly flat stretch the division would throw s far off, so the loop gives up and leaves
    // solved false.
    if (slope < span * 1e-3f) break;
    s -= error / slope;
    if (s < 0 || s > 1) break;
  }
  if (!solved) {
    // Time rises with s, so comparing the midpoint's time with the wanted one tells which half
    // holds the answer. After 24 halvings the interval is about 0.00000006 wide.
    float lo = 0, hi = 1;
    for (int i = 0; i < 24; ++i) {
      const float mid = 0.5f * (lo + hi);
      if (cubic(t0, h[0], h[2], t1, mid) < time)
        lo = mid;
      else
        hi = mid;
    }
    s = 0.5f * (lo + hi);
  }
  // The same s put into the value cubic gives the result.
  return cubic(v0, h[1], h[3], v1, s);
}

// out needs room for valueCount floats and is left untouched when false is returned.
bool CurveTimeline::valuesAt(float time, float* out) const {
  const int key = keyAt(time);
  if (key < 0) return false;
  const float* v = &values[static_cast<size_t>(key) * valueCount];
  // Past the last key its values hold and the curve is not consulted.
  if (key + 1 >= static_cast<int>(times.size())) {
    std::copy(v, v + valueCount, out);
    return true;
  }
  const float* next = v + valueCount;
  for (int j = 0; j < valueCount; ++j) out[j] = interpolate(key, j, time, v[j], next[j]);
  return true;
}

// The base class is built first and needs the number count at once: x and y pairs take two values
// per key, the other properties one. apply relies on this when it reads v[1].
BoneTimeline::BoneTimeline(Property p, int boneIndex)
    : CurveTimeline(p == Property::Translate || p == Property::Scale || p == Property::Shear ? 2 : 1),
      property(p),
      bone(boneIndex) {}

void BoneTimeline::apply(Skeleton& skeleton, float, float time, std::vector<Event>*) const {
  Bone& b = skeleton.bones()[bone];
  if (!b.active) return;
  float v[2];
  if (!valuesAt(time, v)) return;
  // Keys are relative to the setup pose: rotation, translation and shear are added, scale is
  // multiplied. A setup scaleX of 2 with a keyed 1.5 gives 3, whatever the bone held before.
  const BoneData& s = *b.data;
  switch (property) {
    case Property::Rotate: b.rotation = s.rotation + v[0]; break;
    case Property::Translate: b.x = s.x + v[0]; b.y = s.y + v[1]; break;
    case Property::TranslateX: b.x = s.x + v[0]; break;
    case Property::TranslateY: b.y = s.y + v[0]; break;
    case Property::Scale: b.scaleX = s.scaleX * v[0]; b.scaleY = s.scaleY * v[1]; break;
    case Property::ScaleX: b.scaleX = s.scaleX * v[0]; break;
    case Property::ScaleY: b.scaleY = s.scaleY * v[0]; break;
    case Property::Shear: b.shearX = s.shearX + v[0]; b.shearY = s.shearY + v[1]; break;
    case Property::ShearX: b.shearX = s.shearX + v[0]; break;
    case Property::ShearY: b.shearY = s.shearY + v[0]; break;
  }
}

ColorTimeline::ColorTimeline(Mode m, int slotIndex)
    : CurveTimeline(m == Mode::RGBA ? 4 : m == Mode::RGB ? 3 : m == Mode::Alpha ? 1 : m == Mode::RGBA2 ? 7 : 6),
      mode(m),
      slot(slotIndex) {}

void ColorTimeline::apply(Skeleton& skeleton, float, float time, std::vector<Event>*) const {
  // Seven is the largest count, for RGBA2; modes with fewer values leave the rest unset and must
  // not read them.
  float v[7];
  if (!valuesAt(time, v)) return;
  Slot& s = skeleton.slots()[slot];
  switch (mode) {
    case Mode::RGBA: s.color = Color{v[0], v[1], v[2], v[3]}; break;
    // Alpha is left as it is, so that a separate Alpha timeline can drive it.
    case Mode::RGB: s.color.r = v[0]; s.color.g = v[1]; s.color.b = v[2]; break;
    case Mode::Alpha: s.color.a = v[0]; break;
    case Mode::RGBA2:
      s.color = Color{v[0], v[1], v[2], v[3]};
      s.dark = Color{v[4], v[5], v[6], 1};
      break;
    case Mode::RGB2:
      s.color.r = v[0]; s.color.g = v[1]; s.color.b = v[2];
      s.dark = Color{v[3], v[4], v[5], 1};
      break;
  }
}

// Names switch at their key without blending. An empty name clears the slot; other names are
// looked up through the skeleton at each apply.
void AttachmentTimeline::apply(Skeleton& skeleton, float, float time, std::vector<Event>*) const {
  const int key = keyAt(time);
  if (key < 0) return;
  Slot& s = skeleton.slots()[slot];
  const std::string& name = names[key];
  s.setAttachment(name.empty() ? nullptr : skeleton.getAttachment(slot, name));
}

void DeformTimeline::apply(Skeleton& skeleton, float, float time, std::vector<Event>*) const {
  Slot& s = skeleton.slots()[slot];
  // Offsets fit only the vertices they were keyed for, so the slot must show that attachment or a
  // linked mesh that follows it. An attachment timeline has to run earlier in the list for its
  // change to count here in the same pass.
  if (!s.attachment || keyedAttachment(s.attachment) != attachment) return;
  const int key = keyAt(time);
  if (key < 0) return;
  const std::vector<float>& a = offsets[key];
  s.deform.resize(a.size());
  if (key + 1 >= static_cast<int>(times.size())) {
    std::copy(a.begin(), a.end(), s.deform.begin());
    return;
  }
  // Interpolating from 0 to 1 yields one blend fraction that serves the whole vertex list. An
  // offset going from 10 to 20 at a fraction of 0.25 becomes 12.5.
  const float p = interpolate(key, 0, time, 0.f, 1.f);
  const std::vector<float>& b = offsets[key + 1];
  // Each key's list must be at least as long as the one before it, since b is read at the indices
  // of a.
  for (size_t i = 0; i < a.size(); ++i) s.deform[i] = a[i] + (b[i] - a[i]) * p;
}

void IkConstraintTimeline::apply(Skeleton& skeleton, float, float time, std::vector<Event>*) const {
  float v[2];
  if (!valuesAt(time, v)) return;
  IkConstraint& c = skeleton.ikConstraints()[constraint];
  // Mix and softness were interpolated above, but bend direction, compress and stretch cannot be,
  // so they come straight from the current key. The key is valid here because valuesAt has
  // returned true.
  const int key = keyAt(time);
  c.mix = v[0];
  c.softness = v[1];
  c.bendDirection = bendDirections[key];
  c.compress = compress[key];
  c.stretch = stretch[key];
}

void TransformConstraintTimeline::apply(Skeleton& skeleton, float, float time, std::vector<Event>*) const {
  float v[6];
  if (!valuesAt(time, v)) return;
  TransformConstraint& c = skeleton.transformConstraints()[constraint];
  c.mixRotate = v[0], c.mixX = v[1], c.mixY = v[2], c.mixScaleX = v[3], c.mixScaleY = v[4], c.mixShearY = v[5];
}

void PathConstraintTimeline::apply(Skeleton& skeleton, float, float time, std::vector<Event>*) const {
  float v[3];
  if (!valuesAt(time, v)) return;
  PathConstraint& c = skeleton.pathConstraints()[constraint];
  switch (property) {
    case Property::Position: c.position = v[0]; break;
    case Property::Spacing: c.spacing = v[0]; break;
    case Property::Mix: c.mixRotate = v[0], c.mixX = v[1], c.mixY = v[2]; break;
  }
}

void PhysicsConstraintTimeline::apply(Skeleton& skeleton, float, float time, std::vector<Event>*) const {
  float v;
  if (!valuesAt(time, &v)) return;
  auto& all = skeleton.physicsConstraints();
  // With a negative index the loop starts at 0 and visits every constraint, changing only those
  // whose data marks this property as global. With an index it starts there, ignores the global
  // flags and stops after one.
  for (size_t i = constraint < 0 ? 0 : static_cast<size_t>(constraint); i < all.size(); ++i) {
    PhysicsConstraint& c = all[i];
    const PhysicsConstraintData& d = *c.data;
    const bool one = constraint >= 0;
    switch (property) {
      case Property::Inertia: if (one || d.inertiaGlobal) c.inertia = v; break;
      case Property::Strength: if (one || d.strengthGlobal) c.strength = v; break;
      case Property::Damping: if (one || d.dampingGlobal) c.damping = v; break;
      case Property::Mass: if (one || d.massGlobal) c.mass = v; break;
      case Property::Wind: if (one || d.windGlobal) c.wind = v; break;
      case Property::Gravity: if (one || d.gravityGlobal) c.gravity = v; break;
      case Property::Mix: if (one || d.mixGlobal) c.mix = v; break;
    }
    if (one) break;
  }
}

void PhysicsResetTimeline::apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>*) const {
  // Looping: a time before the last one means the animation wrapped in between.
  const bool wrapped = time < lastTime;
  // After a wrap from 0.9 to 0.1, keys at 0.95 and 0.05 both count as crossed and a key at 0.5
  // does not. Several crossed keys still cause a single reset.
  bool crossed = false;
  for (float t : times)
    if (wrapped ? t > lastTime || t <= time : t > lastTime && t <= time) crossed = true;
  if (!crossed) return;
  auto& all = skeleton.physicsConstraints();
  if (constraint < 0) {
    skeleton.resetPhysics();
  } else {
    all[constraint].reset();
  }
}

int SequenceTimeline::frameAt(int key, float time, int count) const {
  const Key& k = keys[key];
  if (count <= 0) return 0;
  // Written as a negated comparison so that a NaN delay is held too, and no division by zero
  // follows.
  if (k.mode == SequenceMode::Hold || !(k.delay > 0)) return std::clamp(k.index, 0, count - 1);
  // In 64 bits and bounded: a tiny delay over a long time stays a number.
  const double steps = std::floor((static_cast<double>(time) - times[key]) / k.delay + 0.0001);
  // With index 2, delay 0.1 and 0.35 s since the key, three whole steps have passed and f is 5.
  // The lower bound of 0 keeps a negative index from producing negative remainders below.
  const int64_t f = std::clamp<int64_t>(k.index + static_cast<int64_t>(std::clamp(steps, 0.0, 1e15)), 0,
                                        int64_t{1} << 50);
  const int64_t n = count;
  // Both end frames show once per round trip, so the period is 2n - 2: four frames run 0, 1, 2, 3,
  // 2, 1 and repeat. A single frame has period 0 and returns early to avoid a modulo by zero.
  auto pingpong = [n](int64_t i) -> int64_t {
    const int64_t m = 2 * n - 2;
    if (m == 0) return 0;
    i %= m;
    return i >= n ? m - i : i;
  };
  switch (k.mode) {
    case SequenceMode::Hold: break;
    case SequenceMode::Once: return static_cast<int>(std::min(f, n - 1));
    case SequenceMode::Loop: return static_cast<int>(f % n);
    case SequenceMode::Pingpong: return static_cast<int>(pingpong(f));
    case SequenceMode::OnceReverse: return static_cast<int>(std::max<int64_t>(n - 1 - f, 0));
    // The reverse modes mirror the forward frame: with four frames, f = 0 to 4 gives 3, 2, 1, 0,
    // 3.
    case SequenceMode::LoopReverse: return static_cast<int>(n - 1 - f % n);
    case SequenceMode::PingpongReverse: return static_cast<int>(n - 1 - pingpong(f));
  }
  return std::clamp(k.index, 0, count - 1);
}

void SequenceTimeline::apply(Skeleton& skeleton, float, float time, std::vector<Event>*) const {
  Slot& s = skeleton.slots()[slot];
  if (!s.attachment || keyedAttachment(s.attachment) != attachment) return;
  // The key match goes through the source mesh, but the frame count comes from the attachment
  // actually shown, which may have a sequence of its own.
  const Sequence* sequence = nullptr;
  if (s.attachment->type == AttachmentType::Region)
    sequence = static_cast<const RegionAttachment*>(s.attachment)->sequence.get();
  else if (s.attachment->type == AttachmentType::Mesh)
    sequence = static_cast<const MeshAttachment*>(s.attachment)->sequence.get();
  if (!sequence) return;
  const int key = keyAt(time);
  if (key < 0) return;
  s.sequenceIndex = frameAt(key, time, sequence->count);
}

// The interval is open at lastTime, so an event on the previous frame's time does not fire twice.
// A negative lastTime lets an event keyed at 0 fire on the first apply.
void EventTimeline::apply(Skeleton&, float lastTime, float time, std::vector<Event>* out) const {
  if (!out) return;
  for (size_t i = 0; i < times.size(); ++i)
    if (times[i] > lastTime && times[i] <= time) out->push_back(events[i]);
}

void DrawOrderTimeline::apply(Skeleton& skeleton, float, float time, std::vector<Event>*) const {
  const int key = keyAt(time);
  if (key < 0) return;
  std::vector<int>& order = skeleton.drawOrder();
  const std::vector<int>& keyed = orders[key];
  if (keyed.empty()) {
    // An empty key stands for setup order, in which each position holds its own slot index.
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  } else {
    order = keyed;
  }
}

// The caller passes unwrapped times when looping; the wrap is worked out here from both of them. A
// negative lastTime means nothing was applied yet and stays negative, so events at 0 are included.
void Animation::apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<Event>* events) const {
  if (loop && duration > 0) {
    const float wrapped = std::fmod(time, duration);
    const float lastWrapped = lastTime < 0 ? lastTime : std::fmod(lastTime, duration);
    // A wrap since the last apply: the rest of the old cycle, then the new one from its start.
    if (events && lastTime >= 0 && (time - lastTime >= duration || wrapped < lastWrapped)) {
      for (const auto& timeline : timelines)
        if (auto* e = dynamic_cast<const EventTimeline*>(timeline.get())) {
          // With a duration of 1, going from 0.9 to 1.2 collects events in (0.9, 1] and then from
          // the start through 0.2. When several cycles pass in one step, the whole cycles between
          // are not reported.
          e->apply(skeleton, lastWrapped, duration, events);
          e->apply(skeleton, -1.f, wrapped, events);
        }
      // The events are already collected, so the pass below must not add them again.
      events = nullptr;
    }
    time = wrapped;
    lastTime = lastWrapped;
  }
  for (const auto& timeline : timelines) timeline->apply(skeleton, lastTime, time, events);
}

}  // namespace spine
}  // namespace engine
