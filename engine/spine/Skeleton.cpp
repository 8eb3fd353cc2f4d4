/*
 * Poses a skeleton: turns local bone values into world matrices, runs the constraints over them
 * and places attachment vertices with the result. The constructor builds one live object per data
 * entry and sorts the constraints into one run order. Each updateWorldTransform then computes the
 * bones, moves the held ones and applies the active constraints in that order. Bones are stored
 * parents first, and the single forward passes here depend on it. A change of skin decides anew
 * which bones and constraints are active. The shared mark list must be all zero between passes.
 */
#include "engine/spine/Skeleton.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace spine {

namespace {
constexpr float kDegRad = 3.14159265358979323846f / 180.f;
constexpr float kRadDeg = 180.f / 3.14159265358979323846f;
}  // namespace

// With weights, the bone list holds a count and then that many bone indices for each vertex, while
// the vertices hold x, y, weight per influence. Bones {2, 4, 7, 1, 3} mean that vertex 0 follows
// bones 4 and 7 and vertex 1 follows bone 3, whose triple starts at vertices[6] and whose deform
// pair starts at deform[4].
void computeWorldVertices(const Skeleton& skeleton, const Slot& slot, const VertexAttachment& attachment,
                          std::vector<float>* out) {
  const size_t count = static_cast<size_t>(attachment.vertexCount);
  out->resize(count * 2);
  const auto& bones = skeleton.bones();
  const std::vector<float>& deform = slot.deform;
  // Offsets are used only when their length fits this attachment exactly; otherwise the plain
  // vertices are used.
  const bool deformed = deform.size() == attachment.deformLength();
  if (!attachment.weighted()) {
    const Bone& bone = bones[slot.data->bone];
    for (size_t v = 0; v < count; ++v) {
      float x = attachment.vertices[2 * v], y = attachment.vertices[2 * v + 1];
      if (deformed) x += deform[2 * v], y += deform[2 * v + 1];
      bone.localToWorld(x, y, &(*out)[2 * v], &(*out)[2 * v + 1]);
    }
    return;
  }
  // Two cursors, because the bone list also holds the counts: b steps over count and indices,
  // influence steps over the triples only. Neither restarts per vertex.
  size_t b = 0, influence = 0;
  for (size_t v = 0; v < count; ++v) {
    const int n = attachment.bones[b++];
    float wx = 0, wy = 0;
    for (int k = 0; k < n; ++k, ++b, ++influence) {
      const Bone& inf = bones[attachment.bones[b]];
      float bx = attachment.vertices[3 * influence], by = attachment.vertices[3 * influence + 1];
      const float w = attachment.vertices[3 * influence + 2];
      if (deformed) bx += deform[2 * influence], by += deform[2 * influence + 1];
      // The weights are not normalised: a vertex whose weights add up to less than 1 is drawn
      // toward the world origin.
      wx += w * (inf.a * bx + inf.b * by + inf.worldX);
      wy += w * (inf.c * bx + inf.d * by + inf.worldY);
    }
    (*out)[2 * v] = wx;
    (*out)[2 * v + 1] = wy;
  }
}

void Bone::setToSetupPose() {
  x = data->x;
  y = data->y;
  rotation = data->rotation;
  scaleX = data->scaleX;
  scaleY = data->scaleY;
  shearX = data->shearX;
  shearY = data->shearY;
  inherit = data->inherit;
}

// (a, c) and (b, d) are the bone's x and y axes in world space. The two scales are lengths and
// never negative, so a mirrored bone shows only in the sign of a * d - b * c.
float Bone::worldRotationX() const { return std::atan2(c, a) * kRadDeg; }
float Bone::worldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::worldScaleY() const { return std::sqrt(b * b + d * d); }

// Bones, slots and constraints keep pointers into the data's lists, so the data must outlive the
// skeleton and its lists must not be resized.
Skeleton::Skeleton(const SkeletonData* data) : m_data(data) {
  m_bones.resize(data->bones.size());
  for (size_t i = 0; i < m_bones.size(); ++i) {
    m_bones[i].data = &data->bones[i];
    m_bones[i].parent = data->bones[i].parent;
  }
  m_slots.resize(data->slots.size());
  for (size_t i = 0; i < m_slots.size(); ++i) m_slots[i].data = &data->slots[i];
  m_marks.assign(m_bones.size(), 0);
  for (size_t i = 0; i < data->ikConstraints.size(); ++i) {
    m_ik.emplace_back();
    m_ik.back().data = &data->ikConstraints[i];
    m_order.emplace_back(ConstraintType::Ik, static_cast<int>(i));
  }
  for (size_t i = 0; i < data->transformConstraints.size(); ++i) {
    m_transform.emplace_back();
    m_transform.back().data = &data->transformConstraints[i];
    m_order.emplace_back(ConstraintType::Transform, static_cast<int>(i));
  }
  for (size_t i = 0; i < data->pathConstraints.size(); ++i) {
    m_path.emplace_back();
    m_path.back().data = &data->pathConstraints[i];
    m_order.emplace_back(ConstraintType::Path, static_cast<int>(i));
  }
  for (size_t i = 0; i < data->physicsConstraints.size(); ++i) {
    m_physics.emplace_back();
    m_physics.back().data = &data->physicsConstraints[i];
    m_order.emplace_back(ConstraintType::Physics, static_cast<int>(i));
  }
  // Stable, so constraints with equal order keep the sequence in which they were added: IK,
  // transform, path, physics, each by index.
  std::stable_sort(m_order.begin(), m_order.end(), [data](const auto& l, const auto& r) {
    return data->constraint(l.first, l.second)->order < data->constraint(r.first, r.second)->order;
  });
  // The order matters: setSlotsToSetupPose reads the attachments that updateSetupAttachments
  // stores, and the first world pass needs both the active flags and the posed values.
  updateActiveBones();
  updateSetupAttachments();
  setToSetupPose();
  updateWorldTransform();
}

void Skeleton::setToSetupPose() {
  setBonesToSetupPose();
  setSlotsToSetupPose();
  setConstraintsToSetupPose();
}

void Skeleton::setConstraintsToSetupPose() {
  for (IkConstraint& c : m_ik) c.setToSetupPose();
  for (TransformConstraint& c : m_transform) c.setToSetupPose();
  for (PathConstraint& c : m_path) c.setToSetupPose();
  for (PhysicsConstraint& c : m_physics) c.setToSetupPose();
}

// The position is in world space and replaces the bone's own on each update until it is released.
// An index out of range is refused.
bool Skeleton::holdBonePosition(int bone, float px, float py) {
  if (bone < 0 || bone >= static_cast<int>(m_bones.size())) return false;
  // Removing an earlier hold first keeps at most one entry per bone.
  releaseBonePosition(bone);
  m_held.push_back(HeldPosition{bone, px, py});
  // Parents first, so that a held child follows its held parent.
  std::sort(m_held.begin(), m_held.end(), [](const HeldPosition& l, const HeldPosition& r) { return l.bone < r.bone; });
  return true;
}

bool Skeleton::releaseBonePosition(int bone) {
  for (size_t i = 0; i < m_held.size(); ++i)
    if (m_held[i].bone == bone) {
      m_held.erase(m_held.begin() + static_cast<long>(i));
      return true;
    }
  return false;
}

void Skeleton::resetPhysics() {
  for (PhysicsConstraint& c : m_physics) c.reset();
}

// Makes the springs react as if the bones had moved by (dx, dy). With a limit of 1000 and a delta
// of 0.02, a move of 10 shifts the remembered points, while one of 30 exceeds 20 and resets the
// constraint. With a delta of 0 any real move resets.
void Skeleton::physicsTranslate(float dx, float dy, float delta) {
  const float distance = std::hypot(dx, dy);
  for (PhysicsConstraint& c : m_physics) {
    if (distance > c.data->limit * delta)
      c.reset();
    else
      c.translate(dx, dy);
  }
}

namespace {
// Values per constraint in the mixing list; the IK switches come last.
constexpr size_t kIkValues = 5, kIkNumbers = 2, kTransformValues = 6, kPathValues = 5, kPhysicsValues = 7;
}  // namespace

// The order of kinds and of values within a kind must match setConstraintValues, and the counts
// must match the constants above.
void Skeleton::getConstraintValues(std::vector<float>* out) const {
  out->clear();
  for (const IkConstraint& c : m_ik)
    out->insert(out->end(), {c.mix, c.softness, static_cast<float>(c.bendDirection), c.compress ? 1.f : 0.f,
                             c.stretch ? 1.f : 0.f});
  for (const TransformConstraint& c : m_transform)
    out->insert(out->end(), {c.mixRotate, c.mixX, c.mixY, c.mixScaleX, c.mixScaleY, c.mixShearY});
  for (const PathConstraint& c : m_path) out->insert(out->end(), {c.position, c.spacing, c.mixRotate, c.mixX, c.mixY});
  for (const PhysicsConstraint& c : m_physics)
    out->insert(out->end(), {c.inertia, c.strength, c.damping, c.mass, c.wind, c.gravity, c.mix});
}

void Skeleton::setConstraintValues(const std::vector<float>& v) {
  // A list of another length, such as one from a different skeleton, is ignored whole, so the
  // reads below stay in range.
  if (v.size() != m_ik.size() * kIkValues + m_transform.size() * kTransformValues + m_path.size() * kPathValues +
                      m_physics.size() * kPhysicsValues)
    return;
  const float* p = v.data();
  for (IkConstraint& c : m_ik) {
    // Switches travel as floats: any negative bend value becomes -1 and all others 1, so the
    // direction is never 0.
    c.mix = p[0], c.softness = p[1], c.bendDirection = p[2] < 0 ? -1 : 1, c.compress = p[3] != 0, c.stretch = p[4] != 0;
    p += kIkValues;
  }
  for (TransformConstraint& c : m_transform) {
    c.mixRotate = p[0], c.mixX = p[1], c.mixY = p[2], c.mixScaleX = p[3], c.mixScaleY = p[4], c.mixShearY = p[5];
    p += kTransformValues;
  }
  for (PathConstraint& c : m_path) {
    c.position = p[0], c.spacing = p[1], c.mixRotate = p[2], c.mixX = p[3], c.mixY = p[4];
    p += kPathValues;
  }
  for (PhysicsConstraint& c : m_physics) {
    c.inertia = p[0], c.strength = p[1], c.damping = p[2], c.mass = p[3], c.wind = p[4], c.gravity = p[5], c.mix = p[6];
    p += kPhysicsValues;
  }
}

// m is the share of the current values: 0 gives from, 1 keeps the current pose. From 10 to a
// current 20, an m of 0.25 gives 12.5.
void Skeleton::mixConstraintValuesFrom(const std::vector<float>& from, float m) {
  std::vector<float>& current = m_values;
  getConstraintValues(&current);
  if (from.size() != current.size()) return;
  size_t i = 0;
  // Only mix and softness are blended. Bend direction, compress and stretch keep their current
  // values, since a state halfway between them has no meaning.
  for (size_t c = 0; c < m_ik.size(); ++c, i += kIkValues)
    for (size_t k = 0; k < kIkNumbers; ++k) current[i + k] = from[i + k] + (current[i + k] - from[i + k]) * m;
  // i already stands behind the IK block, and everything after it is plain numbers.
  for (; i < current.size(); ++i) current[i] = from[i] + (current[i] - from[i]) * m;
  setConstraintValues(current);
}

void Skeleton::setBonesToSetupPose() {
  for (Bone& bone : m_bones) bone.setToSetupPose();
}

// Also restores the draw order to slot order and drops deform offsets. It relies on
// m_setupAttachments having one entry per slot.
void Skeleton::setSlotsToSetupPose() {
  m_drawOrder.resize(m_slots.size());
  for (size_t i = 0; i < m_slots.size(); ++i) {
    Slot& slot = m_slots[i];
    m_drawOrder[i] = static_cast<int>(i);
    slot.color = slot.data->color;
    slot.dark = slot.data->dark;
    slot.setAttachment(m_setupAttachments[i]);
    slot.sequenceIndex = -1;
    slot.deform.clear();
  }
}

// Gives the 2x2 matrix that a bone's own axes are multiplied by. Position does not go through it:
// updateBoneWorld and updateAppliedTransform use the parent's full matrix for that. Both call this
// function, so that one undoes the other under every inherit mode.
void Skeleton::inheritedMatrix(const Bone& bone, float* pa, float* pb, float* pc, float* pd) const {
  if (bone.parent < 0) {
    // The skeleton itself is the root's parent: diag(scaleX, scaleY) at (x, y).
    *pa = scaleX, *pb = 0, *pc = 0, *pd = scaleY;
    return;
  }
  const Bone& p = m_bones[bone.parent];
  switch (bone.inherit) {
    case Inherit::Normal:
      *pa = p.a, *pb = p.b, *pc = p.c, *pd = p.d;
      return;
    case Inherit::OnlyTranslation:
      *pa = scaleX, *pb = 0, *pc = 0, *pd = scaleY;
      return;
    // For a parent with a = 0, b = -2, c = 3, d = 0 the x scale is 3 and the determinant 6, so the
    // result is diag(3, 2): the quarter turn is gone. A parent with a collapsed x axis gives zeros
    // instead of a division by zero.
    case Inherit::NoRotationOrReflection: {
      // Keeps the parent's scale along its axes, drops its turn and flip.
      const float s1 = std::sqrt(p.a * p.a + p.c * p.c);
      *pa = s1, *pb = 0, *pc = 0;
      *pd = s1 > 0 ? std::fabs(p.a * p.d - p.b * p.c) / s1 : 0.f;
      return;
    }
    case Inherit::NoScale:
    case Inherit::NoScaleOrReflection: {
      // Keeps the parent's turn at unit scale; a reflected parent still
      // flips the child unless reflection is off too.
      const float theta = std::atan2(p.c, p.a);
      const float cs = std::cos(theta), sn = std::sin(theta);
      // A negative determinant means that the parent mirrors. For diag(-2, 1) the turn is 180
      // degrees; NoScale flips the y axis back and gives diag(-1, 1), still mirrored, while
      // NoScaleOrReflection gives diag(-1, -1), a pure turn.
      const float flip = bone.inherit == Inherit::NoScale && p.a * p.d - p.b * p.c < 0 ? -1.f : 1.f;
      *pa = cs, *pb = -sn * flip, *pc = sn, *pd = cs * flip;
      return;
    }
  }
}

// Builds the world matrix from the applied values (ax, arotation and so on), not from the posed
// ones. The parent's world matrix must already be up to date.
void Skeleton::updateBoneWorld(Bone& bone) const {
  const float r = bone.arotation * kDegRad;
  const float cx = std::cos(r + bone.ashearX * kDegRad), sx = std::sin(r + bone.ashearX * kDegRad);
  // Without shear both axes turn by the same angle.
  const bool sheared = bone.ashearX != bone.ashearY;
  // Equal shears that are not zero take this shortcut too: with rotation 30 and both shears 10,
  // each axis turns by 40.
  const float cy = sheared ? std::cos(r + bone.ashearY * kDegRad) : cx;
  const float sy = sheared ? std::sin(r + bone.ashearY * kDegRad) : sx;
  const float la = cx * bone.ascaleX, lc = sx * bone.ascaleX;
  // The y axis at 90 degrees plus its shear: cos(t + 90) = -sin t, sin(t + 90) = cos t.
  const float lb = -sy * bone.ascaleY, ld = cy * bone.ascaleY;
  if (bone.parent < 0) {
    bone.worldX = scaleX * bone.ax + x;
    bone.worldY = scaleY * bone.ay + y;
  } else {
    const Bone& p = m_bones[bone.parent];
    bone.worldX = p.a * bone.ax + p.b * bone.ay + p.worldX;
    bone.worldY = p.c * bone.ax + p.d * bone.ay + p.worldY;
  }
  float pa, pb, pc, pd;
  inheritedMatrix(bone, &pa, &pb, &pc, &pd);
  bone.a = pa * la + pb * lc;
  bone.b = pa * lb + pb * ld;
  bone.c = pc * la + pd * lc;
  bone.d = pc * lb + pd * ld;
}

// The reverse of updateBoneWorld: derives the applied values from a world matrix that was changed
// directly. Without it, a later updateBoneWorld on this bone, as when its parent moves, would
// bring back the values from before the change.
void Skeleton::updateAppliedTransform(Bone& bone) const {
  // Position through the full parent matrix, the rest through the inherited one.
  float fa = scaleX, fb = 0, fc = 0, fd = scaleY, pwx = x, pwy = y;
  if (bone.parent >= 0) {
    const Bone& p = m_bones[bone.parent];
    fa = p.a, fb = p.b, fc = p.c, fd = p.d, pwx = p.worldX, pwy = p.worldY;
  }
  const float fdet = fa * fd - fb * fc;
  // A parent squashed flat cannot be inverted, so ax and ay then keep their last values. The
  // inherited matrix below gets the same treatment for rotation, scale and shear.
  if (std::fabs(fdet) > 1e-12f) {
    const float dx = bone.worldX - pwx, dy = bone.worldY - pwy;
    bone.ax = (fd * dx - fb * dy) / fdet;
    bone.ay = (fa * dy - fc * dx) / fdet;
  }
  float pa, pb, pc, pd;
  inheritedMatrix(bone, &pa, &pb, &pc, &pd);
  const float det = pa * pd - pb * pc;
  if (std::fabs(det) <= 1e-12f) return;
  const float ia = pd / det, ib = -pb / det, ic = -pc / det, id = pa / det;
  // The inverse times the world axes gives the bone's axes in its parent's space, where they are
  // split into rotation, scale and shear.
  const float la = ia * bone.a + ib * bone.c, lb = ia * bone.b + ib * bone.d;
  const float lc = ic * bone.a + id * bone.c, ld = ic * bone.b + id * bone.d;
  const float dl = la * ld - lb * lc;
  // Many value sets give the same matrix, so a form is fixed: x shear is 0, x scale is not
  // negative, and a mirror goes into the y scale. A bone scaled (-1, 1) comes back as rotation 180
  // with scale (1, -1).
  const float sg = dl < 0 ? -1.f : 1.f;
  bone.ashearX = 0;
  bone.ascaleX = std::sqrt(la * la + lc * lc);
  if (bone.ascaleX > 0.0001f) {
    bone.ascaleY = sg * std::sqrt(lb * lb + ld * ld);
    bone.ashearY = std::atan2(-(la * lb + lc * ld) * sg, dl * sg) * kRadDeg;
    bone.arotation = std::atan2(lc, la) * kRadDeg;
  } else {
    bone.ascaleX = 0;
    bone.ascaleY = std::sqrt(lb * lb + ld * ld);
    bone.ashearY = 0;
    bone.arotation = 90 - std::atan2(ld, lb) * kRadDeg;
  }
}

// Recomputes what hangs below the changed bones but not those bones themselves, whose world
// matrices the caller has just set. The indices must be valid, and the marks must be zero on
// entry.
void Skeleton::updateDescendants(const int* changed, size_t count) {
  if (count == 0) return;
  int first = static_cast<int>(m_bones.size());
  for (size_t i = 0; i < count; ++i) {
    m_marks[changed[i]] = 1;
    first = std::min(first, changed[i]);
  }
  // Parents come before children: one pass from the first changed bone.
  const int n = static_cast<int>(m_bones.size());
  for (int i = first + 1; i < n; ++i) {
    Bone& bone = m_bones[i];
    // Marks spread downward: a recomputed bone is marked, so its children are recomputed in turn.
    // Changed bones are skipped even under a changed parent, as recomputing them would undo what
    // the caller wrote.
    if (m_marks[i] || bone.parent < 0 || !m_marks[bone.parent] || !bone.active) continue;
    updateBoneWorld(bone);
    m_marks[i] = 2;
  }
  // Marks below the first changed bone were never set, so clearing from there restores the
  // all-zero state.
  for (int i = first; i < n; ++i) m_marks[i] = 0;
}

// Handles neighbouring physics entries of the run order together. All of them step first, each
// reading the pose as it was before any of them moved a bone; only then are the offsets applied.
void Skeleton::updatePhysicsRun(size_t first, size_t end) {
  m_run.clear();
  for (size_t k = first; k < end; ++k) {
    PhysicsConstraint& c = m_physics[m_order[k].second];
    if (!c.active) continue;
    c.step(*this);
    m_run.push_back(&c);
  }
  if (m_run.empty()) return;
  // One pass in hierarchy order applies each part after its parents moved
  // and brings every descendant along.
  std::stable_sort(m_run.begin(), m_run.end(),
                   [](const PhysicsConstraint* l, const PhysicsConstraint* r) { return l->data->bone < r->data->bone; });
  const int start = m_run.front()->data->bone, n = static_cast<int>(m_bones.size());
  size_t next = 0;
  for (int i = start; i < n; ++i) {
    Bone& bone = m_bones[i];
    // This must come before the apply calls: a bone with a moved parent is first rebuilt from it,
    // and its own offsets go on top. In the other order the rebuild would wipe them out.
    if (bone.active && bone.parent >= 0 && m_marks[bone.parent]) {
      updateBoneWorld(bone);
      m_marks[i] = 1;
    }
    // Several constraints may sit on one bone. The stable sort keeps them in run order, and next
    // moves past all of them before the pass goes on.
    for (; next < m_run.size() && m_run[next]->data->bone == i; ++next) {
      m_run[next]->apply(*this);
      m_marks[i] = 1;
    }
  }
  for (int i = start; i < n; ++i) m_marks[i] = 0;
}

// Starts each time from the posed values, so constraint results do not build up from one call to
// the next. Inactive bones are skipped and keep their last matrices.
void Skeleton::updateWorldTransform() {
  for (Bone& bone : m_bones) {
    if (!bone.active) continue;
    bone.ax = bone.x, bone.ay = bone.y, bone.arotation = bone.rotation, bone.ascaleX = bone.scaleX;
    bone.ascaleY = bone.scaleY, bone.ashearX = bone.shearX, bone.ashearY = bone.shearY;
    updateBoneWorld(bone);
  }
  // Holds come before the constraints, which therefore see the held positions and may still move
  // those bones.
  for (const HeldPosition& held : m_held) {
    Bone& bone = m_bones[held.bone];
    if (!bone.active) continue;
    bone.worldX = held.x;
    bone.worldY = held.y;
    // The applied values must follow the new position before the descendants are rebuilt, so that
    // later rebuilds of this bone keep it in place.
    updateAppliedTransform(bone);
    updateDescendants(&held.bone, 1);
  }
  for (size_t i = 0; i < m_order.size(); ++i) {
    const auto& entry = m_order[i];
    switch (entry.first) {
      case ConstraintType::Ik:
        if (m_ik[entry.second].active) m_ik[entry.second].update(*this);
        break;
      case ConstraintType::Transform:
        if (m_transform[entry.second].active) m_transform[entry.second].update(*this);
        break;
      case ConstraintType::Path:
        if (m_path[entry.second].active) m_path[entry.second].update(*this);
        break;
      case ConstraintType::Physics: {
        size_t end = i;
        while (end < m_order.size() && m_order[end].first == ConstraintType::Physics) ++end;
        updatePhysicsRun(i, end);
        // Continues after the whole physics run: with entries 3 to 5 in it, end is 6, i becomes 5
        // and the loop steps on to 6.
        i = end - 1;
        break;
      }
    }
  }
}

void Skeleton::computeWorldVertices(const Slot& slot, const VertexAttachment& a, std::vector<float>* out) const {
  const size_t count = static_cast<size_t>(a.vertexCount);
  out->resize(count * 2);
  const std::vector<float>& deform = slot.deform;
  const bool deformed = deform.size() == a.deformLength();
  if (!a.weighted()) {
    const Bone& bone = m_bones[slot.data->bone];
    // Stops early when the list holds fewer coordinates than the vertex count promises. The
    // remaining output keeps what resize left there, so it is zero only where the output has just
    // grown.
    for (size_t v = 0; v < count && 2 * v + 1 < a.vertices.size(); ++v) {
      float x = a.vertices[2 * v], y = a.vertices[2 * v + 1];
      if (deformed) x += deform[2 * v], y += deform[2 * v + 1];
      bone.localToWorld(x, y, &(*out)[2 * v], &(*out)[2 * v + 1]);
    }
    return;
  }
  size_t b = 0, influence = 0;
  for (size_t v = 0; v < count; ++v) {
    const int n = a.bones[b++];
    float wx = 0, wy = 0;
    for (int k = 0; k < n; ++k, ++b, ++influence) {
      const Bone& inf = m_bones[a.bones[b]];
      float bx = a.vertices[3 * influence], by = a.vertices[3 * influence + 1];
      const float w = a.vertices[3 * influence + 2];
      if (deformed) bx += deform[2 * influence], by += deform[2 * influence + 1];
      wx += w * (inf.a * bx + inf.b * by + inf.worldX);
      wy += w * (inf.c * bx + inf.d * by + inf.worldY);
    }
    (*out)[2 * v] = wx;
    (*out)[2 * v + 1] = wy;
  }
}

// The current skin comes first and the default skin fills its gaps. Returns null when neither has
// the name.
Attachment* Skeleton::getAttachment(int slot, const std::string& name) const {
  if (m_skin)
    if (Attachment* a = m_skin->getAttachment(slot, name)) return a;
  return m_data->defaultSkin ? m_data->defaultSkin->getAttachment(slot, name) : nullptr;
}

// An empty attachment name clears the slot and counts as success. An unknown slot or attachment
// returns false and leaves everything as it was.
bool Skeleton::setAttachment(const std::string& slotName, const std::string& attachmentName) {
  const int slot = findSlot(slotName);
  if (slot < 0) return false;
  if (attachmentName.empty()) {
    m_slots[slot].setAttachment(nullptr);
    return true;
  }
  Attachment* a = getAttachment(slot, attachmentName);
  if (!a) return false;
  m_slots[slot].setAttachment(a);
  return true;
}

// An unknown name keeps the current skin. Passing a null pointer to the other overload is how a
// skin is taken off.
bool Skeleton::setSkin(const std::string& name) {
  const Skin* skin = m_data->findSkin(name);
  if (!skin) return false;
  setSkin(skin);
  return true;
}

// Coming from another skin, only attachments that belong to the old skin are exchanged, each for
// the one of the same name in the new skin, else in the default skin, else for nothing. Coming
// from no skin, slots take the new skin's version of their setup attachment where it has one and
// otherwise keep what they show.
void Skeleton::setSkin(const Skin* skin) {
  if (skin == m_skin) return;
  for (size_t i = 0; i < m_slots.size(); ++i) {
    Slot& slot = m_slots[i];
    const int index = static_cast<int>(i);
    if (m_skin) {
      if (!slot.attachment) continue;
      const std::string* placeholder = m_skin->findName(index, slot.attachment);
      if (!placeholder) continue;
      Attachment* replacement = skin ? skin->getAttachment(index, *placeholder) : nullptr;
      if (!replacement && m_data->defaultSkin) replacement = m_data->defaultSkin->getAttachment(index, *placeholder);
      slot.setAttachment(replacement);
    } else if (skin && !slot.data->attachmentName.empty()) {
      if (Attachment* a = skin->getAttachment(index, slot.data->attachmentName)) slot.setAttachment(a);
    }
  }
  // Assigned only after the loop, which still searches the old skin, and before the calls below,
  // which read the new one.
  m_skin = skin;
  updateActiveBones();
  updateSetupAttachments();
  resetPhysics();
}

void Skeleton::updateSetupAttachments() {
  m_setupAttachments.assign(m_slots.size(), nullptr);
  for (size_t i = 0; i < m_slots.size(); ++i) {
    const std::string& name = m_slots[i].data->attachmentName;
    if (!name.empty()) m_setupAttachments[i] = getAttachment(static_cast<int>(i), name);
  }
}

// A bone that needs a skin is on only while the current skin lists it. The skin must list the
// ancestors that need one as well, or the pass below switches the bone off again.
void Skeleton::updateActiveBones() {
  for (Bone& bone : m_bones) bone.active = !bone.data->skinRequired;
  if (m_skin)
    for (int b : m_skin->bones)
      if (b >= 0 && b < static_cast<int>(m_bones.size())) m_bones[b].active = true;
  // A bone under an inactive parent is inactive too (parents come first).
  for (Bone& bone : m_bones)
    if (bone.parent >= 0 && !m_bones[bone.parent].active) bone.active = false;
  // Comes last because the constraints read the finished bone flags.
  updateActiveConstraints();
}

void Skeleton::updateActiveConstraints() {
  // Compares addresses, so a skin must refer to the very entries in the skeleton data; an equal
  // copy would not be found.
  auto listed = [this](const ConstraintData& c) {
    return !c.skinRequired ||
           (m_skin && std::find(m_skin->constraints.begin(), m_skin->constraints.end(), &c) != m_skin->constraints.end());
  };
  // One inactive bone switches off the whole constraint, since the matrices of inactive bones are
  // not kept up to date. The target bone is held to the same rule below, and for a path that is
  // the bone of the target slot.
  auto allActive = [this](const std::vector<int>& bones) {
    for (int b : bones)
      if (!m_bones[b].active) return false;
    return true;
  };
  for (IkConstraint& c : m_ik)
    c.active = listed(*c.data) && allActive(c.data->bones) && m_bones[c.data->target].active;
  for (TransformConstraint& c : m_transform)
    c.active = listed(*c.data) && allActive(c.data->bones) && m_bones[c.data->target].active;
  for (PathConstraint& c : m_path)
    c.active = listed(*c.data) && allActive(c.data->bones) && m_bones[m_data->slots[c.data->targetSlot].bone].active;
  for (PhysicsConstraint& c : m_physics) c.active = listed(*c.data) && m_bones[c.data->bone].active;
}

}  // namespace spine
}  // namespace engine
