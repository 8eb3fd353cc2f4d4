// The binary skeleton reader against the JSON reader: every JSON fixture and
// its binary twin (written by scripts/skel_from_json.py) load to equal data,
// the form is told by the content, other versions are refused by name, and
// damaged files (cut anywhere, bytes changed, counts and lengths beyond the
// file, bad indices) give no data and an error naming the section and the
// byte offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/spine/Atlas.h"
#include "engine/spine/SkeletonBinary.h"
#include "engine/spine/SkeletonData.h"
#include "engine/spine/SkeletonFile.h"
#include "engine/spine/SkeletonJson.h"
#include "tests/unit/TestSupport.h"

using namespace engine::spine;

namespace {

// Both roots are macros that the build has to define: one for the source tree with the fixtures,
// one for the folder with the binary twins.
std::string source(const std::string& path) { return test_support::readFile(std::string(VANTOR_SOURCE_DIR) + "/" + path); }
std::string twin(const std::string& name) { return test_support::readFile(std::string(VANTOR_SKELETON_TWINS) + "/" + name); }

// A readable account of the whole model, one line per value, so two loads
// compare line by line. Numbers to 6 digits: a mass stored as its inverse
// comes back within a float's rounding.
class Describer {
 public:
  // An empty default skin counts as none: the binary form always holds one.
  explicit Describer(const SkeletonData& d) : m_d(d) {
    // The skins are kept as bare pointers and the data as a reference, so the data must outlive
    // the Describer. m_d has to be set before this loop, since isEmpty reads it.
    for (const auto& skin : d.skins)
      if (skin.get() != d.defaultSkin || !isEmpty(*skin)) m_skins.push_back(skin.get());
    // Sorting by name makes the account independent of the order in which a file lists its skins,
    // and makes where() pick the same skin in both loads.
    std::sort(m_skins.begin(), m_skins.end(), [](const Skin* a, const Skin* b) { return a->getName() < b->getName(); });
  }

  // Appends to m_lines without clearing it first, so one Describer is good for one call. Bones,
  // slots, constraints, events and animations keep their order in the data, and a different order
  // counts as a difference.
  std::vector<std::string> lines() {
    add("skeleton", m_d.version, m_d.x, m_d.y, m_d.width, m_d.height, m_d.referenceScale);
    for (const BoneData& b : m_d.bones)
      add("bone", b.name, b.index, b.parent, b.length, b.x, b.y, b.rotation, b.scaleX, b.scaleY, b.shearX, b.shearY,
          int(b.inherit), b.skinRequired);
    for (const SlotData& s : m_d.slots)
      add("slot", s.name, s.index, s.bone, color(s.color), s.hasDark, color(s.dark), s.attachmentName, int(s.blend));
    for (const auto& c : m_d.ikConstraints)
      add("ik", base(c), list(c.bones), c.target, c.mix, c.softness, c.bendDirection, c.compress, c.stretch, c.uniform);
    for (const auto& c : m_d.transformConstraints)
      add("transform", base(c), list(c.bones), c.target, c.mixRotate, c.mixX, c.mixY, c.mixScaleX, c.mixScaleY,
          c.mixShearY, c.offsetRotation, c.offsetX, c.offsetY, c.offsetScaleX, c.offsetScaleY, c.offsetShearY, c.local,
          c.relative);
    for (const auto& c : m_d.pathConstraints)
      add("path", base(c), list(c.bones), c.targetSlot, int(c.positionMode), int(c.spacingMode), int(c.rotateMode),
          c.offsetRotation, c.position, c.spacing, c.mixRotate, c.mixX, c.mixY);
    for (const auto& c : m_d.physicsConstraints)
      add("physics", base(c), c.bone, c.x, c.y, c.rotate, c.scaleX, c.shearX, c.limit, c.step, c.inertia, c.strength,
          c.damping, c.mass, c.wind, c.gravity, c.mix, c.inertiaGlobal, c.strengthGlobal, c.dampingGlobal, c.massGlobal,
          c.windGlobal, c.gravityGlobal, c.mixGlobal);
    add("default skin", m_d.defaultSkin && !isEmpty(*m_d.defaultSkin) ? m_d.defaultSkin->getName() : "none");
    for (const Skin* skin : m_skins) {
      std::vector<std::string> constraints;
      // Constraints are written as type and name, because their addresses differ between two
      // loads.
      for (const ConstraintData* c : skin->constraints) constraints.push_back(std::to_string(int(c->type)) + c->name);
      add("skin", skin->getName(), list(skin->bones), list(constraints));
      std::vector<std::string> entries;
      // Tries each attachment of the data in each slot; findName gives null where the skin does
      // not hold that pair. The key it returns is written next to the attachment's own name, as
      // the two may differ.
      for (size_t slot = 0; slot < m_d.slots.size(); ++slot)
        for (const auto& a : m_d.attachments)
          if (const std::string* key = skin->findName(static_cast<int>(slot), a.get()))
            entries.push_back(std::to_string(slot) + " " + *key + ": " + attachment(*a));
      // The order of attachments within a skin carries no meaning here, so the entries are sorted
      // before they are compared.
      std::sort(entries.begin(), entries.end());
      for (const std::string& e : entries) add("  attachment", e);
    }
    for (const EventData& e : m_d.events)
      add("event", e.name, e.intValue, e.floatValue, e.stringValue, e.audioPath, e.volume, e.balance);
    for (const auto& anim : m_d.animations) {
      // The number of timelines goes into the animation's line, so a missing one already shows
      // there and not just as a shift of later lines.
      add("animation", anim->name, anim->duration, anim->timelines.size());
      for (const auto& tl : anim->timelines) add("  timeline", timeline(*tl));
    }
    // A copy is sorted, as the data is const. The readers may come upon the same unapplied items
    // in a different order.
    std::vector<std::string> notApplied = m_d.notApplied;
    std::sort(notApplied.begin(), notApplied.end());
    add("not applied", list(notApplied));
    return m_lines;
  }

  // The timeline kinds present, by name.
  static std::string kind(const Timeline& t) {
    if (auto* b = dynamic_cast<const BoneTimeline*>(&t)) return "bone " + std::to_string(int(b->property));
    if (auto* c = dynamic_cast<const ColorTimeline*>(&t)) return "colour " + std::to_string(int(c->mode));
    if (dynamic_cast<const AttachmentTimeline*>(&t)) return "attachment";
    if (dynamic_cast<const DeformTimeline*>(&t)) return "deform";
    if (dynamic_cast<const IkConstraintTimeline*>(&t)) return "ik";
    if (dynamic_cast<const TransformConstraintTimeline*>(&t)) return "transform";
    if (auto* p = dynamic_cast<const PathConstraintTimeline*>(&t)) return "path " + std::to_string(int(p->property));
    if (auto* p = dynamic_cast<const PhysicsConstraintTimeline*>(&t)) return "physics " + std::to_string(int(p->property));
    if (dynamic_cast<const PhysicsResetTimeline*>(&t)) return "physics reset";
    if (dynamic_cast<const SequenceTimeline*>(&t)) return "sequence";
    if (dynamic_cast<const EventTimeline*>(&t)) return "events";
    if (dynamic_cast<const DrawOrderTimeline*>(&t)) return "draw order";
    return "unknown";
  }

 private:
  // A skin with bones or constraints counts as filled even without attachments, so a default skin
  // of that sort is still compared.
  bool isEmpty(const Skin& skin) const {
    if (!skin.bones.empty() || !skin.constraints.empty()) return false;
    for (size_t slot = 0; slot < m_d.slots.size(); ++slot)
      for (const auto& a : m_d.attachments)
        if (skin.findName(static_cast<int>(slot), a.get())) return false;
    return true;
  }
  static std::string str(const std::string& s) { return "\"" + s + "\""; }
  // Without this overload a string literal would go to the bool version, since pointer to bool is
  // a built-in conversion and std::string a user-defined one.
  static std::string str(const char* s) { return str(std::string(s)); }
  // Negative zero equals 0 and is replaced by plain 0, otherwise "-0" and "0" would be reported as
  // a difference. Six digits with sign and exponent fit easily into 32 characters.
  static std::string str(float f) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", f == 0 ? 0.f : f);
    return buffer;
  }
  static std::string str(int i) { return std::to_string(i); }
  static std::string str(size_t i) { return std::to_string(i); }
  static std::string str(bool b) { return b ? "true" : "false"; }
  template <class T>
  static std::string list(const std::vector<T>& values) {
    std::string out = "[";
    // The text starts as "[", so a size above 1 means that a value has been written and a space is
    // due.
    for (const T& v : values) out += (out.size() > 1 ? " " : "") + str(v);
    return out + "]";
  }
  // Flags go through int and come out as 0 and 1, unlike a single bool, which is written as a
  // word.
  static std::string list(const std::vector<bool>& values) {
    std::vector<int> ints(values.begin(), values.end());
    return list(ints);
  }
  static std::string list(const std::vector<unsigned short>& values) { return list(std::vector<int>(values.begin(), values.end())); }
  static std::string list(const std::vector<signed char>& values) { return list(std::vector<int>(values.begin(), values.end())); }
  // The caller vouches for n floats behind the pointer; no length is checked here.
  static std::string list(const float* values, size_t n) { return list(std::vector<float>(values, values + n)); }
  static std::string color(const Color& c) { return list(std::vector<float>{c.r, c.g, c.b, c.a}); }
  // A null region, as in a load without an atlas, becomes "-".
  static std::string region(const AtlasRegion* r) { return r ? r->name : "-"; }
  static std::string base(const ConstraintData& c) { return c.name + " " + str(c.order) + " " + str(c.skinRequired); }

  template <class... T>
  void add(const char* what, const T&... values) {
    // Puts a space before each value and lets its type choose the str overload, so a new type of
    // field needs an overload of its own or an explicit conversion.
    std::string line = what;
    ((line += " " + str(values)), ...);
    m_lines.push_back(line);
  }
  // Writes the stored settings and also the regions they led to, so two sequences with equal
  // numbers but different frames still differ.
  static std::string sequence(const Sequence* s) {
    if (!s) return "no sequence";
    std::vector<std::string> regions;
    for (const AtlasRegion* r : s->regions) regions.push_back(region(r));
    return "sequence " + str(s->count) + " " + str(s->start) + " " + str(s->digits) + " " + str(s->setupIndex) + " " +
           list(regions);
  }

  // The bone list is written as stored, so the weighting is compared along with the positions.
  std::string vertices(const VertexAttachment& v) const {
    return str(v.vertexCount) + " " + list(v.bones) + " " + list(v.vertices);
  }

  // Which skin, slot and key hold the attachment.
  std::string where(const Attachment* a) const {
    // Names an attachment by skin, slot number and key, as in default/0/wing, because pointers
    // cannot be compared across two loads. The first match wins.
    if (!a) return "none";
    for (const Skin* skin : m_skins)
      for (size_t slot = 0; slot < m_d.slots.size(); ++slot)
        if (const std::string* key = skin->findName(static_cast<int>(slot), a))
          return skin->getName() + "/" + std::to_string(slot) + "/" + *key;
    return "unlisted " + a->name;
  }

  // The type picks the cast, so each case must match the class that carries that type. Lengths are
  // fixed at 8 for the region's offsets and texture points: four corners with two values each.
  std::string attachment(const Attachment& a) const {
    std::string out = std::to_string(int(a.type)) + " " + a.name + " ";
    switch (a.type) {
      case AttachmentType::Region: {
        const auto& r = static_cast<const RegionAttachment&>(a);
        out += list(std::vector<float>{r.x, r.y, r.rotation, r.scaleX, r.scaleY, r.width, r.height}) + color(r.color) +
               region(r.region) + list(r.offset, 8) + list(r.uvs, 8) + sequence(r.sequence.get()) +
               list(r.sequenceOffsets) + list(r.sequenceUVs);
        break;
      }
      case AttachmentType::Mesh: {
        const auto& m = static_cast<const MeshAttachment&>(a);
        // The parent mesh is written by its place and not in full; it has its own entry in the
        // account of its skin.
        out += vertices(m) + color(m.color) + region(m.region) + list(m.regionUVs) + list(m.uvs) + list(m.triangles) +
               str(m.hullLength) + " parent " + where(m.parentMesh) + " " + str(m.inheritDeform) +
               sequence(m.sequence.get()) + list(m.sequenceUVs);
        break;
      }
      case AttachmentType::Path: {
        const auto& p = static_cast<const PathAttachment&>(a);
        out += vertices(p) + str(p.closed) + str(p.constantSpeed) + list(p.lengths);
        break;
      }
      case AttachmentType::Clipping: {
        const auto& c = static_cast<const ClippingAttachment&>(a);
        out += vertices(c) + " end " + str(c.endSlot);
        break;
      }
      case AttachmentType::BoundingBox: out += vertices(static_cast<const VertexAttachment&>(a)); break;
      case AttachmentType::Point: {
        const auto& p = static_cast<const PointAttachment&>(a);
        out += list(std::vector<float>{p.x, p.y, p.rotation});
        break;
      }
    }
    return out;
  }

  // Writes the kind and the key times first, then the curve data if there is any, then what the
  // concrete class adds. The casts are tried one after another, so a curve timeline gets both
  // parts.
  std::string timeline(const Timeline& t) const {
    std::string out = kind(t) + " " + list(t.times);
    if (auto* c = dynamic_cast<const CurveTimeline*>(&t)) {
      std::vector<int> curves;
      for (CurveType curve : c->curves) curves.push_back(int(curve));
      // A segment has four handle numbers per value. With 2 values, segment 3 starts at 3 * 2 * 4
      // = 24 and runs for 8.
      out += " values " + list(c->values) + " curves " + list(curves) + " bezier ";
      // Handles of segments that are no bezier are never read.
      for (size_t k = 0; k < c->curves.size(); ++k)
        if (c->curves[k] == CurveType::Bezier)
          out += list(&c->bezier[k * static_cast<size_t>(c->valueCount) * 4], static_cast<size_t>(c->valueCount) * 4);
    }
    if (auto* b = dynamic_cast<const BoneTimeline*>(&t)) out += " bone " + str(b->bone);
    if (auto* c = dynamic_cast<const ColorTimeline*>(&t)) out += " slot " + str(c->slot);
    if (auto* a = dynamic_cast<const AttachmentTimeline*>(&t)) out += " slot " + str(a->slot) + " " + list(a->names);
    if (auto* d = dynamic_cast<const DeformTimeline*>(&t)) {
      // The attachment is written by place, then one list of offsets follows for each key.
      out += " slot " + str(d->slot) + " of " + where(d->attachment);
      for (const auto& o : d->offsets) out += " " + list(o);
    }
    if (auto* i = dynamic_cast<const IkConstraintTimeline*>(&t))
      out += " " + str(i->constraint) + list(i->bendDirections) + list(i->compress) + list(i->stretch);
    if (auto* x = dynamic_cast<const TransformConstraintTimeline*>(&t)) out += " " + str(x->constraint);
    if (auto* p = dynamic_cast<const PathConstraintTimeline*>(&t)) out += " " + str(p->constraint);
    if (auto* p = dynamic_cast<const PhysicsConstraintTimeline*>(&t)) out += " " + str(p->constraint);
    if (auto* p = dynamic_cast<const PhysicsResetTimeline*>(&t)) out += " " + str(p->constraint);
    if (auto* s = dynamic_cast<const SequenceTimeline*>(&t)) {
      out += " slot " + str(s->slot) + " of " + where(s->attachment);
      // The keys' times are already in the list at the start of the line, so mode, index and delay
      // are enough here.
      for (const auto& k : s->keys) out += " " + str(int(k.mode)) + "/" + str(k.index) + "/" + str(k.delay);
    }
    if (auto* e = dynamic_cast<const EventTimeline*>(&t))
      for (const Event& ev : e->events)
        out += " " + ev.data->name + "/" + str(ev.time) + "/" + str(ev.intValue) + "/" + str(ev.floatValue) + "/" +
               ev.stringValue + "/" + str(ev.volume) + "/" + str(ev.balance);
    if (auto* d = dynamic_cast<const DrawOrderTimeline*>(&t))
      for (const auto& order : d->orders) {
        // An empty order is the setup order, however a file writes it.
        std::vector<int> o = order;
        if (o.empty())
          for (int i = 0; i < static_cast<int>(m_d.slots.size()); ++i) o.push_back(i);
        out += " " + list(o);
      }
    return out;
  }

  const SkeletonData& m_d;
  std::vector<const Skin*> m_skins;
  std::vector<std::string> m_lines;
};

// Stops at the first difference, because one missing line shifts all that follow and would bury
// the cause. The shorter account reads as "(end)" past its last line, so a difference in length is
// found too.
void expectSameData(const SkeletonData& json, const SkeletonData& binary) {
  const std::vector<std::string> a = Describer(json).lines(), b = Describer(binary).lines();
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string left = i < a.size() ? a[i] : "(end)", right = i < b.size() ? b[i] : "(end)";
    if (left != right) {
      // ADD_FAILURE records the failure and carries on, so the return is what ends the comparison.
      ADD_FAILURE() << "first difference, line " << i << "\n json:   " << left << "\n binary: " << right;
      return;
    }
  }
}

struct Fixture {
  const char* json;
  const char* atlas;  // may be empty
  const char* stem;   // of the twins
};
// The first entry has to stay the "every" fixture, as two tests below take its atlas by index 0
// and read its twins by name.
const Fixture kFixtures[] = {
    {"tests/unit/fixtures/skeletons/every.json", "tests/unit/fixtures/skeletons/every.atlas", "every"},
    {"samples/hello/spine/hero.json", "samples/hello/spine/hero.atlas", "hero"},
    {"tests/lua/spine_rig/rig/rig.json", "", "rig"},
};

std::unique_ptr<Atlas> atlasOf(const Fixture& f) {
  // An empty path gives no atlas at all, and both readers then load without regions.
  if (!*f.atlas) return nullptr;
  std::string error;
  std::unique_ptr<Atlas> atlas = Atlas::parse(source(f.atlas), &error);
  // EXPECT and not ASSERT, because GoogleTest's fatal assertions need a function returning void.
  EXPECT_NE(atlas, nullptr) << error;
  return atlas;
}

// The 4.2 header of a binary holding nothing: no nonessential data, an
// empty string table; sections follow.
std::string header(const std::string& version = "4.2.22") {
  // The parts add up to 8 hash bytes, 1 for the length, 6 for "4.2.22", 16 zero bytes, 4 for the
  // scale and 1 flag: 36 bytes, on which the offsets in the damage tests rest. Another version
  // length moves them.
  std::string out(8, '\x11');
  // A text's length is stored plus one, so the six characters of "4.2.22" are preceded by 7.
  out += char(version.size() + 1) + version;
  out += std::string(16, '\0');
  // The explicit length of 4 keeps the two zero bytes, at which a plain literal would end. The
  // bytes are a big-endian float: 0x42c80000 is 100.
  out += std::string("\x42\xc8\0\0", 4);  // reference scale 100
  out += '\0';  // no nonessential data
  return out;
}
// Empty slots, constraints, skins, events and animations; with the string table and bones before them.
const std::string kEmptyAfterBones(9, '\0');
const std::string kEmptyAfterHeader(11, '\0');

// Three fixtures in two forms at two scales make twelve comparisons. The second scale catches a
// field that one reader scales and the other does not, which a scale of 1 would hide.
TEST(SkeletonBinaryTest, EveryFixtureAndItsTwinLoadToEqualData) {
  for (const Fixture& f : kFixtures)
    for (const char* form : {"full", "bare"})
      for (float scale : {1.f, 2.f}) {
        SCOPED_TRACE(std::string(f.stem) + " " + form + " at scale " + std::to_string(scale));
        // Both readers get the same atlas, so differing regions point to the readers and not to
        // the packing.
        std::unique_ptr<Atlas> atlas = atlasOf(f);
        SkeletonJson jsonReader(atlas.get());
        jsonReader.setScale(scale);
        auto json = jsonReader.readSkeletonData(source(f.json), "twin");
        ASSERT_NE(json, nullptr) << jsonReader.getError();
        SkeletonBinary binaryReader(atlas.get());
        binaryReader.setScale(scale);
        auto binary = binaryReader.readSkeletonData(twin(std::string(f.stem) + "-" + form + ".skel"), "twin");
        ASSERT_NE(binary, nullptr) << binaryReader.getError();
        expectSameData(*json, *binary);
      }
}

// Guards the comparison above: two readers can agree on a kind of data that the fixture does not
// contain. A new timeline kind has to be added to the fixture, to kind() and to this list.
TEST(SkeletonBinaryTest, TheFullFixtureHoldsEverySectionAndTimelineKind) {
  std::string error;
  auto atlas = Atlas::parse(source(kFixtures[0].atlas), &error);
  SkeletonBinary reader(atlas.get());
  auto data = reader.readSkeletonData(twin("every-full.skel"), "every");
  ASSERT_NE(data, nullptr) << reader.getError();
  std::set<std::string> kinds;
  for (const auto& anim : data->animations)
    for (const auto& tl : anim->timelines) kinds.insert(Describer::kind(*tl));
  const std::set<std::string> expected = {
      "bone 0", "bone 1", "bone 2", "bone 3", "bone 4", "bone 5", "bone 6", "bone 7", "bone 8", "bone 9",
      "colour 0", "colour 1", "colour 2", "colour 3", "colour 4", "attachment", "deform", "ik", "transform",
      "path 0", "path 1", "path 2", "physics 0", "physics 1", "physics 2", "physics 3", "physics 4", "physics 5",
      "physics 6", "physics reset", "sequence", "events", "draw order"};
  // Equal sets are asked for, so a kind that has gone missing fails and so does an "unknown" one.
  EXPECT_EQ(kinds, expected);
  std::set<AttachmentType> types;
  for (const auto& a : data->attachments) types.insert(a->type);
  EXPECT_EQ(types.size(), 5u);  // all but the point, which has no binary layout
  EXPECT_EQ(data->skins.size(), 2u);
  EXPECT_EQ(data->events.size(), 3u);
  EXPECT_FALSE(data->ikConstraints.empty() || data->transformConstraints.empty() || data->pathConstraints.empty() ||
               data->physicsConstraints.empty());
  // The inheritance keys are read past, as by the JSON reader.
  EXPECT_EQ(data->notApplied, std::vector<std::string>{"bone timeline \"inherit\" (bone arm)"});
}

TEST(SkeletonBinaryTest, TheFormIsToldByTheContent) {
  const std::string binary = twin("rig-full.skel");
  std::string braceHash = binary;
  // The hash may hold any bytes, even an opening brace and a space. With these two the start of
  // the file looks like JSON while the rest is still the rig.
  braceHash[0] = '{';
  braceHash[1] = ' ';
  const std::string json = source("tests/lua/spine_rig/rig/rig.json");
  const struct {
    const char* name;
    std::string bytes;
    bool binary;
  } cases[] = {
      {"a binary twin", binary, true},
      {"a binary whose hash starts like JSON", braceHash, true},
      {"JSON", json, false},
      {"JSON after white space", " \r\n\t" + json, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isBinarySkeleton(c.bytes), c.binary);
    std::string error;
    // readSkeleton has to pick the reader itself. Seven bones from each of the cases show that the
    // right one was used on the same rig.
    auto data = readSkeleton(c.bytes, "rig", nullptr, 1, &error);
    ASSERT_NE(data, nullptr) << error;
    EXPECT_EQ(data->bones.size(), 7u);
  }
}

TEST(SkeletonBinaryTest, FilesOfEitherFormLoadAndHugeOrMissingOnesAreRefused) {
  test_support::TempFolder folder{"vantor-skeleton-files"};
  test_support::writeFile(folder.dir() + "rig.json", source("tests/lua/spine_rig/rig/rig.json"));
  // The ending .bin is neither .json nor .skel, so the load cannot depend on the file's name.
  test_support::writeFile(folder.dir() + "rig.bin", twin("rig-full.skel"));
  // The 17 MiB of zeros follow a valid skeleton, so the refusal is expected for the size and not
  // as trailing bytes after the last animation.
  test_support::writeFile(folder.dir() + "huge.skel", twin("rig-full.skel") + std::string(17u << 20, '\0'));
  const struct {
    const char* file;
    const char* error;
  } cases[] = {{"rig.json", ""}, {"rig.bin", ""}, {"huge.skel", "file too large"}, {"missing.skel", "cannot be read"}};
  for (const auto& c : cases) {
    std::string error;
    auto data = readSkeletonFile(folder.dir() + c.file, nullptr, 1, &error);
    // An empty expected error stands for a load that succeeds; data and error text must agree on
    // the outcome.
    EXPECT_EQ(data != nullptr, *c.error == 0) << c.file;
    EXPECT_EQ(error, c.error) << c.file;
  }
}

TEST(SkeletonBinaryTest, OtherVersionsAreRefusedByName) {
  // The older header: the hash as a text, then the version.
  const std::string older = std::string("\x0c") + "abcdefghijk" + "\x07" + "3.8.99" + std::string(40, '\0');
  const struct {
    std::string bytes;
    const char* error;
  } cases[] = {
      {older, "header: version 3.8.99 is not read: binary skeletons are read in version 4.2"},
      {header("4.1.24") + kEmptyAfterHeader, "header at byte 8: version 4.1.24 is not read: binary skeletons are read in version 4.2"},
      {header("4.2") + kEmptyAfterHeader, ""},
  };
  for (const auto& c : cases) {
    std::string error;
    // The bare "4.2" in the last case must load, so a version without a patch number is accepted.
    auto data = readSkeleton(c.bytes, "old", nullptr, 1, &error);
    EXPECT_EQ(data == nullptr, *c.error != 0);
    EXPECT_EQ(error, c.error);
  }
}

// Builds small files by hand, each broken in one place, and compares the whole error text.
// Inserting a byte in front of the broken spot changes the expected offset.
TEST(SkeletonBinaryTest, DamagedFilesGiveNoDataAndSayWhereTheyBreak) {
  const std::string h = header();  // 36 bytes; the string table count follows
  // A zero count of texts at byte 36, which puts the count of bones at byte 37 and the first bone
  // at byte 38.
  const std::string table = std::string(1, '\0');
  // Bones: a root "r" and a child "c" of bone `parent`.
  auto bone = [](const std::string& name, int parent) {
    std::string b = char(name.size() + 1) + name;
    // A root has no parent byte, so -1 leaves it out; the child bone is therefore one byte longer
    // than the root.
    if (parent >= 0) b += char(parent);
    // Three zero floats, the two scales as big-endian 1.0 (0x3f800000), and three more zero
    // floats. With name, inherit and skin bytes the root "r" takes 2 + 12 + 8 + 12 + 2 = 36 bytes.
    b += std::string(12, '\0') + std::string("\x3f\x80\0\0\x3f\x80\0\0", 8) + std::string(12, '\0');
    return b + std::string(2, '\0');  // inherit, skin
  };
  // An example of the offsets: with one bone at bytes 38 to 73 the slot count is at 74, the slot's
  // name at 75 and 76 and its bone number at 77, where the 5 is refused.
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"a count beyond the file", h + table + "\x7f" + bone("r", -1),
       "bones at byte 37: 127 bones do not fit in the rest of the file"},
      {"a string table beyond the file", h + "\x40", "string table at byte 36: 64 texts do not fit in the rest of the file"},
      {"a text longer than the file", h + table + "\x01" + "\x50r" + std::string(40, '\0'),
       "bones at byte 38: a text longer than the rest of the file"},
      {"a bone parent after the bone", h + table + "\x02" + bone("r", -1) + bone("c", 1) + kEmptyAfterBones,
       "bones at byte 76: bone c: its parent does not come before it"},
      {"a negative varint", h + table + std::string("\xff\xff\xff\xff\x0f", 5),
       "bones at byte 37: a negative or huge number"},
      {"a varint of more than 32 bits", h + table + std::string("\xff\xff\xff\xff\x7f", 5),
       "bones at byte 37: a number too large"},
      {"a varint that never ends", h + table + std::string("\xff\xff\xff\xff\xff\xff", 6),
       "bones at byte 37: a number too large"},
      {"a number that is not finite", h + table + "\x01" + "\x02r" + std::string("\x7f\xc0\0\0", 4) +
                                          std::string(40, '\0'),
       "bones at byte 40: a number that is not finite"},
      {"a slot on no bone", h + table + "\x01" + bone("r", -1) + "\x01\x02s\x05" + std::string(20, '\0'),
       "slots at byte 77: bone 5 is not defined"},
      {"bytes after the end", h + table + std::string(1, '\0') + kEmptyAfterBones + "xy",
       "end at byte 47: 2 bytes after the last animation"},
      {"cut inside the hash", std::string(5, '\x11'), "header at byte 0: not a binary skeleton"},
      {"a point attachment, whose layout is not known",
       h + "\x01\x02p" + "\x01" + bone("r", -1) + "\x01\x02s" + std::string(1, '\0') + std::string(8, '\xff') +
           std::string(6, '\0') + std::string("\x01\x00\x01\x01\x05", 5) + std::string(20, '\0'),
       "skins at byte 98: attachment p: point attachments are not read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh reader for each case keeps an error from one file out of the next.
    SkeletonBinary reader(nullptr);
    EXPECT_EQ(reader.readSkeletonData(c.bytes, "damaged.skel"), nullptr);
    EXPECT_EQ(reader.getError(), c.error);
  }
  // One long name in the table, the setup attachment of a thousand slots:
  // a small file asking for gigabytes of copies.
  std::string many = h + "\x01" + "\x81\x80\x08" + std::string(0x20000, 'n') + "\x01" + bone("r", -1) + "\xe8\x07";
  // Each slot takes 14 bytes and names text 1 of the table as its attachment, so the file stays
  // near 145 KB while each slot asks for the long name again.
  for (int i = 0; i < 1000; ++i)
    many += std::string("\x03") + char('a' + i / 26 % 26) + char('a' + i % 26) + char(0) +
            std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8) + "\x01" + '\0';
  SkeletonBinary reader(nullptr);
  EXPECT_EQ(reader.readSkeletonData(many + kEmptyAfterBones, "many.skel"), nullptr);
  // Only the first digit of the offset is compared. The slots lie between bytes 131000 and 146000,
  // so the test holds wherever among them the reader gives up.
  EXPECT_EQ(reader.getError().substr(0, 15), "slots at byte 1");
  EXPECT_NE(reader.getError().find(": names and texts expand to too much data"), std::string::npos) << reader.getError();
}

// Tries each shorter length of both files and then three values in each position, so the running
// time grows with the size of the twins.
TEST(SkeletonBinaryTest, AFileCutAnywhereOrChangedAnywhereFailsCleanly) {
  std::string error;
  auto atlas = Atlas::parse(source(kFixtures[0].atlas), &error);
  for (const char* form : {"every-full.skel", "every-bare.skel"}) {
    const std::string whole = twin(form);
    std::set<std::string> sections;
    for (size_t length = 0; length < whole.size(); ++length) {
      SkeletonBinary reader(atlas.get());
      // No shorter start of the file may pass as a whole skeleton, not even the empty one at
      // length 0.
      ASSERT_EQ(reader.readSkeletonData(whole.substr(0, length), "cut.skel"), nullptr) << length;
      const std::string& e = reader.getError();
      const size_t at = e.find(" at byte ");
      ASSERT_NE(at, std::string::npos) << e;
      // " at byte " has 9 characters, and the number after it ends at the colon. An offset beyond
      // the cut would mean that the reader counted bytes it did not have.
      EXPECT_LE(std::stoul(e.substr(at + 9)), length) << e;
      // The text before the offset is the section's name. The set gathers the names over all cuts
      // for the check below.
      sections.insert(e.substr(0, at));
    }
    // Cut in every section, each named.
    for (const char* s : {"header", "string table", "bones", "slots", "ik constraints", "transform constraints",
                          "path constraints", "physics constraints", "skins", "events", "animations",
                          "slot timelines", "bone timelines", "ik timelines", "transform timelines", "path timelines",
                          "physics timelines", "attachment timelines", "draw order", "event keys"})
      EXPECT_EQ(sections.count(s), 1u) << form << ": no cut named " << s;
    // A changed byte gives data or an error, never a fault (the sanitizer build checks).
    for (size_t i = 0; i < whole.size(); ++i)
      for (char b : {'\0', '\x7f', '\xff'}) {
        std::string changed = whole;
        changed[i] = b;
        SkeletonBinary reader(atlas.get());
        // A change may leave a file that still loads, for example in a colour or where the byte
        // already had that value, so only a failed load is looked at further.
        if (!reader.readSkeletonData(changed, "changed.skel")) {
          EXPECT_NE(reader.getError().find(" at byte "), std::string::npos) << reader.getError();
        }
      }
  }
}

}  // namespace
