/*
 * Turns the text of a JSON skeleton into a SkeletonData. SkeletonJson::readSkeletonData parses the
 * text into a tree, and a Reader walks that tree section by section, replacing names by indices or
 * pointers into what it has already read, so the order of the sections matters. Bad input throws a
 * Failure from any depth, which readSkeletonData turns into an error text and a null result.
 * Features that are unknown but harmless to leave out are noted in the data instead. The Reader's
 * methods share the length scale, the flag for older or newer files and a budget for expanded
 * values.
 */
#include "engine/spine/SkeletonJson.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <set>

#include "engine/base/NumberConversion.h"
#include "engine/io/Json.h"
#include "engine/spine/Atlas.h"
#include "engine/spine/SkeletonReaderShared.h"

namespace engine {
namespace spine {

namespace {

// Carries the message from fail up to readSkeletonData, the one place that catches it. It has no
// base class, so other exceptions, such as a failed allocation, are not caught there and go on to
// the caller.
struct Failure {
  std::string what;
};

// Being marked as not returning lets functions such as inheritMode end in a call to it without a
// return value.
[[noreturn]] void fail(const std::string& what) { throw Failure{what}; }

// Gives -1 for a character that is no hex digit, so the caller has to test the sign before
// combining two digits.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// RRGGBBAA or RRGGBB (alpha FF).
Color parseColor(const std::string& hex, const char* where) {
  // With the length limited to 6 or 8, the loop below finds complete pairs and fills at most the
  // four channels.
  if (hex.size() != 6 && hex.size() != 8) fail(std::string("bad colour \"") + hex + "\" in " + where);
  float channel[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) fail(std::string("bad colour \"") + hex + "\" in " + where);
    // Two digits make one channel from 0 to 1: "80" gives (8 * 16 + 0) / 255, about 0.502, and
    // "FF" gives exactly 1. With six digits the loop ends after three channels and alpha keeps its
    // preset 1.
    channel[i] = (hi * 16 + lo) / 255.f;
  }
  return Color{channel[0], channel[1], channel[2], channel[3]};
}

Color colorField(const json::Value& v, const char* key, const Color& fallback, const char* where) {
  const json::Value* c = v.find(key);
  // A null counts as an absent field here, as it does in num, integer, text and member. Another
  // type than text fails rather than falling back.
  if (!c || c->isNull()) return fallback;
  if (!c->isString()) fail(std::string("bad colour in ") + where);
  return parseColor(c->string(), where);
}

// An absent or null field gives the fallback, while a field of the wrong type ends the whole read.
// The fallback is therefore the value the format assumes for an omitted field, not a cure for bad
// data.
float num(const json::Value& v, const char* key, float fallback) {
  const json::Value* n = v.find(key);
  if (!n || n->isNull()) return fallback;
  if (!n->isNumber()) fail(std::string("\"") + key + "\" is not a number");
  return saturateToFloat(n->number());
}

// Whole numbers: truncated, saturated at the int range.
int integer(const json::Value& v, const char* key, int fallback) {
  const json::Value* n = v.find(key);
  if (!n || n->isNull()) return fallback;
  if (!n->isNumber()) fail(std::string("\"") + key + "\" is not a number");
  return truncateToInt32(n->number());
}

// Absent, null and empty all come back as an empty string. Callers that must tell an empty text
// from an absent one have to look for the key themselves, as readEventKeys does.
std::string text(const json::Value& v, const char* key) {
  const json::Value* s = v.find(key);
  if (!s || s->isNull()) return std::string();
  if (!s->isString()) fail(std::string("\"") + key + "\" is not a text");
  return s->string();
}

// Built on text, so a field that is present but empty is refused in the same way as an absent one.
std::string requiredText(const json::Value& v, const char* key, const char* where) {
  std::string s = text(v, key);
  if (s.empty()) fail(std::string(where) + " without \"" + key + "\"");
  return s;
}

// Returns null for an absent or null field and fails on any other type than the one asked for, so
// a caller that gets a pointer can go through the items or members without testing the type again.
const json::Value* member(const json::Value& v, const char* key, json::Value::Type type) {
  const json::Value* m = v.find(key);
  if (!m || m->isNull()) return nullptr;
  if (m->type() != type) fail(std::string("\"") + key + "\" has the wrong type");
  return m;
}

// One wrong element fails the whole list instead of being dropped. The result thus has as many
// entries as the array, which the length checks on vertices, curves and texture points rely on.
std::vector<float> numbers(const json::Value& array, const char* what) {
  if (!array.isArray()) fail(std::string(what) + " is not a list");
  std::vector<float> out;
  out.reserve(array.size());
  for (const json::Value& n : array.items()) {
    if (!n.isNumber()) fail(std::string(what) + " holds a non-number");
    out.push_back(saturateToFloat(n.number()));
  }
  return out;
}

// The order here is the order in which readSkin collects a skin's constraints, kind by kind.
constexpr ConstraintType kConstraintTypes[] = {ConstraintType::Ik, ConstraintType::Transform, ConstraintType::Path,
                                               ConstraintType::Physics};

// The key of a kind's list at the top level, in skins and in animations.
const char* constraintKey(ConstraintType type) {
  switch (type) {
    case ConstraintType::Ik: return "ik";
    case ConstraintType::Transform: return "transform";
    case ConstraintType::Path: return "path";
    case ConstraintType::Physics: return "physics";
  }
  // Reached only by a value that has no case above. With no default in the switch, a compiler can
  // warn when a kind is added without its key.
  return "";
}

// Reads one document and is then used up, because read moves the finished data out of m_data. A
// second document needs a new Reader, also because the version flag, the budget and the linked
// meshes belong to the first.
class Reader {
 public:
  Reader(const Atlas* atlas, float scale, std::string name) : m_atlas(atlas), m_scale(scale) {
    m_data = std::make_unique<SkeletonData>();
    m_data->name = std::move(name);
  }

  // The calls follow what refers to what. Slots look up bones, constraints look up bones and
  // slots, skins look up all three, and animations look up everything including events. Moving a
  // call ahead of one it depends on would make valid names fail as not defined.
  std::unique_ptr<SkeletonData> read(const json::Value& root) {
    if (!root.isObject()) fail("the document is not an object");
    if (const json::Value* s = member(root, "skeleton", json::Value::Type::Object)) {
      m_data->version = text(*s, "spine");
      m_data->x = num(*s, "x", 0) * m_scale;
      m_data->y = num(*s, "y", 0) * m_scale;
      m_data->width = num(*s, "width", 0) * m_scale;
      m_data->height = num(*s, "height", 0) * m_scale;
      // The default of 100 is scaled like a value from the file. It applies when the skeleton
      // section is there without this field; with no such section, SkeletonData keeps its own
      // initial value.
      m_data->referenceScale = num(*s, "referenceScale", 100) * m_scale;
    }
    // Needs the version text stored just above, and has to run before anything calls mixField or
    // reads a curve, since those choose their form by this flag.
    m_v4 = detectVersion4(root);
    readBones(root);
    readSlots(root);
    readConstraints(root);
    readSkins(root);
    // Waits for all skins, because a linked mesh may name a parent in a skin that comes later in
    // the file. It comes before the animations because deform keys ask their mesh for its
    // deformLength.
    resolveLinkedMeshes();
    readEvents(root);
    readAnimations(root);
    noteSkippedSections(root);
    logNotApplied(*m_data);
    // A member is not moved implicitly on return and a unique_ptr cannot be copied, so the move
    // has to be written out. It leaves m_data null.
    return std::move(m_data);
  }

 private:
  // Sections this reader does not know are read past.
  void noteSkippedSections(const json::Value& root) {
    static const char* const kKnown[] = {"skeleton", "bones", "slots", "ik", "transform", "path", "physics",
                                         "skins", "events", "animations"};
    // Only top-level names are compared here. Unknown sections inside an animation are noted by
    // readAnimations, which also counts their key times.
    for (const json::Member& m : root.members())
      if (std::none_of(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return m.name == k; }))
        notApplied("section \"" + m.name + "\"");
  }

  void notApplied(const std::string& what) {
    // The set filters repeats and the vector keeps the notes in the order they first came up. An
    // unknown timeline kind on one bone is noted once even if ten animations use it, since that
    // note names the kind and the bone but no animation.
    if (m_notAppliedSeen.insert(what).second) m_data->notApplied.push_back(what);
  }

  // Keys read past still count toward the animation's duration.
  void skippedKeys(const json::Value& v) { m_skippedDuration = std::max(m_skippedDuration, latestKeyTime(v)); }

  // Searches a section of unknown layout for the largest number stored under "time" at any depth.
  // A list such as [{"time": 0.5}, {"time": 2}] gives 2. Starting from 0 means that an empty
  // section or one without times gives 0, and negative times have no effect.
  static float latestKeyTime(const json::Value& v) {
    float latest = 0;
    if (v.isArray()) {
      for (const json::Value& item : v.items()) latest = std::max(latest, latestKeyTime(item));
    } else if (v.isObject()) {
      for (const json::Member& m : v.members()) {
        // A "time" that is not a number is searched like any other member, as it may be an object
        // with keys of its own.
        if (m.name == "time" && m.value.isNumber()) latest = std::max(latest, saturateToFloat(m.value.number()));
        else latest = std::max(latest, latestKeyTime(m.value));
      }
    }
    return latest;
  }

  // Decides between the older and the newer layout. A stated version settles it; otherwise the
  // form of the skins or the first telling animation key does. The result picks field names, the
  // form of curves and whether rotation keys are unwrapped, so a wrong answer would misread values
  // without failing.
  bool detectVersion4(const json::Value& root) {
    const std::string& version = m_data->version;
    // The conversion stops at the first character that is no digit, so a text starting with "4."
    // gives 4. A text with no leading number gives 0 and counts as older.
    if (!version.empty()) return std::atoi(version.c_str()) >= 4;
    const json::Value* skins = root.find("skins");
    // Skins stored as an object, name to slots, are the older layout; the newer one has a list of
    // skin objects.
    if (skins && skins->isObject()) return false;
    // No version: the shape of the keys tells.
    if (const json::Value* animations = root.find("animations"))
      for (const json::Member& anim : animations->members())
        if (const json::Value* bones = anim.value.find("bones"))
          for (const json::Member& bone : bones->members())
            for (const json::Member& timeline : bone.value.members())
              for (const json::Value& key : timeline.value.items()) {
                // The tests go from the plainest sign to the weakest, and the first key that shows
                // one decides for the whole file.
                if (key.find("value")) return true;
                if (key.find("angle")) return false;
                const json::Value* curve = key.find("curve");
                if (curve && curve->isNumber()) return false;
                // Exactly four numbers prove nothing, since an older curve has four and so has a
                // newer curve of a single value. More than four must be a newer curve with four
                // numbers for each of several values.
                if (curve && curve->isArray() && curve->size() > 4) return true;
              }
    // Without any telling key the file is read as older.
    return false;
  }

  // A parent has to come before its children in the list. Since a bone is added only after its
  // parent was looked up, it can neither be its own parent nor close a loop.
  void readBones(const json::Value& root) {
    const json::Value* bones = member(root, "bones", json::Value::Type::Array);
    if (!bones) return;
    for (const json::Value& b : bones->items()) {
      if (!b.isObject()) fail("a bone is not an object");
      BoneData bone;
      bone.name = requiredText(b, "name", "a bone");
      // Names are how all later sections refer to bones, so a duplicate would leave one of the two
      // out of reach.
      if (m_data->findBone(bone.name) >= 0) fail("bone " + bone.name + " is defined twice");
      std::string parent = text(b, "parent");
      if (!parent.empty()) {
        bone.parent = m_data->findBone(parent);
        if (bone.parent < 0) fail("bone " + bone.name + ": parent " + parent + " is not defined before it");
      }
      // Lengths and positions take the load scale, while angles, scale factors and shears do not.
      // The same split holds for the fields of attachments and the values of bone timelines.
      bone.length = num(b, "length", 0) * m_scale;
      bone.x = num(b, "x", 0) * m_scale;
      bone.y = num(b, "y", 0) * m_scale;
      bone.rotation = num(b, "rotation", 0);
      bone.scaleX = num(b, "scaleX", 1);
      bone.scaleY = num(b, "scaleY", 1);
      bone.shearX = num(b, "shearX", 0);
      bone.shearY = num(b, "shearY", 0);
      std::string mode = text(b, "inherit");
      // Both field names are accepted whatever the version is, and "inherit" wins when a bone has
      // both.
      if (mode.empty()) mode = text(b, "transform");
      bone.inherit = inheritMode(mode, bone.name);
      bone.skinRequired = b["skin"].boolean(false);
      m_data->addBone(std::move(bone));
    }
  }

  // An unknown mode fails the file instead of being noted and replaced, as unknown path constraint
  // modes are. An omitted mode means normal.
  static Inherit inheritMode(const std::string& mode, const std::string& bone) {
    if (mode.empty() || mode == "normal") return Inherit::Normal;
    if (mode == "onlyTranslation") return Inherit::OnlyTranslation;
    if (mode == "noRotationOrReflection") return Inherit::NoRotationOrReflection;
    if (mode == "noScale") return Inherit::NoScale;
    if (mode == "noScaleOrReflection") return Inherit::NoScaleOrReflection;
    fail("bone " + bone + ": unknown inheritance \"" + mode + "\"");
  }

  // Bones have to be read already. Slot indices matter beyond lookup: readDrawOrder takes a slot's
  // index as its place before any offset is applied.
  void readSlots(const json::Value& root) {
    const json::Value* slots = member(root, "slots", json::Value::Type::Array);
    if (!slots) return;
    for (const json::Value& s : slots->items()) {
      if (!s.isObject()) fail("a slot is not an object");
      SlotData slot;
      slot.name = requiredText(s, "name", "a slot");
      if (m_data->findSlot(slot.name) >= 0) fail("slot " + slot.name + " is defined twice");
      std::string bone = requiredText(s, "bone", ("slot " + slot.name).c_str());
      slot.bone = m_data->findBone(bone);
      if (slot.bone < 0) fail("slot " + slot.name + ": bone " + bone + " is not defined");
      slot.color = colorField(s, "color", Color{}, "a slot");
      // The mere presence of the key turns the dark colour on, so a null "dark" gives black rather
      // than none. Alpha is set to 1 afterwards because an eight-digit colour would bring its own.
      if (s.find("dark")) {
        slot.hasDark = true;
        slot.dark = colorField(s, "dark", Color{0, 0, 0, 1}, "a slot");
        slot.dark.a = 1;
      }
      slot.attachmentName = text(s, "attachment");
      const std::string blend = text(s, "blend");
      if (blend == "additive") slot.blend = BlendMode::Additive;
      else if (blend == "multiply") slot.blend = BlendMode::Multiply;
      else if (blend == "screen") slot.blend = BlendMode::Screen;
      // A blend text that matches none of the names above, "normal" included, leaves the default
      // of SlotData in place.
      m_data->addSlot(std::move(slot));
    }
  }

  // The common fields of a constraint; its name unique among its kind.
  void readConstraintBase(const json::Value& c, ConstraintData* out) {
    // The kind has to be set in the struct before this call, since it selects both the words of
    // the messages and the list searched for duplicates.
    if (!c.isObject()) fail(std::string("an ") + constraintKey(out->type) + " constraint is not an object");
    out->name = requiredText(c, "name", (std::string(constraintKey(out->type)) + " constraint").c_str());
    // Names are compared within one kind only, so an ik and a path constraint may share a name.
    // Later lookups therefore pass the kind together with the name.
    if (m_data->findConstraint(out->type, out->name) >= 0)
      fail(std::string(constraintKey(out->type)) + " constraint " + out->name + " is defined twice");
    out->order = integer(c, "order", 0);
    out->skinRequired = c["skin"].boolean(false);
  }

  // The text in what goes into the messages only; it names the constraint so that the user can
  // find the broken entry.
  int boneNamed(const json::Value& c, const char* key, const std::string& what) {
    const std::string name = requiredText(c, key, what.c_str());
    const int bone = m_data->findBone(name);
    if (bone < 0) fail(what + ": bone " + name + " is not defined");
    return bone;
  }

  // Does not return an empty list: a missing or empty one fails, and so does an entry that is no
  // text or names no bone.
  std::vector<int> boneList(const json::Value& c, const std::string& what) {
    const json::Value* list = member(c, "bones", json::Value::Type::Array);
    if (!list || list->size() == 0) fail(what + " without bones");
    std::vector<int> bones;
    for (const json::Value& b : list->items()) {
      const int bone = b.isString() ? m_data->findBone(b.string()) : -1;
      if (bone < 0) fail(what + " lists an unknown bone");
      bones.push_back(bone);
    }
    return bones;
  }

  // Older files name the mixes rotateMix, translateMix, scaleMix and shearMix.
  float mixField(const json::Value& c, const char* key, const char* oldKey, float fallback) {
    // The version flag alone picks the key. An older file with "rotateMix": 0.5 gives 0.5, but the
    // same field in a newer file is not looked at and the fallback is used.
    return num(c, m_v4 ? key : oldKey, fallback);
  }

  void readConstraints(const json::Value& root) {
    if (const json::Value* list = member(root, "ik", json::Value::Type::Array))
      for (const json::Value& c : list->items()) {
        IkConstraintData ik;
        readConstraintBase(c, &ik);
        const std::string what = "ik constraint " + ik.name;
        ik.bones = boneList(c, what);
        if (ik.bones.size() > 2) fail(what + " has more than two bones");
        // Two bones have to be parent and direct child, in that order. A grandchild, or the pair
        // listed the wrong way round, is refused.
        if (ik.bones.size() == 2 && m_data->bones[ik.bones[1]].parent != ik.bones[0])
          fail(what + ": its second bone is no child of the first");
        ik.target = boneNamed(c, "target", what);
        ik.mix = num(c, "mix", 1);
        ik.softness = num(c, "softness", 0) * m_scale;
        // The file's flag becomes a sign, 1 when true or omitted and -1 when false.
        // readIkTimelines stores its keys in the same form.
        ik.bendDirection = c["bendPositive"].boolean(true) ? 1 : -1;
        ik.compress = c["compress"].boolean(false);
        ik.stretch = c["stretch"].boolean(false);
        ik.uniform = c["uniform"].boolean(false);
        m_data->addConstraint(std::move(ik));
      }
    if (const json::Value* list = member(root, "transform", json::Value::Type::Array))
      for (const json::Value& c : list->items()) {
        TransformConstraintData t;
        readConstraintBase(c, &t);
        const std::string what = "transform constraint " + t.name;
        t.bones = boneList(c, what);
        t.target = boneNamed(c, "target", what);
        t.local = c["local"].boolean(false);
        t.relative = c["relative"].boolean(false);
        t.offsetRotation = num(c, "rotation", 0);
        t.offsetX = num(c, "x", 0) * m_scale;
        t.offsetY = num(c, "y", 0) * m_scale;
        // These are offsets, so an omitted one is 0, unlike the 1 that stands for an omitted scale
        // of a bone.
        t.offsetScaleX = num(c, "scaleX", 0);
        t.offsetScaleY = num(c, "scaleY", 0);
        t.offsetShearY = num(c, "shearY", 0);
        t.mixRotate = mixField(c, "mixRotate", "rotateMix", 1);
        t.mixX = mixField(c, "mixX", "translateMix", 1);
        // Newer files may give each axis its own mix and leave out the second when both are equal:
        // mixX 0.5 without mixY gives 0.5 for both. Older files have one value for both axes. mixX
        // has to be read first for this, and mixScaleX likewise before mixScaleY.
        t.mixY = m_v4 ? num(c, "mixY", t.mixX) : t.mixX;
        t.mixScaleX = mixField(c, "mixScaleX", "scaleMix", 1);
        t.mixScaleY = m_v4 ? num(c, "mixScaleY", t.mixScaleX) : t.mixScaleX;
        t.mixShearY = mixField(c, "mixShearY", "shearMix", 1);
        m_data->addConstraint(std::move(t));
      }
    if (const json::Value* list = member(root, "path", json::Value::Type::Array))
      for (const json::Value& c : list->items()) {
        PathConstraintData p;
        readConstraintBase(c, &p);
        const std::string what = "path constraint " + p.name;
        p.bones = boneList(c, what);
        const std::string slot = requiredText(c, "target", what.c_str());
        // Unlike the ik and transform kinds, whose target is a bone, a path constraint targets a
        // slot.
        p.targetSlot = m_data->findSlot(slot);
        if (p.targetSlot < 0) fail(what + ": slot " + slot + " is not defined");
        using P = PathConstraintData;
        const std::string position = text(c, "positionMode"), spacing = text(c, "spacingMode"),
                          rotate = text(c, "rotateMode");
        // A mode this reader does not know (a later editor's) is said and the default used.
        auto unknown = [&](const char* kind, const std::string& mode, const char* fallback) {
          notApplied(std::string(kind) + " mode \"" + mode + "\" of " + what + ", " + fallback + " used");
        };
        // The default mode's own name is tested only to keep it from being noted as unknown; the
        // field already holds that mode.
        if (position == "fixed") p.positionMode = P::PositionMode::Fixed;
        else if (!position.empty() && position != "percent") unknown("position", position, "percent");
        if (spacing == "fixed") p.spacingMode = P::SpacingMode::Fixed;
        else if (spacing == "percent") p.spacingMode = P::SpacingMode::Percent;
        else if (spacing == "proportional") p.spacingMode = P::SpacingMode::Proportional;
        else if (!spacing.empty() && spacing != "length") unknown("spacing", spacing, "length");
        if (rotate == "chain") p.rotateMode = P::RotateMode::Chain;
        else if (rotate == "chainScale") p.rotateMode = P::RotateMode::ChainScale;
        else if (!rotate.empty() && rotate != "tangent") unknown("rotate", rotate, "tangent");
        p.offsetRotation = num(c, "rotation", 0);
        // The scale helpers are given the constraint itself, so the modes are read before the
        // position and the spacing. readPathTimelines uses the same helpers, which keeps keyed
        // values in the units of these.
        p.position = num(c, "position", 0) * positionScale(p, m_scale);
        p.spacing = num(c, "spacing", 0) * spacingScale(p, m_scale);
        p.mixRotate = mixField(c, "mixRotate", "rotateMix", 1);
        p.mixX = mixField(c, "mixX", "translateMix", 1);
        p.mixY = m_v4 ? num(c, "mixY", p.mixX) : p.mixX;
        m_data->addConstraint(std::move(p));
      }
    if (const json::Value* list = member(root, "physics", json::Value::Type::Array))
      for (const json::Value& c : list->items()) {
        PhysicsConstraintData p;
        readConstraintBase(c, &p);
        const std::string what = "physics constraint " + p.name;
        p.bone = boneNamed(c, "bone", what);
        p.x = num(c, "x", 0);
        p.y = num(c, "y", 0);
        p.rotate = num(c, "rotate", 0);
        p.scaleX = num(c, "scaleX", 0);
        p.shearX = num(c, "shearX", 0);
        // Scaled as a length, and a negative limit becomes 0.
        p.limit = std::max(0.f, num(c, "limit", 5000) * m_scale);
        const float fps = num(c, "fps", 60);
        // Written as a negated comparison so that a NaN fails too. Zero or less would make the
        // step below infinite or negative, and an infinite rate would make it 0.
        if (!(fps > 0) || !std::isfinite(fps)) fail(what + ": fps is not a number above 0");
        // The rate becomes the duration of one step: 60 gives 1 / 60, about 0.0167.
        p.step = 1 / fps;
        p.inertia = num(c, "inertia", 1);
        p.strength = num(c, "strength", 100);
        p.damping = num(c, "damping", 1);
        p.mass = num(c, "mass", 1);
        p.wind = num(c, "wind", 0);
        p.gravity = num(c, "gravity", 0);
        p.mix = num(c, "mix", 1);
        // The flags mark the values that animation keys without a constraint name apply to;
        // readPhysicsTimelines gives such keys the index -1.
        p.inertiaGlobal = c["inertiaGlobal"].boolean(false);
        p.strengthGlobal = c["strengthGlobal"].boolean(false);
        p.dampingGlobal = c["dampingGlobal"].boolean(false);
        p.massGlobal = c["massGlobal"].boolean(false);
        p.windGlobal = c["windGlobal"].boolean(false);
        p.gravityGlobal = c["gravityGlobal"].boolean(false);
        p.mixGlobal = c["mixGlobal"].boolean(false);
        m_data->addConstraint(std::move(p));
      }
  }

  // Accepts both layouts. In the object form the member name is the skin's name and its value the
  // slots. In the list form each skin is an object with its own name, attachments, bones and
  // constraints, and is passed along so that readSkin can read the last two.
  void readSkins(const json::Value& root) {
    const json::Value* skins = root.find("skins");
    if (!skins || skins->isNull()) return;
    if (skins->isObject()) {
      for (const json::Member& s : skins->members()) readSkin(s.name, s.value, nullptr);
    } else if (skins->isArray()) {
      for (const json::Value& s : skins->items()) {
        if (!s.isObject()) fail("a skin is not an object");
        const json::Value* attachments = member(s, "attachments", json::Value::Type::Object);
        // A null value stands in for absent attachments, so a skin that lists only bones or
        // constraints is still added. It is static because readSkin takes a reference.
        static const json::Value kEmpty;
        readSkin(requiredText(s, "name", "a skin"), attachments ? *attachments : kEmpty, &s);
      }
    } else {
      fail("\"skins\" has the wrong type");
    }
  }

  void readSkin(const std::string& name, const json::Value& slots, const json::Value* skinObject) {
    // Two skins of one name would make the lookups for linked meshes and deform keys ambiguous.
    if (m_data->findSkin(name)) fail("skin " + name + " is defined twice");
    auto skin = std::make_unique<Skin>(name);
    if (skinObject)
      if (const json::Value* bones = member(*skinObject, "bones", json::Value::Type::Array))
        for (const json::Value& b : bones->items()) {
          int bone = b.isString() ? m_data->findBone(b.string()) : -1;
          if (bone < 0) fail("skin " + name + " lists an unknown bone");
          skin->bones.push_back(bone);
        }
    if (skinObject)
      for (ConstraintType type : kConstraintTypes)
        if (const json::Value* list = member(*skinObject, constraintKey(type), json::Value::Type::Array))
          for (const json::Value& c : list->items()) {
            // The list's key gives the kind, so a name listed under "ik" is searched among the ik
            // constraints only. An entry that is no text is treated as an unknown name.
            const int index = c.isString() ? m_data->findConstraint(type, c.string()) : -1;
            if (index < 0) fail("skin " + name + " lists an unknown " + constraintKey(type) + " constraint");
            skin->constraints.push_back(m_data->constraint(type, index));
          }
    if (!slots.isNull() && !slots.isObject()) fail("skin " + name + ": attachments are not an object");
    for (const json::Member& s : slots.members()) {
      const int slot = m_data->findSlot(s.name);
      if (slot < 0) fail("skin " + name + ": slot " + s.name + " is not defined");
      if (!s.value.isObject()) fail("skin " + name + ": slot " + s.name + " is not an object");
      for (const json::Member& e : s.value.members()) {
        if (!e.value.isObject()) fail("skin " + name + ": attachment " + e.name + " is not an object");
        Attachment* a = readAttachment(e.value, e.name, slot, name);
        // A null result means an attachment of a kind that is not supported; it has been noted,
        // and its place in the skin stays empty. The entry's key, not the attachment's own name,
        // is what animations and linked meshes look up.
        if (a) skin->setAttachment(slot, e.name, a);
      }
    }
    // The pointer is taken before the skin is moved away. It stays valid, since moving a
    // unique_ptr does not move the object it owns.
    if (name == "default") m_data->defaultSkin = skin.get();
    m_data->addSkin(std::move(skin));
  }

  const AtlasRegion* findRegion(const std::string& path, const std::string& attachment) {
    // With no atlas at all, attachments are read with a null region and nothing fails. Once there
    // is an atlas, a region missing from it fails the file.
    if (!m_atlas) return nullptr;
    const AtlasRegion* region = m_atlas->findRegion(path);
    if (!region) fail("attachment " + attachment + ": region " + path + " is not in the atlas");
    return region;
  }

  // Unweighted x, y pairs, or the weighted encoding, scaled.
  void readVertices(const json::Value& v, VertexAttachment* a, size_t vertexCount, const std::string& what) {
    // The number of values tells the two encodings apart. Exactly two per vertex are plain
    // positions, and a longer list has to be weighted: for each vertex an influence count, then
    // bone, x, y and weight for each influence. Four plain vertices take 8 numbers, while four
    // with one influence each take 4 * 5 = 20.
    const json::Value* list = v.find("vertices");
    if (!list) fail(what + " without vertices");
    std::vector<float> raw = numbers(*list, (what + " vertices").c_str());
    a->vertexCount = static_cast<int>(vertexCount);
    if (raw.size() == vertexCount * 2) {
      for (float& f : raw) f *= m_scale;
      a->vertices = std::move(raw);
      return;
    }
    if (raw.size() < vertexCount * 2) fail(what + ": fewer vertices than texture points");
    size_t i = 0;
    for (size_t vertex = 0; vertex < vertexCount; ++vertex) {
      if (i >= raw.size()) fail(what + ": weighted vertices end early");
      const float countValue = raw[i++];
      // The count is checked as a float before it is converted: the negated test refuses NaN as
      // well as negatives, the number of bones is the upper limit, and fractions fail.
      if (!(countValue >= 0) || countValue > static_cast<float>(m_data->bones.size()) ||
          countValue != std::floor(countValue))
        fail(what + ": bad influence count");
      const int count = static_cast<int>(countValue);
      // Compares against what is left, which cannot wrap because i is at most the size here. After
      // this test the inner loop may read four numbers per influence unchecked.
      if (raw.size() - i < static_cast<size_t>(count) * 4) fail(what + ": weighted vertices end early");
      a->bones.push_back(count);
      for (int k = 0; k < count; ++k) {
        const float bone = raw[i];
        if (!(bone >= 0) || bone >= static_cast<float>(m_data->bones.size()) || bone != std::floor(bone))
          fail(what + ": influence of an unknown bone");
        // Counts and bone indices share one list while positions and weights go into another. The
        // input 1, 4, 10, 20, 1 at scale 2 appends 1, 4 to bones and 20, 40, 1 to vertices.
        a->bones.push_back(static_cast<int>(bone));
        a->vertices.push_back(raw[i + 1] * m_scale);
        a->vertices.push_back(raw[i + 2] * m_scale);
        // The weight is a share and not a length, so it is not scaled.
        a->vertices.push_back(raw[i + 3]);
        i += 4;
      }
    }
    // Numbers left over after the last vertex mean that the list and the vertex count disagree, so
    // what was read so far cannot be relied on either.
    if (i != raw.size()) fail(what + ": weighted vertices do not match the texture points");
  }

  // Reads one entry of a skin and returns a pointer to it, while m_data->attachments owns the
  // object. Null means that it was noted and left out; broken data throws instead.
  Attachment* readAttachment(const json::Value& v, const std::string& placeholder, int slot, const std::string& skin) {
    const std::string type = text(v, "type");
    std::string name = text(v, "name");
    // The fallbacks chain. An entry "head" with the name "head-a" and no path looks for the region
    // "head-a", and with neither field it looks for "head".
    if (name.empty()) name = placeholder;
    std::string path = text(v, "path");
    if (path.empty()) path = name;
    const std::string what = "attachment " + placeholder;
    std::unique_ptr<Attachment> owned;
    if (type.empty() || type == "region") {
      auto a = std::make_unique<RegionAttachment>();
      a->x = num(v, "x", 0) * m_scale;
      a->y = num(v, "y", 0) * m_scale;
      a->rotation = num(v, "rotation", 0);
      a->scaleX = num(v, "scaleX", 1);
      a->scaleY = num(v, "scaleY", 1);
      a->width = num(v, "width", 32) * m_scale;
      a->height = num(v, "height", 32) * m_scale;
      a->color = colorField(v, "color", Color{}, what.c_str());
      a->sequence = readSequence(v, path, placeholder);
      // With a sequence the regions come from its frames, and the plain path need not exist in the
      // atlas.
      if (!a->sequence) a->region = findRegion(path, placeholder);
      // The budget is charged before the values are worked out, so that an excessive sequence
      // fails first.
      spend(sequenceValues(*a));
      setUpRegion(*a);
      owned = std::move(a);
    } else if (type == "mesh" || type == "linkedmesh" || type == "skinnedmesh" || type == "weightedmesh") {
      // The four mesh types share this branch. The weighted ones need no case of their own,
      // because readVertices finds the encoding from the number of values.
      auto a = std::make_unique<MeshAttachment>();
      a->color = colorField(v, "color", Color{}, what.c_str());
      a->sequence = readSequence(v, path, placeholder);
      // A mesh takes its region from one of the sequence's frames, at the index given by
      // frame(-1). readSequence has made sure that there is at least one.
      a->region = a->sequence ? a->sequence->regions[static_cast<size_t>(a->sequence->frame(-1))]
                              : findRegion(path, placeholder);
      if (type == "linkedmesh") {
        LinkedMesh link;
        // The mesh is moved into m_data->attachments later, but the object stays where it is, so
        // this pointer holds until resolveLinkedMeshes uses it. Geometry and texture coordinates
        // are left for that step.
        link.mesh = a.get();
        link.parent = requiredText(v, "parent", what.c_str());
        link.skin = text(v, "skin");
        // A parent without a skin name is looked for in the default skin, not in the skin being
        // read.
        if (link.skin.empty()) link.skin = "default";
        link.slot = slot;
        const json::Value* deform = v.find("deform");
        // Two names for one flag; "deform" wins if present, and without either the mesh inherits
        // deform keys.
        if (!deform) deform = v.find("timelines");
        a->inheritDeform = !deform || deform->boolean(true);
        m_linked.push_back(link);
      } else {
        const json::Value* uvs = v.find("uvs");
        if (!uvs) fail(what + " without uvs");
        a->regionUVs = numbers(*uvs, (what + " uvs").c_str());
        if (a->regionUVs.size() % 2 != 0) fail(what + ": odd number of uvs");
        // The texture points set the vertex count, so they have to be read before the vertices and
        // the triangles, which are both checked against it.
        const size_t vertexCount = a->regionUVs.size() / 2;
        readVertices(v, a.get(), vertexCount, what);
        const json::Value* triangles = v.find("triangles");
        if (!triangles) fail(what + " without triangles");
        for (float t : numbers(*triangles, (what + " triangles").c_str())) {
          if (!(t >= 0) || t >= static_cast<float>(vertexCount) || t != std::floor(t))
            fail(what + ": triangle of an unknown vertex");
          a->triangles.push_back(static_cast<unsigned short>(t));
        }
        if (a->triangles.size() % 3 != 0) fail(what + ": triangle list not a multiple of 3");
        if (vertexCount > 65535) fail(what + ": too many vertices");
        a->hullLength = integer(v, "hull", 0);
        computeMeshUVs(*a);
      }
      owned = std::move(a);
    } else if (type == "boundingbox") {
      auto a = std::make_unique<BoundingBoxAttachment>();
      // A bounding box has no texture points to count, so the file states its number of vertices.
      // Paths and clipping polygons do the same.
      readVertices(v, a.get(), vertexCountOf(v, what), what);
      owned = std::move(a);
    } else if (type == "point") {
      auto a = std::make_unique<PointAttachment>();
      a->x = num(v, "x", 0) * m_scale;
      a->y = num(v, "y", 0) * m_scale;
      a->rotation = num(v, "rotation", 0);
      owned = std::move(a);
    } else if (type == "path") {
      auto a = std::make_unique<PathAttachment>();
      readVertices(v, a.get(), vertexCountOf(v, what), what);
      a->closed = v["closed"].boolean(false);
      a->constantSpeed = v["constantSpeed"].boolean(true);
      if (const json::Value* lengths = v.find("lengths")) {
        a->lengths = numbers(*lengths, (what + " lengths").c_str());
        // Lengths follow the same scale as the path's vertices, or the two would no longer agree.
        for (float& l : a->lengths) l *= m_scale;
      }
      owned = std::move(a);
    } else if (type == "clipping") {
      auto a = std::make_unique<ClippingAttachment>();
      const size_t count = vertexCountOf(v, what);
      // Too many points leave out this one attachment with a note instead of failing the file. The
      // test comes before the vertices are read, so their data is not checked in that case.
      if (count > kMaxClippingPoints) {
        notApplied("clipping polygon of " + std::to_string(count) + " points (" + placeholder + " in skin " + skin +
                   ")");
        return nullptr;
      }
      readVertices(v, a.get(), count, what);
      // An unknown end slot clips to the last slot, as no end does.
      const std::string end = text(v, "end");
      // Left at its initial value when no end is given. The slot is found by index, which is why
      // skins are read after slots.
      if (!end.empty()) a->endSlot = m_data->findSlot(end);
      owned = std::move(a);
    } else {
      notApplied("attachment type \"" + type + "\" (" + placeholder + " in skin " + skin + ")");
      return nullptr;
    }
    owned->name = name;
    // Taken before the move, which empties owned. The caller puts this pointer into the skin.
    Attachment* raw = owned.get();
    m_data->attachments.push_back(std::move(owned));
    return raw;
  }

  // An omitted count is 0, which readVertices accepts only with an empty list. The limit is tested
  // as a float before the conversion, which drops any fraction: 4.5 gives 4.
  static size_t vertexCountOf(const json::Value& v, const std::string& what) {
    const float count = num(v, "vertexCount", 0);
    if (!(count >= 0) || count > 65535) fail(what + ": bad vertex count");
    return static_cast<size_t>(count);
  }

  // The frames' regions of a sequence (null when the attachment has none):
  // the bare path is not a region then.
  std::unique_ptr<Sequence> readSequence(const json::Value& v, const std::string& path, const std::string& attachment) {
    const json::Value* s = member(v, "sequence", json::Value::Type::Object);
    if (!s) return nullptr;
    auto sequence = std::make_unique<Sequence>();
    sequence->count = integer(*s, "count", 0);
    // An omitted count becomes 0 and fails here. The upper bound limits the loop below, which
    // looks up one region per frame.
    if (sequence->count < 1 || sequence->count > kMaxSequenceFrames)
      fail("attachment " + attachment + ": bad sequence frame count");
    sequence->start = integer(*s, "start", 1);
    // The digit count is clamped and not refused, so that a huge value cannot make the frame names
    // long.
    sequence->digits = std::clamp(integer(*s, "digits", 0), 0, 32);
    sequence->setupIndex = integer(*s, "setup", 0);
    // Frame i ends up at regions[i], one for each frame. As findRegion fails on a missing region,
    // a sequence with a gap in the atlas is refused as a whole when an atlas is given.
    for (int i = 0; i < sequence->count; ++i)
      sequence->regions.push_back(findRegion(sequenceFramePath(path, *sequence, i), attachment));
    return sequence;
  }

  void computeMeshUVs(MeshAttachment& a) {
    // Shared by plain meshes, as they are read, and linked ones, once their geometry is there. It
    // needs the region or sequence and the regionUVs to be set.
    spend(sequenceValues(a));
    setUpMeshUVs(m_atlas, a);
  }

  void resolveLinkedMeshes() {
    for (const LinkedMesh& link : m_linked) {
      const Skin* skin = m_data->findSkin(link.skin);
      if (!skin) fail("linked mesh: skin " + link.skin + " is not defined");
      // The parent is looked up in the linked mesh's own slot, under its key in the skin, so a
      // parent sitting in another slot is not found.
      const Attachment* parent = skin->getAttachment(link.slot, link.parent);
      // The type test is what makes the cast below valid.
      if (!parent || parent->type != AttachmentType::Mesh) fail("linked mesh: parent " + link.parent + " is no mesh");
      const auto& source = *static_cast<const MeshAttachment*>(parent);
      // Charged for every link, because one big mesh with many links would otherwise multiply its
      // size unnoticed.
      spend(geometryValues(source));
      linkMesh(*link.mesh, source);
      computeMeshUVs(*link.mesh);
    }
  }

  // The values stored here are defaults: readEventKeys falls back to them field by field for keys
  // that leave them out. So events have to be read before the animations.
  void readEvents(const json::Value& root) {
    const json::Value* events = member(root, "events", json::Value::Type::Object);
    if (!events) return;
    for (const json::Member& m : events->members()) {
      const json::Value& e = m.value;
      if (!e.isObject()) fail("event " + m.name + " is not an object");
      EventData data;
      data.name = m.name;
      data.intValue = integer(e, "int", 0);
      data.floatValue = num(e, "float", 0);
      data.stringValue = text(e, "string");
      data.audioPath = text(e, "audio");
      data.volume = num(e, "volume", 1);
      data.balance = num(e, "balance", 0);
      m_data->addEvent(std::move(data));
    }
  }

  // Times of a list of keys (0 when omitted), checked to be in order.
  static std::vector<float> keyTimes(const json::Value& keys, const std::string& what) {
    if (!keys.isArray()) fail(what + " is not a list of keys");
    std::vector<float> times;
    for (const json::Value& k : keys.items()) {
      if (!k.isObject()) fail(what + ": a key is not an object");
      const float t = num(k, "time", 0);
      // Equal times are allowed, a step back is not: 0, 0.5, 0.5, 1 passes and 0.5, 0.2 fails. The
      // negated test refuses NaN as well. The result has one time per key, so callers can use one
      // index for both.
      if (!(t >= 0) || (!times.empty() && t < times.back())) fail(what + ": keys out of order");
      times.push_back(t);
    }
    return times;
  }

  // Reads the curve of every key. Normalised curves become absolute ones
  // between the two keys' times and values; fraction: the curve runs 0 to 1
  // (deform keys) rather than between the values.
  void readCurves(CurveTimeline& tl, const json::Value& keys, float valueScale, bool fraction) {
    // Needs the times and values of all keys in place, since a curve runs from its key to the next
    // one.
    const int n = tl.valueCount;
    const std::vector<json::Value>& key = keys.items();
    // The last key has no segment after it, so its curve is ignored. Writing the bound as i + 1
    // also keeps an empty list from wrapping around.
    for (size_t i = 0; i + 1 < key.size(); ++i) {
      const json::Value* curve = key[i].find("curve");
      if (!curve || curve->isNull()) continue;
      if (curve->isString()) {
        // Any other text, like an absent or null curve, leaves the segment as it was when the key
        // was added.
        if (curve->string() == "stepped") tl.curves[i] = CurveType::Stepped;
        continue;
      }
      const float t0 = tl.times[i], t1 = tl.times[i + 1];
      // Four numbers for each of up to seven values. The widest timeline is the two-colour one,
      // light with alpha and dark without: 4 + 3.
      float handles[4 * 7];
      bool normalised = true;
      if (curve->isNumber()) {
        // One normalised curve for every value: cx1 here, the rest in c2..c4.
        const float h[4] = {saturateToFloat(curve->number()), num(key[i], "c2", 0), num(key[i], "c3", 1),
                            num(key[i], "c4", 1)};
        for (int j = 0; j < n; ++j) std::copy(h, h + 4, handles + 4 * j);
      } else if (curve->isArray()) {
        std::vector<float> h = numbers(*curve, "a curve");
        if (!m_v4) {
          // An older curve is a single normalised one, copied to each value of the key.
          if (h.size() != 4) fail("a curve does not have 4 numbers");
          for (int j = 0; j < n; ++j) std::copy(h.begin(), h.end(), handles + 4 * j);
        } else {
          // A newer curve has four numbers of its own for each value, so a translate key with x
          // and y needs 8. Numbers beyond that are ignored.
          if (h.size() < static_cast<size_t>(4 * n)) fail("a curve has too few numbers");
          std::copy(h.begin(), h.begin() + 4 * n, handles);
          normalised = false;
        }
      } else {
        fail("a curve has the wrong type");
      }
      tl.curves[i] = CurveType::Bezier;
      for (int j = 0; j < n; ++j) {
        // Deform keys keep their offsets outside tl.values, so their curves are stated as progress
        // from 0 to 1.
        const float v0 = fraction ? 0.f : tl.values[i * n + j], v1 = fraction ? 1.f : tl.values[(i + 1) * n + j];
        float* h = handles + 4 * j;
        if (normalised) {
          // Handles are time, value, time, value. Between times 1 and 3 a normalised 0.25 becomes
          // 1 + 0.25 * 2 = 1.5, and between values 10 and 20 a normalised 0.5 becomes 15.
          h[0] = t0 + h[0] * (t1 - t0);
          h[2] = t0 + h[2] * (t1 - t0);
          h[1] = v0 + h[1] * (v1 - v0);
          h[3] = v0 + h[3] * (v1 - v0);
        } else if (!fraction) {
          // Absolute handles are in the file's units while the key values are already scaled, so
          // the handles need the same factor. Normalised ones were placed between scaled values
          // and must not be scaled again.
          h[1] *= valueScale;
          h[3] *= valueScale;
        }
        // Handles outside the segment would make time run backwards.
        h[0] = std::clamp(h[0], t0, t1);
        h[2] = std::clamp(h[2], t0, t1);
        // Segments are stored one after the other, each with four numbers per value. With two
        // values, the second value of segment 1 starts at (1 * 2 + 1) * 4 = 12.
        std::copy(h, h + 4, &tl.bezier[(i * n + j) * 4]);
      }
    }
  }

  using ValueReader = std::function<void(const json::Value& key, float* out)>;

  // The common path for timelines of plain values: check the times, add each key and let read fill
  // its slots, then read the curves. valueScale affects the curves only, so read has to apply the
  // same scale to the key values itself.
  template <class T>
  std::unique_ptr<T> curveTimeline(std::unique_ptr<T> tl, const json::Value& keys, const std::string& what,
                                   const ValueReader& read, float valueScale) {
    std::vector<float> times = keyTimes(keys, what);
    for (size_t i = 0; i < times.size(); ++i) {
      const int k = tl->addKey(times[i]);
      // The address is taken anew for each key, since adding a key may move the values to new
      // memory.
      read(keys.items()[i], &tl->values[static_cast<size_t>(k) * tl->valueCount]);
    }
    readCurves(*tl, keys, valueScale, false);
    return tl;
  }

  // Does the steps of curveTimeline by hand, because the rotation keys of older files have to be
  // changed between reading the values and reading the curves.
  void readBoneTimelines(const json::Value& bones, Animation& anim) {
    using P = BoneTimeline::Property;
    for (const json::Member& b : bones.members()) {
      const int bone = m_data->findBone(b.name);
      if (bone < 0) fail("animation " + anim.name + ": bone " + b.name + " is not defined");
      const json::Value& timelines = b.value;
      if (!timelines.isObject()) fail("animation " + anim.name + ": bone timelines are not an object");
      for (const json::Member& t : timelines.members()) {
        const std::string& kind = t.name;
        const json::Value& keys = t.value;
        const std::string what = "animation " + anim.name + ", bone " + b.name + ", " + kind;
        P property;
        // An omitted scale means 1 and other omitted values mean 0. Only translations are lengths,
        // so they alone get the load scale.
        float defaultValue = 0, valueScale = 1;
        if (kind == "rotate") property = P::Rotate;
        else if (kind == "translate") property = P::Translate, valueScale = m_scale;
        else if (kind == "translatex") property = P::TranslateX, valueScale = m_scale;
        else if (kind == "translatey") property = P::TranslateY, valueScale = m_scale;
        else if (kind == "scale") property = P::Scale, defaultValue = 1;
        else if (kind == "scalex") property = P::ScaleX, defaultValue = 1;
        else if (kind == "scaley") property = P::ScaleY, defaultValue = 1;
        else if (kind == "shear") property = P::Shear;
        else if (kind == "shearx") property = P::ShearX;
        else if (kind == "sheary") property = P::ShearY;
        else {
          notApplied("bone timeline \"" + kind + "\" (bone " + b.name + ")");
          // The timeline is left out, but its last key still extends the animation. Otherwise a
          // loop would become shorter than its author set it.
          skippedKeys(keys);
          continue;
        }
        auto tl = std::make_unique<BoneTimeline>(property, bone);
        const bool twoValues = tl->valueCount == 2;
        const bool v4 = m_v4;
        ValueReader read = [&](const json::Value& key, float* out) {
          if (property == P::Rotate) {
            // The field's name differs between the layouts, and a key without it counts as 0
            // degrees.
            out[0] = num(key, v4 ? "value" : "angle", 0);
          } else if (twoValues) {
            out[0] = num(key, "x", defaultValue) * valueScale;
            out[1] = num(key, "y", defaultValue) * valueScale;
          } else {
            out[0] = num(key, "value", defaultValue) * valueScale;
          }
        };
        std::vector<float> times = keyTimes(keys, what);
        for (size_t k = 0; k < times.size(); ++k) {
          const int index = tl->addKey(times[k]);
          read(keys.items()[k], &tl->values[static_cast<size_t>(index) * tl->valueCount]);
        }
        // Older files turn the shorter way between keys: unwrap the key values
        // so that plain interpolation does the same.
        if (property == P::Rotate && !m_v4)
          for (size_t k = 1; k < tl->values.size(); ++k) {
            // Each difference is brought between -180 and 180 and added to the previous, already
            // unwrapped value. Keys at 170 and -170 differ by -340, which becomes 20, so the
            // second key is stored as 190. A difference of exactly 180 either way is kept.
            float diff = std::fmod(tl->values[k] - tl->values[k - 1], 360.f);
            if (diff > 180) diff -= 360;
            else if (diff < -180) diff += 360;
            tl->values[k] = tl->values[k - 1] + diff;
          }
        // Comes after the unwrapping because normalised curves are placed between the final key
        // values. Earlier they would span the long way round.
        readCurves(*tl, keys, valueScale, false);
        anim.timelines.push_back(std::move(tl));
      }
    }
  }

  // An attachment timeline has names and no curves, so it is filled here directly; the colour
  // kinds go through curveTimeline.
  void readSlotTimelines(const json::Value& slots, Animation& anim) {
    for (const json::Member& s : slots.members()) {
      const int slot = m_data->findSlot(s.name);
      if (slot < 0) fail("animation " + anim.name + ": slot " + s.name + " is not defined");
      const json::Value& timelines = s.value;
      if (!timelines.isObject()) fail("animation " + anim.name + ": slot timelines are not an object");
      for (const json::Member& t : timelines.members()) {
        const std::string& kind = t.name;
        const json::Value& keys = t.value;
        const std::string what = "animation " + anim.name + ", slot " + s.name + ", " + kind;
        if (kind == "attachment") {
          auto tl = std::make_unique<AttachmentTimeline>(slot);
          tl->times = keyTimes(keys, what);
          // One name is added per key to match the times. A key with a null or absent name gets an
          // empty text.
          for (const json::Value& k : keys.items()) tl->names.push_back(text(k, "name"));
          anim.timelines.push_back(std::move(tl));
          continue;
        }
        ColorTimeline::Mode mode;
        // Older and newer files name these two kinds differently, and both names are accepted
        // whatever the version is.
        if (kind == "color" || kind == "rgba") mode = ColorTimeline::Mode::RGBA;
        else if (kind == "rgb") mode = ColorTimeline::Mode::RGB;
        else if (kind == "alpha") mode = ColorTimeline::Mode::Alpha;
        else if (kind == "twoColor" || kind == "rgba2") mode = ColorTimeline::Mode::RGBA2;
        else if (kind == "rgb2") mode = ColorTimeline::Mode::RGB2;
        else {
          notApplied("slot timeline \"" + kind + "\" (slot " + s.name + ")");
          skippedKeys(keys);
          continue;
        }
        // Points into what, which lives until the end of this pass of the loop. The reader below
        // uses it and is itself done by then.
        const char* where = what.c_str();
        ValueReader read = [&](const json::Value& key, float* out) {
          switch (mode) {
            case ColorTimeline::Mode::RGBA: {
              Color c = colorField(key, "color", Color{}, where);
              out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
              break;
            }
            // An alpha given in the text is dropped, since this mode has three values per key. The
            // number of values written in each case has to match the timeline's valueCount.
            case ColorTimeline::Mode::RGB: {
              Color c = colorField(key, "color", Color{}, where);
              out[0] = c.r, out[1] = c.g, out[2] = c.b;
              break;
            }
            case ColorTimeline::Mode::Alpha:
              out[0] = num(key, "value", 1);
              break;
            case ColorTimeline::Mode::RGBA2: {
              Color l = colorField(key, "light", Color{}, where), d = colorField(key, "dark", Color{0, 0, 0, 1}, where);
              // Light has four values and dark three, as the dark colour's alpha has no place in
              // the key.
              out[0] = l.r, out[1] = l.g, out[2] = l.b, out[3] = l.a, out[4] = d.r, out[5] = d.g, out[6] = d.b;
              break;
            }
            case ColorTimeline::Mode::RGB2: {
              Color l = colorField(key, "light", Color{}, where), d = colorField(key, "dark", Color{0, 0, 0, 1}, where);
              out[0] = l.r, out[1] = l.g, out[2] = l.b, out[3] = d.r, out[4] = d.g, out[5] = d.b;
              break;
            }
          }
        };
        anim.timelines.push_back(
            curveTimeline(std::make_unique<ColorTimeline>(mode, slot), keys, what, read, 1.f));
      }
    }
  }

  // Deform keys ("deform": skin, slot, attachment, keys) or, in the newer
  // layout, deform and sequence keys per attachment. Keys naming what the
  // skins do not hold are read past.
  void readAttachmentTimelines(const json::Value& skins, Animation& anim, bool attachmentsLayout) {
    // A skin's or a slot's entry that is no object holds no keys.
    for (const json::Member& sk : skins.members()) {
      // An unknown skin or slot does not fail here. It leads to a null attachment below, and the
      // key readers then note the keys and skip them.
      const Skin* skin = m_data->findSkin(sk.name);
      for (const json::Member& sl : sk.value.members()) {
        const int slot = m_data->findSlot(sl.name);
        for (const json::Member& at : sl.value.members()) {
          const Attachment* a = skin && slot >= 0 ? skin->getAttachment(slot, at.name) : nullptr;
          const std::string element = at.name + " (skin " + sk.name + ", slot " + sl.name + ")";
          // In the older layout the attachment's value is the list of deform keys itself. The
          // newer one has a level more, where "deform" and "sequence" each hold a list.
          if (!attachmentsLayout) {
            readDeformKeys(at.value, a, slot, element, anim);
            continue;
          }
          for (const json::Member& kind : at.value.members()) {
            if (kind.name == "deform") {
              readDeformKeys(kind.value, a, slot, element, anim);
            } else if (kind.name == "sequence") {
              readSequenceKeys(kind.value, a, slot, element, anim);
            } else {
              notApplied("attachment timeline \"" + kind.name + "\" of " + element);
              skippedKeys(kind.value);
            }
          }
        }
      }
    }
  }

  // Keys for an unknown constraint fail the file, as those for an unknown bone or slot do.
  int constraintNamed(ConstraintType type, const std::string& name, const Animation& anim) {
    const int index = m_data->findConstraint(type, name);
    if (index < 0) fail("animation " + anim.name + ": " + constraintKey(type) + " constraint " + name + " is not defined");
    return index;
  }

  void readIkTimelines(const json::Value& list, Animation& anim) {
    for (const json::Member& m : list.members()) {
      const int index = constraintNamed(ConstraintType::Ik, m.name, anim);
      const std::string what = "animation " + anim.name + ", ik " + m.name;
      auto tl = std::make_unique<IkConstraintTimeline>(index);
      std::vector<float> times = keyTimes(m.value, what);
      for (size_t k = 0; k < times.size(); ++k) {
        const json::Value& key = m.value.items()[k];
        const int i = tl->addKey(times[k]);
        // Two values per key, mix first and softness second. The bend and the two flags go into
        // lists of their own, one entry per key, and are not part of the curves.
        tl->values[i * 2] = num(key, "mix", 1);
        tl->values[i * 2 + 1] = num(key, "softness", 0) * m_scale;
        tl->bendDirections.push_back(key["bendPositive"].boolean(true) ? 1 : -1);
        tl->compress.push_back(key["compress"].boolean(false));
        tl->stretch.push_back(key["stretch"].boolean(false));
      }
      // readCurves has one scale for all values of a key, which does not fit here, so it is called
      // with 1 and the softness handles are scaled afterwards.
      readCurves(*tl, m.value, 1.f, false);
      // Absolute curves hold softness in the file's lengths, mix as it is.
      if (m_v4)
        for (size_t k = 0; k < tl->curves.size(); ++k) {
          const json::Value* curve = m.value.items()[k].find("curve");
          // Curves given as a single number were placed between softness values that are already
          // scaled, so they are left out. The type is tested first: a Bezier segment has a curve
          // field, which makes the pointer usable in the second test.
          if (tl->curves[k] != CurveType::Bezier || !curve->isArray()) continue;
          // Selects the second value of segment k, index 4 for the first segment and 12 for the
          // second. Entries 1 and 3 are the handle values; 0 and 2 are times and stay unscaled.
          float* h = &tl->bezier[(k * 2 + 1) * 4];
          h[1] *= m_scale;
          h[3] *= m_scale;
        }
      anim.timelines.push_back(std::move(tl));
    }
  }

  void readTransformTimelines(const json::Value& list, Animation& anim) {
    for (const json::Member& m : list.members()) {
      const int index = constraintNamed(ConstraintType::Transform, m.name, anim);
      // Falls back in the same way as the constraint itself: the second axis takes the first one's
      // value when omitted, so out[1] and out[3] have to be written before out[2] and out[4].
      ValueReader read = [this](const json::Value& key, float* out) {
        out[0] = mixField(key, "mixRotate", "rotateMix", 1);
        out[1] = mixField(key, "mixX", "translateMix", 1);
        out[2] = m_v4 ? num(key, "mixY", out[1]) : out[1];
        out[3] = mixField(key, "mixScaleX", "scaleMix", 1);
        out[4] = m_v4 ? num(key, "mixScaleY", out[3]) : out[3];
        out[5] = mixField(key, "mixShearY", "shearMix", 1);
      };
      anim.timelines.push_back(curveTimeline(std::make_unique<TransformConstraintTimeline>(index), m.value,
                                             "animation " + anim.name + ", transform " + m.name, read, 1.f));
    }
  }

  void readPathTimelines(const json::Value& list, Animation& anim) {
    using P = PathConstraintTimeline::Property;
    for (const json::Member& m : list.members()) {
      const int index = constraintNamed(ConstraintType::Path, m.name, anim);
      // The constraint's setup data is needed because its modes are not repeated in the animation,
      // yet the scale of the keys is worked out from that data.
      const PathConstraintData& data = m_data->pathConstraints[index];
      if (!m.value.isObject()) fail("animation " + anim.name + ": path timelines are not an object");
      for (const json::Member& t : m.value.members()) {
        const std::string what = "animation " + anim.name + ", path " + m.name + ", " + t.name;
        if (t.name == "position" || t.name == "spacing") {
          const bool isPosition = t.name == "position";
          const float scale = isPosition ? positionScale(data, m_scale) : spacingScale(data, m_scale);
          // Older files name the value after the timeline.
          const char* field = m_v4 ? "value" : t.name.c_str();
          ValueReader read = [scale, field](const json::Value& key, float* out) {
            // "value" is tried first and the older name second, so {"spacing": 5} gives 5 in an
            // older file. In a newer file both names are the same and the result is 0 if it is
            // missing.
            out[0] = num(key, "value", num(key, field, 0)) * scale;
          };
          anim.timelines.push_back(curveTimeline(
              std::make_unique<PathConstraintTimeline>(isPosition ? P::Position : P::Spacing, index), t.value, what,
              read, scale));
        } else if (t.name == "mix") {
          // The three mixes form one key and take no length scale, hence the factor 1 for their
          // curves.
          ValueReader read = [this](const json::Value& key, float* out) {
            out[0] = mixField(key, "mixRotate", "rotateMix", 1);
            out[1] = mixField(key, "mixX", "translateMix", 1);
            out[2] = m_v4 ? num(key, "mixY", out[1]) : out[1];
          };
          anim.timelines.push_back(
              curveTimeline(std::make_unique<PathConstraintTimeline>(P::Mix, index), t.value, what, read, 1.f));
        }
      }
    }
  }

  void readPhysicsTimelines(const json::Value& list, Animation& anim) {
    using P = PhysicsConstraintTimeline::Property;
    static const struct {
      const char* key;
      P property;
    } kProperties[] = {{"inertia", P::Inertia}, {"strength", P::Strength}, {"damping", P::Damping},
                       {"mass", P::Mass},       {"wind", P::Wind},         {"gravity", P::Gravity},
                       {"mix", P::Mix}};
    for (const json::Member& m : list.members()) {
      // An empty name keys every constraint whose value is global.
      const int index = m.name.empty() ? -1 : constraintNamed(ConstraintType::Physics, m.name, anim);
      if (!m.value.isObject()) fail("animation " + anim.name + ": physics timelines are not an object");
      for (const json::Member& t : m.value.members()) {
        const std::string what = "animation " + anim.name + ", physics " + m.name + ", " + t.name;
        if (t.name == "reset") {
          // A reset has no value, just the times at which it happens.
          auto tl = std::make_unique<PhysicsResetTimeline>(index);
          tl->times = keyTimes(t.value, what);
          anim.timelines.push_back(std::move(tl));
          continue;
        }
        // Each known name leads to one timeline of a single value. The table has to list a
        // property for its keys to be read here.
        for (const auto& p : kProperties) {
          if (t.name != p.key) continue;
          ValueReader read = [](const json::Value& key, float* out) { out[0] = num(key, "value", 0); };
          anim.timelines.push_back(
              curveTimeline(std::make_unique<PhysicsConstraintTimeline>(p.property, index), t.value, what, read, 1.f));
        }
      }
    }
  }

  void readDeformKeys(const json::Value& keys, const Attachment* a, int slot, const std::string& element,
                      Animation& anim) {
    // Covers both an attachment that was not found and one without vertices; the note tells them
    // apart by the pointer. Past this point the cast to VertexAttachment is valid.
    if (!isVertexAttachment(a)) {
      notApplied(std::string("deform keys of ") + (a ? "the region or point " : "the missing attachment ") + element);
      skippedKeys(keys);
      return;
    }
    const auto* target = static_cast<const VertexAttachment*>(a);
    const std::string what = "animation " + anim.name + ", deform " + element;
    auto tl = std::make_unique<DeformTimeline>(slot, target);
    const size_t length = target->deformLength();
    std::vector<float> times = keyTimes(keys, what);
    for (size_t k = 0; k < times.size(); ++k) {
      tl->addKey(times[k]);
      // Each key is expanded to the full length even if the file lists a few numbers: 100 keys on
      // an attachment of length 500 cost 50000 values. Charging before the allocation stops a
      // small file from asking for huge memory.
      spend(length);
      // Entries the key does not list stay 0, so a key without "vertices" means no deformation.
      std::vector<float> offsets(length, 0.f);
      const json::Value& key = keys.items()[k];
      if (const json::Value* vertices = key.find("vertices")) {
        const std::vector<float> values = numbers(*vertices, what.c_str());
        const float start = num(key, "offset", 0);
        // An offset of 4 with 6 numbers just fits a length of 10 and fills entries 4 to 9. One
        // number more fails, which keeps the writes below inside the list.
        if (!(start >= 0) || start + values.size() > length) fail(what + ": offsets past the attachment");
        for (size_t v = 0; v < values.size(); ++v) offsets[static_cast<size_t>(start) + v] = values[v] * m_scale;
      }
      tl->offsets.push_back(std::move(offsets));
    }
    // The curves describe progress from one key's offsets to the next one's, so they run from 0 to
    // 1 and need no length scale.
    readCurves(*tl, keys, 1.f, true);
    anim.timelines.push_back(std::move(tl));
  }

  void readSequenceKeys(const json::Value& keys, const Attachment* a, int slot, const std::string& element,
                        Animation& anim) {
    // The sequence belongs to the attachment, so keys for a missing attachment or for one without
    // frames have nothing to act on.
    if (!sequenceOf(a)) {
      notApplied("sequence keys of " + std::string(a ? "" : "the missing attachment ") + element +
                 (a ? ", which has no sequence" : ""));
      skippedKeys(keys);
      return;
    }
    const std::string what = "animation " + anim.name + ", sequence " + element;
    auto tl = std::make_unique<SequenceTimeline>(slot, a);
    tl->times = keyTimes(keys, what);
    for (const json::Value& k : keys.items()) {
      SequenceTimeline::Key key;
      key.mode = sequenceMode(text(k, "mode"), element);
      key.index = integer(k, "index", 0);
      // A key leaves its delay out when it is the previous key's.
      key.delay = num(k, "delay", tl->keys.empty() ? 0.f : tl->keys.back().delay);
      tl->keys.push_back(key);
    }
    anim.timelines.push_back(std::move(tl));
  }

  SequenceMode sequenceMode(const std::string& mode, const std::string& element) {
    static const std::pair<const char*, SequenceMode> kModes[] = {
        {"hold", SequenceMode::Hold},
        {"once", SequenceMode::Once},
        {"loop", SequenceMode::Loop},
        {"pingpong", SequenceMode::Pingpong},
        {"onceReverse", SequenceMode::OnceReverse},
        {"loopReverse", SequenceMode::LoopReverse},
        {"pingpongReverse", SequenceMode::PingpongReverse},
    };
    if (mode.empty()) return SequenceMode::Hold;
    for (const auto& [name, value] : kModes)
      if (mode == name) return value;
    // An unknown mode costs just the playback mode of that key; its time, index and delay are
    // still used.
    notApplied("sequence mode \"" + mode + "\" of " + element + ", held");
    return SequenceMode::Hold;
  }

  void readEventKeys(const json::Value& keys, Animation& anim) {
    const std::string what = "animation " + anim.name + ", events";
    auto tl = std::make_unique<EventTimeline>();
    tl->times = keyTimes(keys, what);
    for (const json::Value& k : keys.items()) {
      const std::string name = text(k, "name");
      const EventData* data = m_data->findEvent(name);
      if (!data) fail(what + ": event " + name + " is not defined");
      Event e;
      // Points at the event's definition in m_data, which owns it, so the key depends on that data
      // staying alive.
      e.data = data;
      e.time = num(k, "time", 0);
      e.intValue = integer(k, "int", data->intValue);
      e.floatValue = num(k, "float", data->floatValue);
      // Tests for the key itself, so that an empty text in a key can replace a non-empty default.
      e.stringValue = k.find("string") ? text(k, "string") : data->stringValue;
      e.volume = num(k, "volume", data->volume);
      e.balance = num(k, "balance", data->balance);
      tl->events.push_back(e);
    }
    anim.timelines.push_back(std::move(tl));
  }

  // The file lists only the slots that move, each with an offset from its index. Each key is
  // expanded to a full list that gives the slot for each place.
  void readDrawOrder(const json::Value& keys, Animation& anim) {
    const std::string what = "animation " + anim.name + ", draw order";
    auto tl = std::make_unique<DrawOrderTimeline>();
    tl->times = keyTimes(keys, what);
    const int slotCount = static_cast<int>(m_data->slots.size());
    for (const json::Value& k : keys.items()) {
      const json::Value* offsets = member(k, "offsets", json::Value::Type::Array);
      if (!offsets) {
        // A key without offsets adds an empty order, so that orders and times keep the same
        // length.
        tl->orders.emplace_back();
        continue;
      }
      spend(static_cast<size_t>(slotCount));
      // -1 marks a place that is still free, and listed marks the slots that already have one.
      std::vector<int> order(slotCount, -1);
      std::vector<bool> listed(slotCount, false);
      for (const json::Value& o : offsets->items()) {
        const int slot = m_data->findSlot(text(o, "slot"));
        if (slot < 0) fail(what + ": unknown slot");
        const float offset = num(o, "offset", 0);
        const float place = slot + offset;
        // Refuses a place outside the list, a slot listed twice and a place already taken. The
        // range test comes first, because the place is used as an index right after it.
        if (!(place >= 0) || place >= slotCount || listed[slot] || order[static_cast<int>(place)] >= 0)
          fail(what + ": bad offset");
        order[static_cast<int>(place)] = slot;
        listed[slot] = true;
      }
      int next = 0;
      // Slots that were not listed fill the free places in their own order. With four slots and
      // slot 0 moved by 2, place 2 holds slot 0 and the result is 1, 2, 0, 3. The search for a
      // free place cannot run off the end, since each listed slot took exactly one place and as
      // many are free as there are slots left.
      for (int slot = 0; slot < slotCount; ++slot) {
        if (listed[slot]) continue;
        while (order[next] >= 0) ++next;
        order[next] = slot;
      }
      tl->orders.push_back(std::move(order));
    }
    anim.timelines.push_back(std::move(tl));
  }

  void readAnimations(const json::Value& root) {
    const json::Value* animations = member(root, "animations", json::Value::Type::Object);
    if (!animations) return;
    for (const json::Member& m : animations->members()) {
      const json::Value& a = m.value;
      if (!a.isObject()) fail("animation " + m.name + " is not an object");
      auto anim = std::make_unique<Animation>();
      anim->name = m.name;
      // Has to be cleared for each animation, or skipped keys of one would lengthen those that
      // follow.
      m_skippedDuration = 0;
      if (const json::Value* bones = member(a, "bones", json::Value::Type::Object)) readBoneTimelines(*bones, *anim);
      if (const json::Value* slots = member(a, "slots", json::Value::Type::Object)) readSlotTimelines(*slots, *anim);
      if (const json::Value* deform = member(a, "deform", json::Value::Type::Object))
        readAttachmentTimelines(*deform, *anim, false);
      if (const json::Value* att = member(a, "attachments", json::Value::Type::Object))
        readAttachmentTimelines(*att, *anim, true);
      if (const json::Value* ik = member(a, "ik", json::Value::Type::Object)) readIkTimelines(*ik, *anim);
      if (const json::Value* t = member(a, "transform", json::Value::Type::Object)) readTransformTimelines(*t, *anim);
      if (const json::Value* path = member(a, "path", json::Value::Type::Object)) readPathTimelines(*path, *anim);
      if (const json::Value* physics = member(a, "physics", json::Value::Type::Object))
        readPhysicsTimelines(*physics, *anim);
      if (const json::Value* events = member(a, "events", json::Value::Type::Array)) readEventKeys(*events, *anim);
      const json::Value* order = member(a, "drawOrder", json::Value::Type::Array);
      // Both spellings are accepted, and the second is tried only without the first.
      if (!order) order = member(a, "draworder", json::Value::Type::Array);
      if (order) readDrawOrder(*order, *anim);
      // Has to name each section read above. One left out of this list would be read and also
      // noted as not applied.
      static const char* const kRead[] = {"bones",     "slots", "deform",    "attachments", "ik", "transform",
                                          "path",      "physics", "events", "drawOrder",   "draworder"};
      for (const json::Member& section : a.members()) {
        if (std::any_of(std::begin(kRead), std::end(kRead), [&](const char* k) { return section.name == k; }))
          continue;
        notApplied("animation section \"" + section.name + "\" (animation " + m.name + ")");
        skippedKeys(section.value);
      }
      // The duration is the latest end among the timelines read and the keys skipped. Timelines
      // that end at 1.5 and a skipped key at 2 give 2.
      anim->duration = m_skippedDuration;
      for (const auto& tl : anim->timelines) anim->duration = std::max(anim->duration, tl->duration());
      m_data->addAnimation(std::move(anim));
    }
  }

  // The total runs over the whole document, attachments and draw orders included, and is not reset
  // between animations. Callers charge before they build the data, so the limit takes effect ahead
  // of the allocation.
  void spend(size_t values) {
    m_expanded += values;
    if (m_expanded > kMaxExpandedValues) fail("animation keys expand to too much data");
  }

  // A linked mesh waiting for its parent. The parent and its skin are kept as names because they
  // may not have been read yet. The mesh is owned by the skeleton data, and slot is where both the
  // link and its parent sit.
  struct LinkedMesh {
    MeshAttachment* mesh;
    std::string parent, skin;
    int slot;
  };

  // Not owned, and null when the skeleton is read without an atlas.
  const Atlas* m_atlas;
  // Applied to lengths as they are read, so the finished data holds scaled values and nothing has
  // to scale them again.
  float m_scale;
  // The initial value is replaced in read before anything uses it.
  bool m_v4 = true;
  std::unique_ptr<SkeletonData> m_data;
  std::vector<LinkedMesh> m_linked;
  // Grows only through spend, which compares it with the limit after each addition.
  size_t m_expanded = 0;
  float m_skippedDuration = 0;  // of the animation being read
  std::set<std::string> m_notAppliedSeen;
};

}  // namespace

std::unique_ptr<SkeletonData> SkeletonJson::readSkeletonData(std::string_view text, const std::string& name) {
  // Cleared first so that the message of an earlier read does not outlast a later success. Each
  // path below that returns null sets it again.
  m_error.clear();
  // Tested before parsing, since the tree is built from the whole text at once.
  if (text.size() > json::kMaxDocumentBytes) {
    m_error = "file too large";
    return nullptr;
  }
  std::string parseError;
  json::Value root;
  if (!json::parse(text, &root, &parseError, json::Syntax::Lenient)) {
    m_error = "not JSON: " + parseError;
    return nullptr;
  }
  try {
    // Created inside the try block, so a Failure destroys it together with the half-built
    // skeleton, and the caller gets either complete data or null.
    Reader reader(m_atlas, m_scale, name);
    return reader.read(root);
  } catch (const Failure& f) {
    m_error = f.what;
    return nullptr;
  }
}

}  // namespace spine
}  // namespace engine
