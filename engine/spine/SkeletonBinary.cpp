/*
 * Reads a binary skeleton into SkeletonData in one forward pass. Reader takes the sections in file
 * order through Input, which checks values against the end of the file and throws a Failure at the
 * first bad one; readSkeletonData turns that into m_error and returns null. The section order
 * matters, since later sections name bones, slots, constraints, skins and events by index. Linked
 * meshes are the exception: they are noted while skins are read and resolved once the skins are
 * complete. Two running totals, of copied text and of expanded values, keep a small file from
 * growing into huge data.
 */
#include "engine/spine/SkeletonBinary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>

#include "engine/spine/Atlas.h"
#include "engine/spine/SkeletonReaderShared.h"

namespace engine {
namespace spine {

namespace {

// Names are stored once and referred to by index, so a small file could
// ask for the same long name to be copied millions of times: the texts a
// load copies from earlier ones (names, event texts, frame names and
// messages) are bounded in total.
constexpr size_t kMaxCopiedTextBytes = 64u << 20;
// The longest version text a header is taken to hold ("4.2.22").
constexpr size_t kMaxVersionLength = 16;

// Thrown by Input::fail and caught in readSkeletonData, where its text becomes the load's error.
struct Failure {
  std::string what;
};

// Tells a version from other bytes that happen to stand in its place: "4.2.22" passes, while
// "v4.2" and "4.2-beta" do not.
bool isVersionText(std::string_view text) {
  if (text.empty() || text.size() > kMaxVersionLength || !(text[0] >= '0' && text[0] <= '9')) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// A version string at `at`: a one-byte length (byteLength + 1) and the text.
std::string versionAt(std::string_view bytes, size_t at) {
  if (bytes.size() <= at) return std::string();
  // The cast keeps a byte above 127 from turning into a negative char and then into an enormous
  // length.
  const size_t length = static_cast<unsigned char>(bytes[at]);
  // The stored length counts one more than the text, so "4.2.22" is stored with 7; 0 and 1 mean no
  // text. The subtraction cannot wrap, because the check above left at least the length byte.
  if (length < 2 || bytes.size() - at - 1 < length - 1) return std::string();
  const std::string_view text = bytes.substr(at + 1, length - 1);
  return isVersionText(text) ? std::string(text) : std::string();
}

// The primitive types of the format, each checked against the end of the
// file; failures name the section being read and the offset of the value.
class Input {
 public:
  // Keeps pointers into the caller's bytes and copies nothing, so those bytes must outlive the
  // Input.
  explicit Input(std::string_view bytes)
      : m_begin(reinterpret_cast<const uint8_t*>(bytes.data())), m_pos(m_begin), m_end(m_begin + bytes.size()) {}

  // Keeps the pointer, not a copy, so the name has to outlive the reading of its section; string
  // literals do.
  void section(const char* name) { m_section = name; }
  size_t offset() const { return static_cast<size_t>(m_pos - m_begin); }
  size_t left() const { return static_cast<size_t>(m_end - m_pos); }
  bool atEnd() const { return m_pos == m_end; }

  // Takes the offset apart from the reading position so that a message can point at the start of a
  // bad value after it has been read.
  [[noreturn]] void fail(const std::string& what, size_t at) const {
    throw Failure{std::string(m_section) + " at byte " + std::to_string(at) + ": " + what};
  }
  [[noreturn]] void fail(const std::string& what) const { fail(what, offset()); }

  // Has to come before direct reads through m_pos, which have no check of their own.
  void need(size_t n) const {
    if (left() < n) fail("the file ends inside it");
  }
  uint8_t byte() {
    need(1);
    return *m_pos++;
  }
  bool boolean() { return byte() != 0; }
  int32_t i32() {
    need(4);
    // The highest byte comes first: 00 00 01 02 is 258. The bytes are widened to unsigned before
    // shifting, so a top byte of 0x80 or more does not shift into a sign bit.
    const uint32_t v = uint32_t(m_pos[0]) << 24 | uint32_t(m_pos[1]) << 16 | uint32_t(m_pos[2]) << 8 | m_pos[3];
    m_pos += 4;
    return static_cast<int32_t>(v);
  }
  // Not-a-number and infinities are refused: no editor writes them, and
  // they would spread through every pose.
  float number() {
    const size_t at = offset();
    // Reads the bits as an integer to get the byte order right, then copies them into the float
    // unchanged: 3F 80 00 00 is 1.0.
    const uint32_t bits = static_cast<uint32_t>(i32());
    float f;
    std::memcpy(&f, &bits, 4);
    if (!std::isfinite(f)) fail("a number that is not finite", at);
    return f;
  }
  // 32 bits at most, in five bytes.
  uint32_t varint32() {
    const size_t at = offset();
    uint32_t value = 0;
    // Seven bits a byte, lowest first, with 0x80 set while more follow: AC 02 is 44 + (2 << 7) =
    // 300.
    for (int shift = 0; shift < 35; shift += 7) {
      const uint8_t b = byte();
      // The fifth byte has room for bits 28 to 31 alone. A higher bit, the continuation bit
      // included, would not fit in 32 bits, so it is refused instead of dropped.
      if (shift == 28 && (b & 0xf0)) fail("a number too large", at);
      value |= uint32_t(b & 0x7f) << shift;
      if (!(b & 0x80)) return value;
    }
    fail("a number too large", at);
  }
  // A count, size or index: a negative or huge value is a damage.
  int varint() {
    const size_t at = offset();
    const uint32_t v = varint32();
    if (v > INT32_MAX) fail("a negative or huge number", at);
    return static_cast<int>(v);
  }
  // Signed values are folded so that small negatives stay short: 0, 1, 2, 3 stand for 0, -1, 1,
  // -2.
  int svarint() {
    const uint32_t v = varint32();
    return static_cast<int>((v >> 1) ^ (0u - (v & 1)));
  }
  // A count of elements of at least minBytes each, which the rest of the file must hold.
  int count(size_t minBytes, const char* what) {
    const size_t at = offset();
    const int n = varint();
    // Divides instead of multiplying so that a huge count cannot overflow the test. With minBytes
    // 35 and 340 bytes left at most 9 elements pass. This also bounds what callers reserve from
    // the count.
    if (static_cast<size_t>(n) > left() / std::max<size_t>(minBytes, 1))
      fail(std::to_string(n) + " " + what + " do not fit in the rest of the file", at);
    return n;
  }
  // An index below size.
  int index(int size, const char* what) {
    const size_t at = offset();
    const int i = varint();
    // varint has already refused negatives, so the upper bound is enough. With size 0 no index
    // passes.
    if (i >= size) fail(std::string(what) + " " + std::to_string(i) + " is not defined", at);
    return i;
  }
  // Null as false.
  bool string(std::string* out) {
    const size_t at = offset();
    // The length is stored plus one: 0 is null and 1 is the empty text. On null, out keeps what it
    // held, which callers use to keep a default.
    const int length = varint();
    if (length == 0) return false;
    if (static_cast<size_t>(length - 1) > left()) fail("a text longer than the rest of the file", at);
    out->assign(reinterpret_cast<const char*>(m_pos), static_cast<size_t>(length - 1));
    m_pos += length - 1;
    return true;
  }
  // Null and empty come out alike here; call string directly where the difference matters.
  std::string text() {
    std::string s;
    string(&s);
    return s;
  }
  void skip(size_t n) {
    need(n);
    m_pos += n;
  }
  Color rgba() {
    need(4);
    Color c{m_pos[0] / 255.f, m_pos[1] / 255.f, m_pos[2] / 255.f, m_pos[3] / 255.f};
    m_pos += 4;
    return c;
  }
  // Three bytes R, G, B into out.
  void rgb(float* out) {
    need(3);
    for (int i = 0; i < 3; ++i) out[i] = m_pos[i] / 255.f;
    m_pos += 3;
  }
  // Gives the raw position without a check, so need must be called first and skip afterwards to
  // move on.
  const uint8_t* peek() const { return m_pos; }

 private:
  const uint8_t* m_begin;
  const uint8_t* m_pos;
  const uint8_t* m_end;
  const char* m_section = "header";
};

// Holds the state of one load. read hands m_data away at its end, so a Reader serves for a single
// call.
class Reader {
 public:
  Reader(std::string_view bytes, const Atlas* atlas, float scale, std::string name)
      : m_in(bytes), m_atlas(atlas), m_scale(scale) {
    m_data = std::make_unique<SkeletonData>();
    m_data->name = std::move(name);
  }

  std::unique_ptr<SkeletonData> read() {
    readHeader();
    readBones();
    readSlots();
    readConstraints();
    readSkins();
    resolveLinkedMeshes();
    readEvents();
    readAnimations();
    // Bytes left over mean the file is damaged or a section was read with the wrong layout, so the
    // load fails instead of returning data that may be shifted.
    if (!m_in.atEnd()) {
      m_in.section("end");
      m_in.fail(std::to_string(m_in.left()) + " bytes after the last animation");
    }
    logNotApplied(*m_data);
    return std::move(m_data);
  }

 private:
  void readHeader() {
    m_in.section("header");
    m_in.skip(8);  // the hash
    const size_t at = m_in.offset();
    m_data->version = m_in.text();
    // The dot is part of the comparison, so "4.2.22" passes and "4.20.1" does not. The bare "4.2"
    // needs its own test because it is too short for it.
    if (m_data->version.compare(0, 4, "4.2.") != 0 && m_data->version != "4.2")
      m_in.fail("version " + m_data->version + " is not read: binary skeletons are read in version 4.2", at);
    // Lengths are scaled as they are read, here and in the later sections, so the finished data is
    // in scaled units. Angles, scale factors and mixes stay as stored.
    m_data->x = m_in.number() * m_scale;
    m_data->y = m_in.number() * m_scale;
    m_data->width = m_in.number() * m_scale;
    m_data->height = m_in.number() * m_scale;
    m_data->referenceScale = m_in.number() * m_scale;
    // Decides whether later sections hold the editor's extra fields. They must be read past even
    // though they are dropped, or what follows would be read from the wrong byte.
    m_nonessential = m_in.boolean();
    if (m_nonessential) {
      m_in.number();  // fps
      m_in.text();    // images
      m_in.text();    // audio
    }
    m_in.section("string table");
    const int n = m_in.count(1, "texts");
    m_strings.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      m_strings.emplace_back();
      if (!m_in.string(&m_strings.back())) m_in.fail("a null text in the table");
    }
  }

  // A name from the string table; null as false.
  bool sref(std::string* out) {
    // The index is stored plus one so that 0 can mean null: 3 is m_strings[2].
    const size_t at = m_in.offset();
    const int k = m_in.varint();
    if (k == 0) return false;
    if (static_cast<size_t>(k) > m_strings.size()) m_in.fail("text " + std::to_string(k - 1) + " is not in the table", at);
    const std::string& text = m_strings[static_cast<size_t>(k - 1)];
    // Charged before the copy below, so the limit stops the load ahead of the memory being used.
    copyText(text.size());
    *out = text;
    return true;
  }
  std::string srefText() {
    std::string s;
    sref(&s);
    return s;
  }

  // Reads a text stored in place, not one from the string table.
  std::string requiredName(const char* what) {
    const size_t at = m_in.offset();
    std::string name = m_in.text();
    if (name.empty()) m_in.fail(std::string(what) + " without a name", at);
    return name;
  }

  void copyText(size_t bytes) {
    m_copiedText += bytes;
    if (m_copiedText > kMaxCopiedTextBytes) m_in.fail("names and texts expand to too much data");
  }

  // Lists a text once however often it comes up. The text counts toward the copy limit even when
  // it is a repeat, as it has been built by then.
  void notApplied(const std::string& what) {
    copyText(what.size());
    if (m_notAppliedSeen.insert(what).second) m_data->notApplied.push_back(what);
  }

  void readBones() {
    m_in.section("bones");
    // The least a bone can take: one byte of name length, eight numbers of 4 bytes, one byte of
    // inheritance and one flag, 1 + 32 + 1 + 1 = 35.
    const int n = m_in.count(35, "bones");
    for (int i = 0; i < n; ++i) {
      BoneData bone;
      bone.name = requiredName("a bone");
      if (m_data->findBone(bone.name) >= 0) m_in.fail("bone " + bone.name + " is defined twice");
      // The first bone stores no parent. The later ones must name an earlier bone, so the bones
      // form a single tree whose parents come before their children in the list.
      if (i > 0) {
        const size_t at = m_in.offset();
        bone.parent = m_in.varint();
        if (bone.parent >= i) m_in.fail("bone " + bone.name + ": its parent does not come before it", at);
      }
      bone.rotation = m_in.number();
      bone.x = m_in.number() * m_scale;
      bone.y = m_in.number() * m_scale;
      bone.scaleX = m_in.number();
      bone.scaleY = m_in.number();
      bone.shearX = m_in.number();
      bone.shearY = m_in.number();
      bone.length = m_in.number() * m_scale;
      const size_t at = m_in.offset();
      const int inherit = m_in.varint();
      // Checked before the cast, so the field cannot hold a value outside the enum.
      if (inherit > static_cast<int>(Inherit::NoScaleOrReflection))
        m_in.fail("bone " + bone.name + ": unknown inheritance " + std::to_string(inherit), at);
      bone.inherit = static_cast<Inherit>(inherit);
      bone.skinRequired = m_in.boolean();
      if (m_nonessential) {
        m_in.skip(4);  // editor colour
        m_in.text();   // icon
        m_in.boolean();  // visible
      }
      m_data->addBone(std::move(bone));
    }
  }

  void readSlots() {
    m_in.section("slots");
    const int n = m_in.count(11, "slots");
    const int bones = static_cast<int>(m_data->bones.size());
    for (int i = 0; i < n; ++i) {
      SlotData slot;
      slot.name = requiredName("a slot");
      if (m_data->findSlot(slot.name) >= 0) m_in.fail("slot " + slot.name + " is defined twice");
      slot.bone = m_in.index(bones, "bone");
      slot.color = m_in.rgba();
      m_in.need(4);
      const uint8_t* dark = m_in.peek();
      // Four FF bytes mean there is no dark colour. Otherwise the first byte is ignored and the
      // rest are R, G, B: 00 33 66 99 gives 0.2, 0.4, 0.6. White with a first byte other than FF
      // is thus a real dark colour.
      if (!(dark[0] == 0xff && dark[1] == 0xff && dark[2] == 0xff && dark[3] == 0xff)) {
        slot.hasDark = true;
        slot.dark = Color{dark[1] / 255.f, dark[2] / 255.f, dark[3] / 255.f, 1};
      }
      m_in.skip(4);
      slot.attachmentName = srefText();
      const size_t at = m_in.offset();
      const int blend = m_in.varint();
      if (blend > static_cast<int>(BlendMode::Screen))
        m_in.fail("slot " + slot.name + ": unknown blend mode " + std::to_string(blend), at);
      slot.blend = static_cast<BlendMode>(blend);
      if (m_nonessential) m_in.boolean();  // visible
      m_data->addSlot(std::move(slot));
    }
  }

  // Name and order; the name unique among its kind.
  void readConstraintBase(ConstraintData* out, const char* kind) {
    out->name = requiredName(kind);
    // Relies on out->type being set by the derived constraint before this call. Kinds are looked
    // up apart, so an IK and a path constraint may share a name.
    if (m_data->findConstraint(out->type, out->name) >= 0)
      m_in.fail(std::string(kind) + " " + out->name + " is defined twice");
    out->order = m_in.varint();
  }

  // The bones section must be read before this, as indices are checked against the bones defined
  // so far.
  std::vector<int> boneList(const std::string& what) {
    const int n = m_in.count(1, "bones");
    if (n == 0) m_in.fail(what + " without bones");
    std::vector<int> bones;
    bones.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) bones.push_back(m_in.index(static_cast<int>(m_data->bones.size()), "bone"));
    return bones;
  }

  // A float present only when its flag is set.
  float optional(bool present, float fallback) { return present ? m_in.number() : fallback; }

  void readConstraints() {
    const int bones = static_cast<int>(m_data->bones.size());
    m_in.section("ik constraints");
    for (int i = 0, n = m_in.count(5, "ik constraints"); i < n; ++i) {
      IkConstraintData ik;
      readConstraintBase(&ik, "ik constraint");
      const std::string what = "ik constraint " + ik.name;
      const size_t at = m_in.offset();
      ik.bones = boneList(what);
      if (ik.bones.size() > 2) m_in.fail(what + " has more than two bones", at);
      // Two bones must be parent and child, in that order; a grandchild is refused too.
      if (ik.bones.size() == 2 && m_data->bones[ik.bones[1]].parent != ik.bones[0])
        m_in.fail(what + ": its second bone is no child of the first", at);
      ik.target = m_in.index(bones, "bone");
      const uint8_t flags = m_in.byte();
      ik.skinRequired = flags & 0x01;
      ik.bendDirection = flags & 0x02 ? 1 : -1;
      ik.compress = flags & 0x04;
      ik.stretch = flags & 0x08;
      ik.uniform = flags & 0x10;
      // Two bits cover three cases: 0x60 means a number follows, 0x20 alone means a mix of 1 with
      // nothing stored, and without 0x20 the mix is 0.
      ik.mix = (flags & 0x60) == 0x60 ? m_in.number() : flags & 0x20 ? 1.f : 0.f;
      ik.softness = optional(flags & 0x80, 0) * m_scale;
      m_data->addConstraint(std::move(ik));
    }
    m_in.section("transform constraints");
    for (int i = 0, n = m_in.count(7, "transform constraints"); i < n; ++i) {
      TransformConstraintData t;
      readConstraintBase(&t, "transform constraint");
      t.bones = boneList("transform constraint " + t.name);
      t.target = m_in.index(bones, "bone");
      const uint8_t flags = m_in.byte();
      t.skinRequired = flags & 0x01;
      t.local = flags & 0x02;
      t.relative = flags & 0x04;
      // The optional numbers follow in the order of their flag bits, so these lines must keep
      // their order: swapping two would give each the other's value.
      t.offsetRotation = optional(flags & 0x08, 0);
      t.offsetX = optional(flags & 0x10, 0) * m_scale;
      t.offsetY = optional(flags & 0x20, 0) * m_scale;
      t.offsetScaleX = optional(flags & 0x40, 0);
      t.offsetScaleY = optional(flags & 0x80, 0);
      const uint8_t more = m_in.byte();
      t.offsetShearY = optional(more & 0x01, 0);
      t.mixRotate = optional(more & 0x02, 0);
      t.mixX = optional(more & 0x04, 0);
      t.mixY = optional(more & 0x08, 0);
      t.mixScaleX = optional(more & 0x10, 0);
      t.mixScaleY = optional(more & 0x20, 0);
      t.mixShearY = optional(more & 0x40, 0);
      m_data->addConstraint(std::move(t));
    }
    m_in.section("path constraints");
    for (int i = 0, n = m_in.count(26, "path constraints"); i < n; ++i) {
      using P = PathConstraintData;
      PathConstraintData p;
      readConstraintBase(&p, "path constraint");
      p.skinRequired = m_in.boolean();
      p.bones = boneList("path constraint " + p.name);
      p.targetSlot = m_in.index(static_cast<int>(m_data->slots.size()), "slot");
      const size_t at = m_in.offset();
      const uint8_t flags = m_in.byte();
      // Flags 0x0D (binary 1101) give percent position, spacing (0x0D >> 1) & 3 = 2 and rotate
      // (0x0D >> 3) & 3 = 1. The four spacing values are accepted; rotate has three.
      const int spacing = (flags >> 1) & 3, rotate = (flags >> 3) & 3;
      if (rotate > 2) m_in.fail("path constraint " + p.name + ": unknown rotate mode 3", at);
      p.positionMode = flags & 1 ? P::PositionMode::Percent : P::PositionMode::Fixed;
      p.spacingMode = static_cast<P::SpacingMode>(spacing);
      p.rotateMode = static_cast<P::RotateMode>(rotate);
      p.offsetRotation = optional(flags & 0x80, 0);
      // positionScale and spacingScale are handed p, so its modes must be set by now.
      // readPathTimelines scales its keys by the same functions, which keeps keys and setup values
      // in the same units.
      p.position = m_in.number() * positionScale(p, m_scale);
      p.spacing = m_in.number() * spacingScale(p, m_scale);
      p.mixRotate = m_in.number();
      p.mixX = m_in.number();
      p.mixY = m_in.number();
      m_data->addConstraint(std::move(p));
    }
    m_in.section("physics constraints");
    for (int i = 0, n = m_in.count(26, "physics constraints"); i < n; ++i) {
      PhysicsConstraintData p;
      readConstraintBase(&p, "physics constraint");
      const std::string what = "physics constraint " + p.name;
      p.bone = m_in.index(bones, "bone");
      const uint8_t flags = m_in.byte();
      p.skinRequired = flags & 0x01;
      p.x = optional(flags & 0x02, 0);
      p.y = optional(flags & 0x04, 0);
      p.rotate = optional(flags & 0x08, 0);
      p.scaleX = optional(flags & 0x10, 0);
      p.shearX = optional(flags & 0x20, 0);
      // The fallback of 5000 is in file units and is scaled like a stored limit. A negative limit
      // becomes 0.
      p.limit = std::max(0.f, optional(flags & 0x40, 5000) * m_scale);
      const size_t at = m_in.offset();
      const int fps = m_in.byte();
      // Refused because the step below divides by it; 60 gives a step of 1/60.
      if (fps == 0) m_in.fail(what + ": fps is not a number above 0", at);
      p.step = 1.f / fps;
      p.inertia = m_in.number();
      p.strength = m_in.number();
      p.damping = m_in.number();
      // Stored as its inverse.
      const float inverseMass = optional(flags & 0x80, 1);
      // A stored 0.5 is a mass of 2. A stored 0 gives 0 instead of dividing to infinity.
      p.mass = inverseMass != 0 ? 1 / inverseMass : 0;
      p.wind = m_in.number();
      p.gravity = m_in.number();
      const uint8_t globals = m_in.byte();
      p.inertiaGlobal = globals & 0x01;
      p.strengthGlobal = globals & 0x02;
      p.dampingGlobal = globals & 0x04;
      p.massGlobal = globals & 0x08;
      p.windGlobal = globals & 0x10;
      p.gravityGlobal = globals & 0x20;
      p.mixGlobal = globals & 0x40;
      p.mix = optional(globals & 0x80, 1);
      m_data->addConstraint(std::move(p));
    }
  }

  void readSkins() {
    m_in.section("skins");
    // The default skin: its slot list alone. Kept when it lists no slot, as
    // the JSON export writes an empty default skin: scripts see the same skins.
    auto fallback = std::make_unique<Skin>("default");
    readSlotList(*fallback);
    // The pointer stays good after the move below, which passes on ownership and leaves the Skin
    // where it is.
    m_data->defaultSkin = fallback.get();
    m_skins.push_back(m_data->addSkin(std::move(fallback)));
    const int n = m_in.count(7, "skins");
    for (int i = 0; i < n; ++i) {
      const std::string name = requiredName("a skin");
      if (m_data->findSkin(name)) m_in.fail("skin " + name + " is defined twice");
      auto skin = std::make_unique<Skin>(name);
      if (m_nonessential) m_in.skip(4);  // editor colour
      const int bones = static_cast<int>(m_data->bones.size());
      for (int b = 0, count = m_in.count(1, "bones"); b < count; ++b) skin->bones.push_back(m_in.index(bones, "bone"));
      static const std::pair<ConstraintType, const char*> kKinds[] = {{ConstraintType::Ik, "ik constraint"},
                                                                      {ConstraintType::Transform, "transform constraint"},
                                                                      {ConstraintType::Path, "path constraint"},
                                                                      {ConstraintType::Physics, "physics constraint"}};
      // The file holds one list for each kind in this order, and an index counts within its own
      // kind, so the table must not be reordered.
      for (const auto& [type, kind] : kKinds) {
        const int size = constraintCount(type);
        for (int c = 0, count = m_in.count(1, "constraints"); c < count; ++c)
          skin->constraints.push_back(m_data->constraint(type, m_in.index(size, kind)));
      }
      readSlotList(*skin);
      if (name == "default") m_data->defaultSkin = skin.get();
      m_skins.push_back(m_data->addSkin(std::move(skin)));
    }
  }

  int constraintCount(ConstraintType type) const {
    switch (type) {
      case ConstraintType::Ik: return static_cast<int>(m_data->ikConstraints.size());
      case ConstraintType::Transform: return static_cast<int>(m_data->transformConstraints.size());
      case ConstraintType::Path: return static_cast<int>(m_data->pathConstraints.size());
      case ConstraintType::Physics: return static_cast<int>(m_data->physicsConstraints.size());
    }
    return 0;
  }

  void readSlotList(Skin& skin) {
    const int slots = m_in.count(2, "skin slots");
    for (int i = 0; i < slots; ++i) {
      const int slot = m_in.index(static_cast<int>(m_data->slots.size()), "slot");
      for (int a = 0, n = m_in.count(2, "attachments"); a < n; ++a) {
        const size_t at = m_in.offset();
        std::string key;
        if (!sref(&key)) m_in.fail("an attachment without a name", at);
        // The attachment is filed under the placeholder name, which may differ from its own name.
        // A null result was read past but is not kept, so the skin has nothing under that key.
        if (Attachment* attachment = readAttachment(key, slot, skin.getName())) skin.setAttachment(slot, key, attachment);
      }
    }
  }

  // Without an atlas the skeleton still loads, with null regions that SkeletonBatch leaves
  // undrawn. With one, a missing region fails the load.
  const AtlasRegion* findRegion(const std::string& path, const std::string& attachment) {
    if (!m_atlas) return nullptr;
    const AtlasRegion* region = m_atlas->findRegion(path);
    if (!region) m_in.fail("attachment " + attachment + ": region " + path + " is not in the atlas");
    return region;
  }

  // Unweighted x, y pairs, or per vertex an influence count and the influences, scaled.
  void readVertices(VertexAttachment* a, int vertexCount, bool weighted) {
    a->vertexCount = vertexCount;
    if (!weighted) {
      // Checked before the resize, so a false count cannot claim memory the file does not back.
      m_in.need(static_cast<size_t>(vertexCount) * 8);
      a->vertices.resize(static_cast<size_t>(vertexCount) * 2);
      for (float& v : a->vertices) v = m_in.number() * m_scale;
      return;
    }
    // A weighted vertex puts its influence count and bone indices in bones, and x, y, weight for
    // each influence in vertices. Bones 2 and 5 give 2, 2, 5 and six numbers. The weight is a
    // share, not a length, so it is not scaled.
    const int bones = static_cast<int>(m_data->bones.size());
    for (int v = 0; v < vertexCount; ++v) {
      const int count = m_in.count(13, "influences");
      a->bones.push_back(count);
      for (int k = 0; k < count; ++k) {
        a->bones.push_back(m_in.index(bones, "bone"));
        a->vertices.push_back(m_in.number() * m_scale);
        a->vertices.push_back(m_in.number() * m_scale);
        a->vertices.push_back(m_in.number());
      }
    }
  }

  int vertexCount(const std::string& what) {
    const size_t at = m_in.offset();
    const int count = m_in.varint();
    // Mesh triangles keep vertex indices as 16-bit values; with this bound the highest index is
    // 65534.
    if (count > 65535) m_in.fail(what + ": too many vertices", at);
    return count;
  }

  std::unique_ptr<Sequence> readSequence(const std::string& path, const std::string& attachment) {
    auto sequence = std::make_unique<Sequence>();
    const size_t at = m_in.offset();
    sequence->count = m_in.varint();
    if (sequence->count < 1 || sequence->count > kMaxSequenceFrames)
      m_in.fail("attachment " + attachment + ": bad sequence frame count", at);
    sequence->start = m_in.varint();
    sequence->digits = std::min(m_in.varint(), 32);
    sequence->setupIndex = m_in.varint();
    // Charges the path for the whole sequence before the frames are built: 20 characters and 100
    // frames count as 2000 bytes.
    copyText(path.size() * static_cast<size_t>(sequence->count));
    // regions[i] is frame i, and drawing indexes it that way, so the frames have to be added in
    // order.
    for (int i = 0; i < sequence->count; ++i)
      sequence->regions.push_back(findRegion(sequenceFramePath(path, *sequence, i), attachment));
    return sequence;
  }

  void computeMeshUVs(MeshAttachment& a) {
    // Charged first, since a sequence needs a set of UVs for every frame and the limit should stop
    // the load before they are made.
    spend(sequenceValues(a));
    setUpMeshUVs(m_atlas, a);
  }

  // The low three bits of the flags are the type, and most higher bits change meaning with it:
  // 0x80 is a rotation for a region, weights for a mesh and inherited deform for a linked mesh.
  // m_data owns the result; the returned pointer is a plain reference. Null means the attachment
  // was read but not kept.
  Attachment* readAttachment(const std::string& placeholder, int slot, const std::string& skin) {
    const std::string what = "attachment " + placeholder;
    const size_t at = m_in.offset();
    const uint8_t flags = m_in.byte();
    const int type = flags & 7;
    std::string name = placeholder;
    if (flags & 0x08) sref(&name);
    std::unique_ptr<Attachment> owned;
    if (type == 0 || type == 2 || type == 3) {  // region, mesh, linked mesh
      std::string path = name;
      // Names fall back in steps: the path to the attachment's name, and the name to the
      // placeholder. A null text leaves the fallback in place.
      if (flags & 0x10) sref(&path);
      const Color color = flags & 0x20 ? m_in.rgba() : Color{};
      std::unique_ptr<Sequence> sequence = flags & 0x40 ? readSequence(path, placeholder) : nullptr;
      if (type == 0) {
        auto a = std::make_unique<RegionAttachment>();
        a->color = color;
        a->rotation = optional(flags & 0x80, 0);
        a->x = m_in.number() * m_scale;
        a->y = m_in.number() * m_scale;
        a->scaleX = m_in.number();
        a->scaleY = m_in.number();
        a->width = m_in.number() * m_scale;
        a->height = m_in.number() * m_scale;
        a->sequence = std::move(sequence);
        // With a sequence the region stays unset, because drawing takes it from the current frame.
        if (!a->sequence) a->region = findRegion(path, placeholder);
        spend(sequenceValues(*a));
        setUpRegion(*a);
        owned = std::move(a);
      } else {
        auto a = std::make_unique<MeshAttachment>();
        a->color = color;
        a->sequence = std::move(sequence);
        a->region = a->sequence ? a->sequence->regions[static_cast<size_t>(a->sequence->frame(-1))]
                                : findRegion(path, placeholder);
        if (type == 3) {
          a->inheritDeform = flags & 0x80;
          // Braced values are worked out left to right, so the skin index is read before the
          // offset is taken. As arguments of an ordinary call, the two could run in either order.
          LinkedMesh link{a.get(), std::string(), m_in.varint(), slot, m_in.offset()};
          if (!sref(&link.parent)) m_in.fail(what + ": a linked mesh without a parent");
          m_linked.push_back(std::move(link));
          if (m_nonessential) m_in.skip(8);  // width, height
        } else {
          readMesh(*a, flags & 0x80, what);
        }
        owned = std::move(a);
      }
    } else if (type == 1) {
      auto a = std::make_unique<BoundingBoxAttachment>();
      readVertices(a.get(), vertexCount(what), flags & 0x10);
      if (m_nonessential) m_in.skip(4);  // editor colour
      owned = std::move(a);
    } else if (type == 4) {
      auto a = std::make_unique<PathAttachment>();
      a->closed = flags & 0x10;
      a->constantSpeed = flags & 0x20;
      readVertices(a.get(), vertexCount(what), flags & 0x40);
      // One length for every three vertices: 12 vertices give 4 lengths.
      const int lengths = a->vertexCount / 3;
      m_in.need(static_cast<size_t>(lengths) * 4);
      a->lengths.resize(static_cast<size_t>(lengths));
      for (float& l : a->lengths) l = m_in.number() * m_scale;
      if (m_nonessential) m_in.skip(4);
      owned = std::move(a);
    } else if (type == 6) {
      auto a = std::make_unique<ClippingAttachment>();
      const int end = m_in.index(static_cast<int>(m_data->slots.size()), "slot");
      // Its own slot as the end clips to the last slot, as no end does.
      a->endSlot = end == slot ? -1 : end;
      const int count = vertexCount(what);
      readVertices(a.get(), count, flags & 0x10);
      if (m_nonessential) m_in.skip(4);
      // Tested after the whole attachment has been read, so the next one starts at the right byte
      // although this one is dropped.
      if (static_cast<size_t>(count) > kMaxClippingPoints) {
        notApplied("clipping polygon of " + std::to_string(count) + " points (" + placeholder + " in skin " + skin +
                   ")");
        return nullptr;
      }
      owned = std::move(a);
    } else {
      // Point attachments have no known layout here, so nothing after one can be found.
      m_in.fail(what + (type == 5 ? ": point attachments are not read" : ": unknown type " + std::to_string(type)),
                at);
    }
    owned->name = name;
    Attachment* raw = owned.get();
    m_data->attachments.push_back(std::move(owned));
    return raw;
  }

  void readMesh(MeshAttachment& a, bool weighted, const std::string& what) {
    a.hullLength = m_in.varint();
    const int count = vertexCount(what);
    readVertices(&a, count, weighted);
    m_in.need(static_cast<size_t>(count) * 8);
    a.regionUVs.resize(static_cast<size_t>(count) * 2);
    for (float& uv : a.regionUVs) uv = m_in.number();
    // The triangle count follows from the vertices and the hull.
    const int64_t triangles = 3 * (2 * int64_t(count) - a.hullLength - 2);
    if (triangles < 0) m_in.fail(what + ": a hull larger than the mesh");
    // An index takes at least one byte, so a larger count cannot be true; this bounds the reserve
    // below.
    if (static_cast<uint64_t>(triangles) > m_in.left()) m_in.fail(what + ": triangles beyond the end of the file");
    a.triangles.reserve(static_cast<size_t>(triangles));
    for (int64_t t = 0; t < triangles; ++t)
      a.triangles.push_back(static_cast<unsigned short>(m_in.index(count, "vertex")));
    if (m_nonessential) {
      // The edges are read and dropped. They have varying sizes, so they cannot be skipped in one
      // step.
      for (int e = 0, n = m_in.count(1, "edges"); e < n; ++e) m_in.varint();
      m_in.skip(8);  // width, height
    }
    // Comes last because it works from regionUVs; a linked mesh gets the same step once its
    // geometry is in place.
    computeMeshUVs(a);
  }

  // Runs after the last skin because a parent may belong to a skin that comes later in the file
  // than the mesh linked to it.
  void resolveLinkedMeshes() {
    for (const LinkedMesh& link : m_linked) {
      const Skin* skin = link.skin < static_cast<int>(m_skins.size()) ? m_skins[static_cast<size_t>(link.skin)] : nullptr;
      if (!skin) m_in.fail("linked mesh: skin " + std::to_string(link.skin) + " is not defined", link.at);
      const Attachment* parent = skin->getAttachment(link.slot, link.parent);
      // The cast below is valid for meshes alone, so the type has to be checked first.
      if (!parent || parent->type != AttachmentType::Mesh)
        m_in.fail("linked mesh: parent " + link.parent + " is no mesh", link.at);
      const auto& source = *static_cast<const MeshAttachment*>(parent);
      // Charges the geometry taken over from the parent: a link is a few bytes in the file, yet
      // many of them to one big mesh would otherwise multiply its data.
      spend(geometryValues(source));
      linkMesh(*link.mesh, source);
      computeMeshUVs(*link.mesh);
    }
  }

  void readEvents() {
    m_in.section("events");
    for (int i = 0, n = m_in.count(8, "events"); i < n; ++i) {
      EventData data;
      data.name = requiredName("an event");
      if (m_data->findEvent(data.name)) m_in.fail("event " + data.name + " is defined twice");
      data.intValue = m_in.svarint();
      data.floatValue = m_in.number();
      data.stringValue = m_in.text();
      // A null path means no audio, and then no volume or balance follows. An empty path that is
      // not null still counts as audio, so this flag, not the text, is kept for the event's keys.
      const bool audio = m_in.string(&data.audioPath);
      if (audio) {
        data.volume = m_in.number();
        data.balance = m_in.number();
      }
      m_eventAudio.push_back(audio);
      m_data->addEvent(std::move(data));
    }
  }

  // Timelines of one animation, by section, added in the order the JSON reader adds them.
  struct Sections {
    std::vector<std::unique_ptr<Timeline>> bones, slots, attachments, ik, transform, path, physics, events, drawOrder;
  };

  void readAnimations() {
    m_in.section("animations");
    for (int i = 0, n = m_in.count(10, "animations"); i < n; ++i) {
      m_in.section("animations");
      auto anim = std::make_unique<Animation>();
      anim->name = requiredName("an animation");
      if (m_data->findAnimation(anim->name)) m_in.fail("animation " + anim->name + " is defined twice");
      m_in.varint();  // the number of timelines: it only sizes storage
      // Reset for each animation, or the keys skipped in one would lengthen the next.
      m_skippedDuration = 0;
      Sections s;
      // The read calls follow the file's order, which differs from the order in which the
      // timelines are added below. Both orders matter, so neither can be made to follow the other.
      readSlotTimelines(s.slots);
      readBoneTimelines(s.bones);
      readIkTimelines(s.ik);
      readTransformTimelines(s.transform);
      readPathTimelines(s.path);
      readPhysicsTimelines(s.physics);
      readAttachmentTimelines(s.attachments, anim->name);
      readDrawOrder(s.drawOrder);
      readEventKeys(s.events);
      for (auto* list : {&s.bones, &s.slots, &s.attachments, &s.ik, &s.transform, &s.path, &s.physics, &s.events,
                         &s.drawOrder})
        for (auto& tl : *list) anim->timelines.push_back(std::move(tl));
      // Starts from the keys that were read but not applied, so dropping them does not shorten the
      // animation: skipped keys up to 2.0 and applied ones up to 1.5 give 2.0.
      anim->duration = m_skippedDuration;
      for (const auto& tl : anim->timelines) anim->duration = std::max(anim->duration, tl->duration());
      m_data->addAnimation(std::move(anim));
    }
  }

  // A key time, at or after the previous one.
  float keyTime(float previous, bool first) {
    const size_t at = m_in.offset();
    const float t = m_in.number();
    // Equal times pass: 0.5 may follow 0.5, but 0.4 may not. The first key need only be 0 or
    // later.
    if (!(t >= 0) || (!first && t < previous)) m_in.fail("keys out of order", at);
    return t;
  }

  using ValueReader = std::function<void(float* out)>;

  // The bezier handles of the segment before key `key` (valueCount values, or
  // one 0-to-1 value for deform keys), absolute, kept within the segment.
  void readBezier(CurveTimeline& tl, int key, int values, float valueScale) {
    // Needs key to be at least 1 and already added, since both ends of the segment are looked up.
    const float t0 = tl.times[static_cast<size_t>(key - 1)], t1 = tl.times[static_cast<size_t>(key)];
    for (int j = 0; j < values; ++j) {
      // Handles lie by segment, then by value, four floats each: for key 2, four values and j = 1
      // the start is (1 * 4 + 1) * 4 = 20.
      float* h = &tl.bezier[(static_cast<size_t>(key - 1) * static_cast<size_t>(tl.valueCount) + j) * 4];
      for (int c = 0; c < 4; ++c) h[c] = m_in.number();
      // The four floats are time, value, time, value, so the scale goes to the second and fourth
      // alone.
      h[1] *= valueScale;
      h[3] *= valueScale;
      // With both handle times inside the segment, time cannot run backward along the curve. clamp
      // needs t0 <= t1, which keyTime has made sure of.
      h[0] = std::clamp(h[0], t0, t1);
      h[2] = std::clamp(h[2], t0, t1);
    }
  }

  // The curve is stored at key - 1, the key its segment starts from. Type 0 leaves the segment as
  // addKey made it.
  void readCurveType(CurveTimeline& tl, int key, float valueScale) {
    const size_t at = m_in.offset();
    switch (m_in.byte()) {
      case 0: break;
      case 1: tl.curves[static_cast<size_t>(key - 1)] = CurveType::Stepped; break;
      case 2:
        tl.curves[static_cast<size_t>(key - 1)] = CurveType::Bezier;
        readBezier(tl, key, tl.valueCount, valueScale);
        break;
      default: m_in.fail("unknown curve type", at);
    }
  }

  // The curved body: frames of a time and the values, each later frame with
  // the curve of the segment that ends at it.
  template <class T>
  std::unique_ptr<T> curved(std::unique_ptr<T> tl, size_t valueBytes, const ValueReader& read, float valueScale) {
    const int frames = m_in.count(4 + valueBytes, "keys");
    m_in.varint();  // the number of bezier values: it only sizes storage
    for (int i = 0; i < frames; ++i) {
      // The time is read before addKey changes the list it is compared with. The value pointer
      // below is taken after addKey and used at once, because the next key may move the values.
      const int k = tl->addKey(keyTime(i ? tl->times.back() : 0, i == 0));
      read(&tl->values[static_cast<size_t>(k) * static_cast<size_t>(tl->valueCount)]);
      if (i > 0) readCurveType(*tl, k, valueScale);
    }
    return tl;
  }

  std::vector<float> keyTimes(size_t bytesAfterTime) {
    const int frames = m_in.count(4 + bytesAfterTime, "keys");
    std::vector<float> times;
    times.reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) times.push_back(keyTime(i ? times.back() : 0, i == 0));
    return times;
  }

  void readSlotTimelines(std::vector<std::unique_ptr<Timeline>>& out) {
    m_in.section("slot timelines");
    const int slots = static_cast<int>(m_data->slots.size());
    for (int i = 0, n = m_in.count(2, "slots"); i < n; ++i) {
      const int slot = m_in.index(slots, "slot");
      for (int t = 0, kinds = m_in.count(2, "timelines"); t < kinds; ++t) {
        const size_t at = m_in.offset();
        const int type = m_in.byte();
        if (type == 0) {
          auto tl = std::make_unique<AttachmentTimeline>(slot);
          // Attachment keys do not blend, so they have no curves and are read here instead of
          // through curved: four bytes of time and at least one for the name.
          const int frames = m_in.count(5, "keys");
          for (int k = 0; k < frames; ++k) {
            tl->times.push_back(keyTime(k ? tl->times.back() : 0, k == 0));
            tl->names.push_back(srefText());
          }
          out.push_back(std::move(tl));
          continue;
        }
        using M = ColorTimeline::Mode;
        Input& in = m_in;
        switch (type) {
          case 1:
            out.push_back(curved(std::make_unique<ColorTimeline>(M::RGBA, slot), 4, [&in](float* v) {
              const Color c = in.rgba();
              v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
            }, 1.f));
            break;
          case 2:
            out.push_back(curved(std::make_unique<ColorTimeline>(M::RGB, slot), 3, [&in](float* v) { in.rgb(v); }, 1.f));
            break;
          case 3:
            // The light colour fills values 0 to 3 and the dark colour 4 to 6, in 7 bytes: four
            // for the first and three for the second.
            out.push_back(curved(std::make_unique<ColorTimeline>(M::RGBA2, slot), 7, [&in](float* v) {
              const Color c = in.rgba();
              v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
              in.rgb(v + 4);
            }, 1.f));
            break;
          case 4:
            out.push_back(curved(std::make_unique<ColorTimeline>(M::RGB2, slot), 6, [&in](float* v) {
              in.rgb(v);
              in.rgb(v + 3);
            }, 1.f));
            break;
          case 5:
            // Alpha on its own is stored as a 4-byte number, unlike the colour kinds above, whose
            // channels take a byte each.
            out.push_back(
                curved(std::make_unique<ColorTimeline>(M::Alpha, slot), 4, [&in](float* v) { v[0] = in.number(); }, 1.f));
            break;
          default: m_in.fail("unknown slot timeline type " + std::to_string(type), at);
        }
      }
    }
  }

  void readBoneTimelines(std::vector<std::unique_ptr<Timeline>>& out) {
    m_in.section("bone timelines");
    using P = BoneTimeline::Property;
    // The type number in the file is the place in this table, so the order is part of the format:
    // 7 is Shear.
    static const P kProperties[] = {P::Rotate, P::Translate, P::TranslateX, P::TranslateY, P::Scale,
                                    P::ScaleX, P::ScaleY,    P::Shear,      P::ShearX,     P::ShearY};
    const int bones = static_cast<int>(m_data->bones.size());
    for (int i = 0, n = m_in.count(2, "bones"); i < n; ++i) {
      const int bone = m_in.index(bones, "bone");
      for (int t = 0, kinds = m_in.count(2, "timelines"); t < kinds; ++t) {
        const size_t at = m_in.offset();
        const int type = m_in.byte();
        if (type == 10) {
          // Inheritance keys are not applied; their keys still count toward the duration.
          const int frames = m_in.count(5, "keys");
          float previous = 0;
          for (int k = 0; k < frames; ++k) {
            // The keys are still checked for order, and the mode byte after each is read past.
            previous = keyTime(previous, k == 0);
            m_in.byte();
          }
          if (frames) m_skippedDuration = std::max(m_skippedDuration, previous);
          notApplied("bone timeline \"inherit\" (bone " + m_data->bones[static_cast<size_t>(bone)].name + ")");
          continue;
        }
        if (type > 9) m_in.fail("unknown bone timeline type " + std::to_string(type), at);
        const P property = kProperties[type];
        const bool translate = property == P::Translate || property == P::TranslateX || property == P::TranslateY;
        // Translation is a length and takes the skeleton's scale; rotation, scale and shear do
        // not. The same factor goes to curved for the bezier handles, so a curve keeps its shape
        // against its keys.
        const float scale = translate ? m_scale : 1.f;
        auto tl = std::make_unique<BoneTimeline>(property, bone);
        const int values = tl->valueCount;
        Input& in = m_in;
        out.push_back(curved(std::move(tl), 4 * static_cast<size_t>(values), [&in, values, scale](float* v) {
          for (int j = 0; j < values; ++j) v[j] = in.number() * scale;
        }, scale));
      }
    }
  }

  void readIkTimelines(std::vector<std::unique_ptr<Timeline>>& out) {
    m_in.section("ik timelines");
    const int constraints = static_cast<int>(m_data->ikConstraints.size());
    for (int i = 0, n = m_in.count(3, "ik constraints"); i < n; ++i) {
      auto tl = std::make_unique<IkConstraintTimeline>(m_in.index(constraints, "ik constraint"));
      const int frames = m_in.count(5, "keys");
      m_in.varint();  // the number of bezier values
      for (int k = 0; k < frames; ++k) {
        // Here the flags come before the time, and the curve is part of them, which is why this
        // section does not use curved.
        const uint8_t flags = m_in.byte();
        const int key = tl->addKey(keyTime(k ? tl->times.back() : 0, k == 0));
        float* v = &tl->values[static_cast<size_t>(key) * 2];
        v[0] = (flags & 0x03) == 0x03 ? m_in.number() : flags & 0x01 ? 1.f : 0.f;
        v[1] = optional(flags & 0x04, 0) * m_scale;
        // These three lists run parallel to times, so one entry is added to each for every key.
        tl->bendDirections.push_back(flags & 0x08 ? 1 : -1);
        tl->compress.push_back(flags & 0x10);
        tl->stretch.push_back(flags & 0x20);
        if (k == 0) continue;
        // The curve of the segment before this key: stepped or bezier (mix, then softness in lengths).
        if (flags & 0x80) {
          tl->curves[static_cast<size_t>(key - 1)] = CurveType::Bezier;
          // Read unscaled, because the first value is a mix. The second, softness, is a length, so
          // its handle values are scaled afterwards: for key 1 its handles start at 4, and
          // elements 5 and 7 change.
          readBezier(*tl, key, 2, 1.f);
          float* h = &tl->bezier[(static_cast<size_t>(key - 1) * 2 + 1) * 4];
          h[1] *= m_scale;
          h[3] *= m_scale;
        } else if (flags & 0x40) {
          tl->curves[static_cast<size_t>(key - 1)] = CurveType::Stepped;
        }
      }
      out.push_back(std::move(tl));
    }
  }

  void readTransformTimelines(std::vector<std::unique_ptr<Timeline>>& out) {
    m_in.section("transform timelines");
    const int constraints = static_cast<int>(m_data->transformConstraints.size());
    Input& in = m_in;
    for (int i = 0, n = m_in.count(3, "transform constraints"); i < n; ++i) {
      auto tl = std::make_unique<TransformConstraintTimeline>(m_in.index(constraints, "transform constraint"));
      // Six numbers of 4 bytes, read without the skeleton's scale.
      out.push_back(curved(std::move(tl), 24, [&in](float* v) {
        for (int j = 0; j < 6; ++j) v[j] = in.number();
      }, 1.f));
    }
  }

  void readPathTimelines(std::vector<std::unique_ptr<Timeline>>& out) {
    m_in.section("path timelines");
    using P = PathConstraintTimeline::Property;
    const int constraints = static_cast<int>(m_data->pathConstraints.size());
    Input& in = m_in;
    for (int i = 0, n = m_in.count(2, "path constraints"); i < n; ++i) {
      const int index = m_in.index(constraints, "path constraint");
      const PathConstraintData& data = m_data->pathConstraints[static_cast<size_t>(index)];
      for (int t = 0, kinds = m_in.count(2, "timelines"); t < kinds; ++t) {
        const size_t at = m_in.offset();
        const int type = m_in.byte();
        if (type > 2) m_in.fail("unknown path timeline type " + std::to_string(type), at);
        const P property = type == 0 ? P::Position : type == 1 ? P::Spacing : P::Mix;
        const float scale = type == 0 ? positionScale(data, m_scale) : type == 1 ? spacingScale(data, m_scale) : 1.f;
        auto tl = std::make_unique<PathConstraintTimeline>(property, index);
        const int values = tl->valueCount;
        out.push_back(curved(std::move(tl), 4 * static_cast<size_t>(values), [&in, values, scale](float* v) {
          for (int j = 0; j < values; ++j) v[j] = in.number() * scale;
        }, scale));
      }
    }
  }

  void readPhysicsTimelines(std::vector<std::unique_ptr<Timeline>>& out) {
    m_in.section("physics timelines");
    using P = PhysicsConstraintTimeline::Property;
    const int constraints = static_cast<int>(m_data->physicsConstraints.size());
    Input& in = m_in;
    for (int i = 0, n = m_in.count(2, "physics constraints"); i < n; ++i) {
      // 0 keys every constraint whose value is global; the others are an index + 1.
      const int index = m_in.index(constraints + 1, "physics constraint") - 1;
      for (int t = 0, kinds = m_in.count(2, "timelines"); t < kinds; ++t) {
        const size_t at = m_in.offset();
        const int type = m_in.byte();
        if (type == 8) {
          auto tl = std::make_unique<PhysicsResetTimeline>(index);
          // Reset keys have a time and nothing more, so no bytes are allowed for after it.
          tl->times = keyTimes(0);
          out.push_back(std::move(tl));
          continue;
        }
        static const int kNone = -1;
        static const int kProperty[] = {static_cast<int>(P::Inertia), static_cast<int>(P::Strength),
                                        static_cast<int>(P::Damping), kNone,
                                        static_cast<int>(P::Mass),    static_cast<int>(P::Wind),
                                        static_cast<int>(P::Gravity), static_cast<int>(P::Mix)};
        // The range is tested first, so the table is not read past its end.
        if (type > 7 || kProperty[type] == kNone)
          m_in.fail("unknown physics timeline type " + std::to_string(type), at);
        out.push_back(curved(std::make_unique<PhysicsConstraintTimeline>(static_cast<P>(kProperty[type]), index), 4,
                             [&in](float* v) { v[0] = in.number(); }, 1.f));
      }
    }
  }

  void readAttachmentTimelines(std::vector<std::unique_ptr<Timeline>>& out, const std::string& animation) {
    m_in.section("attachment timelines");
    const int slots = static_cast<int>(m_data->slots.size());
    for (int i = 0, n = m_in.count(2, "skins"); i < n; ++i) {
      const int skinIndex = m_in.index(static_cast<int>(m_skins.size()), "skin");
      const Skin* skin = m_skins[static_cast<size_t>(skinIndex)];
      for (int s = 0, slotCount = m_in.count(2, "slots"); s < slotCount; ++s) {
        const int slot = m_in.index(slots, "slot");
        for (int e = 0, entries = m_in.count(3, "timelines"); e < entries; ++e) {
          const size_t at = m_in.offset();
          std::string key;
          if (!sref(&key)) m_in.fail("keys of an attachment without a name", at);
          // May be null when the skin has no such attachment. The keys are still read to reach the
          // next timeline, then noted as not applied.
          const Attachment* a = skin->getAttachment(slot, key);
          // The element text is built for every timeline, even where it goes unused, so its size
          // is charged each time.
          copyText(key.size() + skin->getName().size() + m_data->slots[static_cast<size_t>(slot)].name.size());
          const std::string element = key + " (skin " + skin->getName() + ", slot " +
                                      m_data->slots[static_cast<size_t>(slot)].name + ")";
          const size_t typeAt = m_in.offset();
          const int type = m_in.byte();
          if (type == 0) readDeformKeys(out, a, slot, element);
          else if (type == 1) readSequenceKeys(out, a, slot, element);
          else m_in.fail("unknown attachment timeline type " + std::to_string(type) + " in animation " + animation, typeAt);
        }
      }
    }
  }

  void readDeformKeys(std::vector<std::unique_ptr<Timeline>>& out, const Attachment* a, int slot,
                      const std::string& element) {
    const bool applied = isVertexAttachment(a);
    const auto* target = applied ? static_cast<const VertexAttachment*>(a) : nullptr;
    auto tl = std::make_unique<DeformTimeline>(slot, target);
    const size_t length = target ? target->deformLength() : 0;
    const int frames = m_in.count(5, "keys");
    m_in.varint();  // the number of bezier values
    for (int k = 0; k < frames; ++k) {
      const int key = tl->addKey(keyTime(k ? tl->times.back() : 0, k == 0));
      // In deform keys the curve comes before the values, the reverse of curved.
      if (k > 0) readCurveType(*tl, key, 1.f);
      const size_t at = m_in.offset();
      const int n = m_in.count(4, "deform values");
      // The start is stored only when there are values; reading it for an empty key would take a
      // byte of the next one.
      const int start = n > 0 ? m_in.varint() : 0;
      if (!applied) {
        m_in.skip(static_cast<size_t>(n) * 4);
        continue;
      }
      // Added as size_t, so two large ints cannot overflow. A start of 4 with 6 values fails for a
      // length of 8.
      if (static_cast<size_t>(start) + static_cast<size_t>(n) > length) m_in.fail("offsets past the attachment", at);
      spend(length);
      // A key stores the changed stretch alone and is spread to full length with zeros: length 8,
      // start 2 and 3 values give 0, 0, a, b, c, 0, 0, 0. A key of a few bytes can thus grow
      // large, hence the charge before it.
      std::vector<float> offsets(length, 0.f);
      for (int v = 0; v < n; ++v) offsets[static_cast<size_t>(start + v)] = m_in.number() * m_scale;
      tl->offsets.push_back(std::move(offsets));
    }
    if (!applied) {
      notApplied(std::string("deform keys of ") + (a ? "the region or point " : "the missing attachment ") + element);
      // This timeline was filled for its key times alone; they count toward the duration and the
      // rest is dropped.
      if (frames) m_skippedDuration = std::max(m_skippedDuration, tl->times.back());
      return;
    }
    out.push_back(std::move(tl));
  }

  void readSequenceKeys(std::vector<std::unique_ptr<Timeline>>& out, const Attachment* a, int slot,
                        const std::string& element) {
    auto tl = std::make_unique<SequenceTimeline>(slot, a);
    static const SequenceMode kModes[] = {SequenceMode::Hold,        SequenceMode::Once,        SequenceMode::Loop,
                                          SequenceMode::Pingpong,    SequenceMode::OnceReverse, SequenceMode::LoopReverse,
                                          SequenceMode::PingpongReverse};
    const int frames = m_in.count(12, "keys");
    for (int k = 0; k < frames; ++k) {
      tl->times.push_back(keyTime(k ? tl->times.back() : 0, k == 0));
      const int32_t packed = m_in.i32();
      SequenceTimeline::Key key;
      // The low four bits are the mode and the rest the index: 0x32 is mode 2, Loop, at index 3.
      const int mode = packed & 0xf;
      key.mode = SequenceMode::Hold;
      if (mode < 7) key.mode = kModes[mode];
      else notApplied("sequence mode " + std::to_string(mode) + " of " + element + ", held");
      key.index = packed >> 4;
      key.delay = m_in.number();
      tl->keys.push_back(key);
    }
    if (!sequenceOf(a)) {
      notApplied("sequence keys of " + std::string(a ? "" : "the missing attachment ") + element +
                 (a ? ", which has no sequence" : ""));
      if (frames) m_skippedDuration = std::max(m_skippedDuration, tl->times.back());
      return;
    }
    out.push_back(std::move(tl));
  }

  void readDrawOrder(std::vector<std::unique_ptr<Timeline>>& out) {
    m_in.section("draw order");
    const int frames = m_in.count(5, "keys");
    if (frames == 0) return;
    auto tl = std::make_unique<DrawOrderTimeline>();
    const int slotCount = static_cast<int>(m_data->slots.size());
    for (int k = 0; k < frames; ++k) {
      tl->times.push_back(keyTime(k ? tl->times.back() : 0, k == 0));
      const int changes = m_in.count(2, "offsets");
      // A key without changes keeps an empty order instead of a full list, so it costs nothing
      // toward the limit.
      if (changes == 0) {
        tl->orders.emplace_back();
        continue;
      }
      spend(static_cast<size_t>(slotCount));
      // order maps a place to its slot, with -1 for a place still free; listed marks the slots
      // that were moved.
      std::vector<int> order(static_cast<size_t>(slotCount), -1);
      std::vector<bool> listed(static_cast<size_t>(slotCount), false);
      for (int c = 0; c < changes; ++c) {
        const int slot = m_in.index(slotCount, "slot");
        const size_t at = m_in.offset();
        // A 32-bit two's-complement offset written as an unsigned varint.
        const int64_t place = slot + int64_t(static_cast<int32_t>(m_in.varint32()));
        // A slot may be moved once and a place filled once. Together with the range test, this
        // keeps the order a permutation of the slots.
        if (place < 0 || place >= slotCount || listed[static_cast<size_t>(slot)] || order[static_cast<size_t>(place)] >= 0)
          m_in.fail("bad offset", at);
        order[static_cast<size_t>(place)] = slot;
        listed[static_cast<size_t>(slot)] = true;
      }
      // The slots that were not moved fill the free places in setup order. With 4 slots and slot 3
      // moved by -2 to place 1, the order is 0, 3, 1, 2. The search cannot run off the end, since
      // there are as many free places as unlisted slots.
      size_t next = 0;
      for (int slot = 0; slot < slotCount; ++slot) {
        if (listed[static_cast<size_t>(slot)]) continue;
        while (order[next] >= 0) ++next;
        order[next] = slot;
      }
      tl->orders.push_back(std::move(order));
    }
    out.push_back(std::move(tl));
  }

  void readEventKeys(std::vector<std::unique_ptr<Timeline>>& out) {
    m_in.section("event keys");
    const int frames = m_in.count(12, "keys");
    if (frames == 0) return;
    auto tl = std::make_unique<EventTimeline>();
    for (int k = 0; k < frames; ++k) {
      Event e;
      e.time = keyTime(k ? tl->times.back() : 0, k == 0);
      tl->times.push_back(e.time);
      const size_t index = static_cast<size_t>(m_in.index(static_cast<int>(m_data->events.size()), "event"));
      const EventData& data = m_data->events[index];
      // Points into m_data->events, so no event may be added once keys are being read: the list
      // could move and leave the pointer dangling.
      e.data = &data;
      e.intValue = m_in.svarint();
      e.floatValue = m_in.number();
      // The flag tells whether the key has a text of its own, which may be empty. Otherwise the
      // event's text is copied and charged, as a key of a few bytes could repeat a long one.
      if (m_in.boolean()) {
        e.stringValue = m_in.text();
      } else {
        copyText(data.stringValue.size());
        e.stringValue = data.stringValue;
      }
      // The event's volume and balance stand unless it has audio; then the key stores both, and
      // they must be read even if they are the same.
      e.volume = data.volume;
      e.balance = data.balance;
      if (m_eventAudio[index]) {
        e.volume = m_in.number();
        e.balance = m_in.number();
      }
      tl->events.push_back(std::move(e));
    }
    out.push_back(std::move(tl));
  }

  // One total for the whole load, counted in values, not bytes. Callers charge it before they
  // allocate.
  void spend(size_t values) {
    m_expanded += values;
    if (m_expanded > kMaxExpandedValues) m_in.fail("animation keys expand to too much data");
  }

  // A linked mesh waiting for its parent. The mesh pointer does not own: m_data->attachments does,
  // and since that list holds pointers, it can grow without moving the mesh. at is kept because
  // the reading position has long moved on when a link fails.
  struct LinkedMesh {
    MeshAttachment* mesh;
    std::string parent;
    int skin;
    int slot;
    size_t at;
  };

  Input m_in;
  // May be null; regions are then left null.
  const Atlas* m_atlas;
  float m_scale;
  bool m_nonessential = true;
  std::vector<std::string> m_strings;
  std::vector<bool> m_eventAudio;  // per event: keys of it hold a volume and a balance
  std::vector<Skin*> m_skins;  // by index in the file: the default skin first
  std::unique_ptr<SkeletonData> m_data;
  std::vector<LinkedMesh> m_linked;
  size_t m_expanded = 0;
  size_t m_copiedText = 0;
  float m_skippedDuration = 0;  // of the animation being read
  std::set<std::string> m_notAppliedSeen;
};

}  // namespace

std::string SkeletonBinary::binaryVersion(std::string_view bytes) {
  // The hash takes the first 8 bytes, so the version's length byte is at offset 8.
  std::string version = versionAt(bytes, 8);
  if (!version.empty()) return version;
  // The older header: the hash as a text of its own, then the version.
  if (bytes.empty()) return std::string();
  const size_t hashLength = static_cast<unsigned char>(bytes[0]);
  if (hashLength < 1 || hashLength > 64) return std::string();
  // The hash length is also stored plus one, which makes it the offset just past the hash: 27
  // characters are stored as 28 and fill bytes 1 to 27, so the version starts at 28.
  return versionAt(bytes, hashLength);
}

std::unique_ptr<SkeletonData> SkeletonBinary::readSkeletonData(std::string_view bytes, const std::string& name) {
  m_error.clear();
  if (bytes.size() > kMaxSkeletonFileBytes) {
    m_error = "file too large";
    return nullptr;
  }
  // Checked before the full read so that other kinds of files and older headers get a clear
  // message. binaryVersion has nothing to find at offset 8 by then, so what it returns comes from
  // the older header.
  if (versionAt(bytes, 8).empty()) {
    const std::string older = binaryVersion(bytes);
    m_error = older.empty() ? "header at byte 0: not a binary skeleton"
                            : "header: version " + older + " is not read: binary skeletons are read in version 4.2";
    return nullptr;
  }
  // A failure unwinds through the Reader, which still owns the partly filled data and frees it, so
  // the caller gets complete data or null.
  try {
    Reader reader(bytes, m_atlas, m_scale, name);
    return reader.read();
  } catch (const Failure& f) {
    m_error = f.what;
    return nullptr;
  }
}

}  // namespace spine
}  // namespace engine
