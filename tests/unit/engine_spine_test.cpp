// The skeleton runtime without drawing: atlas and skeleton readers on files
// made here (the format's worked example in each layout, generated ones,
// broken ones), world transforms, timeline values, mixing and the state's
// notifications, each against hand-computed numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/render/Texture2D.h"
#include "engine/spine/AnimationState.h"
#include "engine/spine/Atlas.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonBatch.h"
#include "engine/spine/SkeletonJson.h"

using namespace engine::spine;

namespace {

// The worked example: an arm bone 10 above the root pointing up, a
// whitespace-stripped paddle region, a 1 s wave with an eased rotation, a
// fading slot and one event at the end.
const char* const kWave42 = R"({
  "skeleton": { "spine": "4.2.00", "x": -22, "y": 4, "width": 44, "height": 60 },
  "bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "y": 10, "rotation": 90, "length": 50 } ],
  "slots": [ { "name": "arm-slot", "bone": "arm", "attachment": "paddle" } ],
  "skins": [ { "name": "default", "attachments": {
    "arm-slot": { "paddle": { "x": 25, "rotation": -90, "width": 48, "height": 64 } } } } ],
  "events": { "done": { "int": 1 } },
  "animations": { "wave": {
    "bones": { "arm": { "rotate": [ { "curve": [ 0.125, 0, 0.375, 30 ] },
      { "time": 0.5, "value": 30 }, { "time": 1 } ] } },
    "slots": { "arm-slot": { "rgba": [ { "color": "ffffffff" }, { "time": 1, "color": "ffffff80" } ] } },
    "events": [ { "time": 1, "name": "done" } ]
  } }
})";

// The same in the 3.8 layout (numeric curve with c2..c4, angle keys).
const char* const kWave38 = R"({
  "skeleton": { "spine": "3.8.99" },
  "bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "y": 10, "rotation": 90, "length": 50 } ],
  "slots": [ { "name": "arm-slot", "bone": "arm", "attachment": "paddle" } ],
  "skins": [ { "name": "default", "attachments": {
    "arm-slot": { "paddle": { "x": 25, "rotation": -90, "width": 48, "height": 64 } } } } ],
  "events": { "done": { "int": 1 } },
  "animations": { "wave": {
    "bones": { "arm": { "rotate": [ { "curve": 0.25, "c3": 0.75 }, { "time": 0.5, "angle": 30 }, { "time": 1 } ] } },
    "slots": { "arm-slot": { "color": [ { "color": "ffffffff" }, { "time": 1, "color": "ffffff80" } ] } },
    "events": [ { "time": 1, "name": "done" } ]
  } }
})";

// And in the 3.7 layout: skins as an object, normalised curve arrays, times everywhere, no version.
const char* const kWave37 = R"({
  "bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "y": 10, "rotation": 90, "length": 50 } ],
  "slots": [ { "name": "arm-slot", "bone": "arm", "attachment": "paddle" } ],
  "skins": { "default": { "arm-slot": { "paddle": { "x": 25, "rotation": -90, "width": 48, "height": 64 } } } },
  "events": { "done": { "int": 1 } },
  "animations": { "wave": {
    "bones": { "arm": { "rotate": [ { "time": 0, "angle": 0, "curve": [0.25, 0, 0.75, 1] },
                                    { "time": 0.5, "angle": 30 }, { "time": 1, "angle": 0 } ] } },
    "slots": { "arm-slot": { "color": [ { "time": 0, "color": "ffffffff" }, { "time": 1, "color": "ffffff80" } ] } },
    "events": [ { "time": 1, "name": "done" } ]
  } }
})";

// Of the 48 x 64 image 44 x 60 pixels are packed, at (2, 2) on a 64 x 128 page. The offsets put 2
// stripped columns on the left and 1 stripped row at the bottom, which leaves 2 columns on the
// right and 3 rows at the top. The corner positions and texture coordinates expected further down
// all follow from these numbers.
const char* const kAtlasNew = R"(demo.png
size: 64, 128
format: RGBA8888
filter: Linear, Linear
repeat: none
pma: false
paddle
  bounds: 2, 2, 44, 60
  offsets: 2, 1, 48, 64
)";

// The region and page numbers are those of kAtlasNew, written with one property for position,
// size, original size and offset each. The text starts with an empty line, so the parser has to
// pass over a blank before the first page name instead of taking it for the end of a page.
const char* const kAtlasOld = R"(
demo.png
size: 64,128
format: RGBA8888
filter: Linear,Linear
repeat: none
paddle
  rotate: false
  xy: 2, 2
  size: 44, 60
  orig: 48, 64
  offset: 2, 1
  index: -1
)";

// EXPECT is used because ASSERT works only in functions that return void. A refused atlas
// therefore fails the test with the parser's message, and the null pointer still goes back to the
// caller.
std::unique_ptr<Atlas> atlasOf(const char* text) {
  std::string error;
  auto atlas = Atlas::parse(text, &error);
  EXPECT_NE(atlas, nullptr) << error;
  return atlas;
}

// With a null atlas the reader still builds attachments, without looking their regions up, so
// tests that don't care about textures can leave it out. The scale has to be set before the read
// because the lengths are multiplied while the data is built. The result outlives the reader,
// which is gone when this returns.
std::unique_ptr<SkeletonData> read(const std::string& json, const Atlas* atlas = nullptr, float scale = 1) {
  SkeletonJson reader(atlas);
  reader.setScale(scale);
  auto data = reader.readSkeletonData(json, "test.json");
  EXPECT_NE(data, nullptr) << reader.getError();
  return data;
}

// Brings an angle into the range from -180 up to but not including 180. 190 gives 190 - 360 *
// floor(370 / 360) = -170, and 180 itself gives -180, so an expected half turn has to be written
// as -180.
float wrapDegrees(float d) { return d - 360.f * std::floor((d + 180.f) / 360.f); }

// Turns the state's notifications into short text such as "start a, interrupt a, start b", so that
// one string comparison checks which ones came, for which animation and in which order. The
// listener keeps the address of this object, so the log has to be read from the same recorder that
// was attached.
struct Recorder {
  std::vector<std::string> log;
  void attach(AnimationState& state) {
    state.setListener([this](AnimationState&, AnimationState::EventType type, TrackEntry* entry, const Event* e) {
      // Indexed by the enum's value, so the words must stand in the order in which EventType
      // declares its members. A changed enum order would mislabel the log without a compile error.
      static const char* const names[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
      std::string line = std::string(names[static_cast<int>(type)]) + " " + entry->animation->name;
      // Only a notification that carries an event gets a third word, the event's name, as in
      // "event wave done".
      if (e) line += " " + e->data->name;
      log.push_back(line);
    });
  }
  // Empties the log as it reads it, so each call reports just what happened since the one before.
  // Nothing logged gives an empty string, which the tests use to show that a step was silent.
  std::string take() {
    std::string all;
    for (const std::string& l : log) all += (all.empty() ? "" : ", ") + l;
    log.clear();
    return all;
  }
};

}  // namespace

TEST(SpineAtlas, OldAndNewSpellingsGiveTheSameRegion) {
  for (const char* text : {kAtlasNew, kAtlasOld}) {
    auto atlas = atlasOf(text);
    ASSERT_EQ(atlas->pages().size(), 1u);
    EXPECT_EQ(atlas->pages()[0].name, "demo.png");
    EXPECT_EQ(atlas->pages()[0].width, 64);
    EXPECT_EQ(atlas->pages()[0].height, 128);
    // The old and new texts differ in the blanks after the commas, so this also shows that
    // "Linear,Linear" and "Linear, Linear" are read alike.
    EXPECT_TRUE(atlas->pages()[0].linearFilter);
    const AtlasRegion* r = atlas->findRegion("paddle");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->x, 2);
    EXPECT_EQ(r->y, 2);
    EXPECT_EQ(r->width, 44);
    EXPECT_EQ(r->height, 60);
    EXPECT_EQ(r->offsetX, 2);
    // This offset counts from the bottom edge of the original image, although the packed position
    // counts from the top of the page. The world corners in the worked example depend on that.
    EXPECT_EQ(r->offsetY, 1);
    EXPECT_EQ(r->originalWidth, 48);
    EXPECT_EQ(r->originalHeight, 64);
    EXPECT_FALSE(r->rotated);
    // Texture coordinates are page pixels divided by the page size: the left edge is 2 / 64, and
    // the lower edge is (2 + 60) / 128.
    EXPECT_FLOAT_EQ(r->u, 2 / 64.f);
    EXPECT_FLOAT_EQ(r->v2, 62 / 128.f);
  }
}

TEST(SpineAtlas, PagesRegionsDefaultsAndRotation) {
  // Two pages; a rotated region occupies height x width page pixels; no
  // offsets means no stripping.
  auto atlas = atlasOf("a.png\nsize: 32, 32\nplain\n  bounds: 0, 0, 8, 4\nturned\n  bounds: 8, 0, 8, 4\n"
                       "  rotate: 90\n\n"
                       "b.png\nsize: 16,16\nfilter: Nearest,Nearest\nother\n  xy: 1, 1\n  size: 2, 2\n");
  ASSERT_EQ(atlas->pages().size(), 2u);
  // The filter belongs to its page: the second page asks for Nearest, while the first has no
  // filter property at all.
  EXPECT_FALSE(atlas->pages()[1].linearFilter);
  const AtlasRegion* plain = atlas->findRegion("plain");
  // Without offsets the original size falls back to the packed size, so code that places the
  // stripped image needs no special case.
  EXPECT_EQ(plain->originalWidth, 8);
  EXPECT_EQ(plain->originalHeight, 4);
  const AtlasRegion* turned = atlas->findRegion("turned");
  // Here the rotation is written as 90 degrees; the mesh test writes it as true, and both mark the
  // region as rotated.
  EXPECT_TRUE(turned->rotated);
  // The bounds keep the unrotated 8 x 4 size, but on the page the region is 4 wide and 8 high.
  // From (8, 0) it therefore ends at x = 8 + 4 = 12 and y = 0 + 8 = 8. Without the swap the right
  // edge would come out at 16.
  EXPECT_FLOAT_EQ(turned->u2, 12 / 32.f);
  EXPECT_FLOAT_EQ(turned->v2, 8 / 32.f);
  // The empty line closed the first page, so the name after it opens page 1 instead of another
  // region on page 0.
  EXPECT_EQ(atlas->findRegion("other")->page, 1);
  EXPECT_EQ(atlas->findRegion("missing"), nullptr);
}

TEST(SpineAtlas, BrokenFilesAreRefusedWithTheLine) {
  // Each text goes wrong in one place, and the message counts lines from 1. The cases cover a
  // missing page name, a missing number, a value that is no number, a position that is a number
  // but too large, and a negative size.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"size: 4, 4\n", "property before any page name at line 1"},
      {"a.png\nsize: 4\n", "bad page size at line 2"},
      {"a.png\nr\n  bounds: 1, 2, x, 4\n", "bad region bounds at line 3"},
      {"a.png\nr\n  xy: 99999999, 0\n", "bad region position at line 3"},
      {"a.png\nr\n  size: -3, 4\n", "bad region size at line 3"},
  };
  for (const auto& c : cases) {
    // A fresh string for each case, so a message left from the previous round can't make this one
    // pass.
    std::string error;
    EXPECT_EQ(Atlas::parse(c.text, &error), nullptr) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(SpineReader, TheWorkedExampleInEveryLayout) {
  auto atlas = atlasOf(kAtlasNew);
  for (const char* json : {kWave42, kWave38, kWave37}) {
    // The loop variable is one of the three constants themselves, so comparing pointers is enough
    // to name the layout in a failure message.
    SCOPED_TRACE(json == kWave42 ? "4.2" : json == kWave38 ? "3.8" : "3.7");
    auto data = read(json, atlas.get());
    // The reader helper has already reported a failure, but it can't stop the test. This check
    // does, before the pointer is followed.
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->bones.size(), 2u);
    // Parents are held as indices into the same list. A parent has to be defined before its
    // children, so the index is smaller than the bone's own.
    EXPECT_EQ(data->bones[1].parent, 0);
    EXPECT_FLOAT_EQ(data->bones[1].scaleX, 1);  // defaults
    EXPECT_EQ(data->bones[1].inherit, Inherit::Normal);
    ASSERT_NE(data->defaultSkin, nullptr);
    EXPECT_EQ(data->slots[0].blend, BlendMode::Normal);
    EXPECT_FLOAT_EQ(data->slots[0].color.a, 1);
    const Animation* wave = data->findAnimation("wave");
    ASSERT_NE(wave, nullptr);
    // Nothing in the JSON states a duration; 1 s is the time of the last keys.
    EXPECT_FLOAT_EQ(wave->duration, 1);

    // The constructor already puts the skeleton in its setup pose and computes the world
    // transforms: the arm is checked below without any update call.
    Skeleton skeleton(data.get());
    const Bone& arm = skeleton.bones()[1];
    // The world matrix holds the bone's x axis in a and c and its y axis in b and d. Turned by 90
    // degrees the x axis points up, (0, 1), and the y axis points left, (-1, 0).
    EXPECT_NEAR(arm.a, 0, 1e-6);
    EXPECT_NEAR(arm.b, -1, 1e-6);
    EXPECT_NEAR(arm.c, 1, 1e-6);
    EXPECT_NEAR(arm.d, 0, 1e-6);
    EXPECT_NEAR(arm.worldX, 0, 1e-6);
    EXPECT_NEAR(arm.worldY, 10, 1e-6);

    // The region: the upright image less its stripped border, and its texture corners.
    const auto* paddle = static_cast<const RegionAttachment*>(skeleton.slots()[0].attachment);
    ASSERT_NE(paddle, nullptr);
    // The centre lies 25 along the arm, at (0, 10 + 25) = (0, 35), and the -90 of the attachment
    // cancels the arm's 90. The full image spans x from -24 to 24 and y from 3 to 67. Less the
    // stripped border that is -22 to 22 and 4 to 64. The corners run bottom left, top left, top
    // right, bottom right.
    const float world[8] = {-22, 4, -22, 64, 22, 64, 22, 4};
    // Same corner order as the positions. v grows down the page, so the bottom corners take the
    // larger value 62 / 128 = 0.484375 and the top ones 2 / 128 = 0.015625.
    const float uvs[8] = {0.03125f, 0.484375f, 0.03125f, 0.015625f, 0.71875f, 0.015625f, 0.71875f, 0.484375f};
    for (int i = 0; i < 4; ++i) {
      float x, y;
      // The stored offsets are in the bone's space. For this arm a local (x, y) lands at (-y, x +
      // 10), so the bottom left corner is kept as (-6, 22) and comes out at (-22, 4).
      arm.localToWorld(paddle->offset[2 * i], paddle->offset[2 * i + 1], &x, &y);
      EXPECT_NEAR(x, world[2 * i], 1e-4) << "corner " << i;
      EXPECT_NEAR(y, world[2 * i + 1], 1e-4) << "corner " << i;
      EXPECT_FLOAT_EQ(paddle->uvs[2 * i], uvs[2 * i]);
      EXPECT_FLOAT_EQ(paddle->uvs[2 * i + 1], uvs[2 * i + 1]);
    }

    // The eased rotation, the linear way back, the fading alpha.
    const struct {
      // Expected angles are the setup rotation of 90 plus the key value. At 0.25 s the curve is at
      // its midpoint, because its handles lie symmetrically, which gives 90 + 15. At 0.75 s the
      // straight way from 30 back to 0 gives 15 again. 2 s is past the last key, which is held.
      float time, rotation;
    } rotations[] = {{0, 90}, {0.25f, 105}, {0.5f, 120}, {0.75f, 105}, {1, 90}, {2, 90}};
    for (const auto& r : rotations) {
      // Each sample starts from the setup pose, so no value left over from the previous time can
      // show up in it.
      skeleton.setToSetupPose();
      wave->apply(skeleton, -1, r.time, false, nullptr);
      EXPECT_NEAR(skeleton.bones()[1].rotation, r.rotation, 1e-3) << "t = " << r.time;
    }
    skeleton.setToSetupPose();
    wave->apply(skeleton, -1, 0.5f, false, nullptr);
    // The colour's last byte, 80 in hex, is 128 of 255. Halfway through the fade the alpha is 1 +
    // (0.50196 - 1) * 0.5, about 0.751.
    EXPECT_NEAR(skeleton.slots()[0].color.a, 1 + (128 / 255.f - 1) * 0.5f, 1e-4);
  }
}

// At half scale the bone's y of 10 becomes 5, its length 50 becomes 25 and the skeleton's width 44
// becomes 22, while the rotation stays at 90. The attachment is scaled by the same factor: 48 to
// 24 wide and 25 to 12.5 along the bone.
TEST(SpineReader, ScaleAppliesToLengthsNotToAngles) {
  auto data = read(kWave42, nullptr, 0.5f);
  EXPECT_FLOAT_EQ(data->bones[1].y, 5);
  EXPECT_FLOAT_EQ(data->bones[1].length, 25);
  EXPECT_FLOAT_EQ(data->bones[1].rotation, 90);
  EXPECT_FLOAT_EQ(data->width, 22);
  // The skin is searched by slot index and by the attachment's key in the JSON. The cast is right
  // only because an entry without a type is read as a region.
  const auto* paddle = static_cast<const RegionAttachment*>(data->defaultSkin->getAttachment(0, "paddle"));
  EXPECT_FLOAT_EQ(paddle->width, 24);
  EXPECT_FLOAT_EQ(paddle->x, 12.5f);
}

TEST(SpineReader, SkinsOfBothShapesFallBackToDefault) {
  // The armour skin replaces the body only; the head comes from the default skin.
  const std::string slots = R"("bones": [ { "name": "root" }, { "name": "cape", "parent": "root", "skin": true } ],
    "slots": [ { "name": "body", "bone": "root", "attachment": "body" },
               { "name": "head", "bone": "root", "attachment": "head" },
               { "name": "cape", "bone": "cape", "attachment": "cape" } ],)";
  const std::string arrays = "{" + slots + R"("skins": [
      { "name": "default", "attachments": { "body": { "body": { "name": "plain", "width": 4, "height": 4 } },
                                            "head": { "head": { "width": 2, "height": 2 } } } },
      { "name": "armour", "bones": [ "cape" ], "attachments": {
          "body": { "body": { "name": "plate", "width": 4, "height": 4 } },
          "cape": { "cape": { "width": 8, "height": 8 } } } } ] })";
  const std::string objects = "{" + slots + R"("skins": {
      "default": { "body": { "body": { "name": "plain", "width": 4, "height": 4 } },
                   "head": { "head": { "width": 2, "height": 2 } } },
      "armour": { "body": { "body": { "name": "plate", "width": 4, "height": 4 } },
                  "cape": { "cape": { "width": 8, "height": 8 } } } } })";
  // Both strings describe the same skins except for the armour skin's bone list, and the pointer
  // later tells which of the two is being checked.
  for (const std::string* json : {&arrays, &objects}) {
    auto data = read(*json);
    ASSERT_NE(data, nullptr);
    Skeleton skeleton(data.get());
    auto shown = [&](int slot) {
      const Attachment* a = skeleton.slots()[slot].attachment;
      return a ? a->name : std::string("none");
    };
    // The attachment's own name wins over the key it is filed under: the key is "body", the name
    // "plain". The head entry has no name and takes its key instead.
    EXPECT_EQ(shown(0), "plain");
    EXPECT_EQ(shown(1), "head");
    // The cape slot names an attachment in its setup, but the default skin has none under that
    // name, so the slot stays empty.
    EXPECT_EQ(shown(2), "none");
    EXPECT_FALSE(skeleton.setSkin("missing"));
    ASSERT_TRUE(skeleton.setSkin("armour"));
    // Changing the skin replaces what a slot shows at once, with no return to the setup pose. The
    // head stays, since armour has no entry for it.
    EXPECT_EQ(shown(0), "plate");
    EXPECT_EQ(shown(1), "head");
    // Looks up the setup attachment of each slot again, now with the armour skin in place, which
    // is when the cape can be found.
    skeleton.setSlotsToSetupPose();
    EXPECT_EQ(shown(2), "cape");
    // Only the array shape lists the skin's bones; the cape bone is active then.
    EXPECT_EQ(skeleton.bones()[1].active, json == &arrays);
  }
}

TEST(SpineReader, MeshesWeightedAndUnweightedAndLinked) {
  auto atlas = atlasOf("p.png\nsize: 16, 16\nskin\n  bounds: 0, 0, 8, 8\n"
                       "turned\n  bounds: 8, 0, 4, 8\n  rotate: true\n");
  auto data = read(R"({ "bones": [ { "name": "root" }, { "name": "b1", "parent": "root", "x": 10 } ],
    "slots": [ { "name": "s", "bone": "root", "attachment": "m" }, { "name": "w", "bone": "root", "attachment": "w" } ],
    "skins": [ { "name": "default", "attachments": {
      "s": { "m": { "type": "mesh", "path": "skin", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
                    "vertices": [0, 0, 8, 0, 8, 8], "hull": 3 },
             "copy": { "type": "linkedmesh", "parent": "m", "path": "turned" } },
      "w": { "w": { "type": "mesh", "path": "skin", "uvs": [0, 0, 1, 1], "triangles": [0, 1, 1],
                    "vertices": [1, 0, 2, 3, 1, 2, 0, 0, 1, 0.5, 1, 1, 1, 0.5] } } } } ] })",
                   atlas.get());
  ASSERT_NE(data, nullptr);
  const auto* mesh = static_cast<const MeshAttachment*>(data->defaultSkin->getAttachment(0, "m"));
  // No field in the JSON marks a mesh as weighted. Here 6 vertex numbers stand against 6 texture
  // numbers, plain x and y pairs; mesh w has 14 against 4, which is read as influences.
  EXPECT_FALSE(mesh->weighted());
  EXPECT_EQ(mesh->vertexCount, 3);
  // Unrotated region of the whole 8x8 image at the page's top left.
  const float uvs[6] = {0, 0, 0.5f, 0, 0.5f, 0.5f};
  // A mesh's coordinates run from 0 to 1 over its region and are mapped to the page while reading:
  // 1 becomes 8 / 16 = 0.5.
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(mesh->uvs[i], uvs[i]) << i;
  const auto* linked = static_cast<const MeshAttachment*>(data->defaultSkin->getAttachment(0, "copy"));
  // The linked mesh takes its geometry from the parent, but its coordinates are computed anew for
  // its own region.
  EXPECT_EQ(linked->parentMesh, mesh);
  EXPECT_EQ(linked->triangles, mesh->triangles);
  // Rotated 4x8 region stored 8 wide, 4 high at (8, 0): s runs up the page, t along it.
  EXPECT_FLOAT_EQ(linked->uvs[0], 8 / 16.f);
  EXPECT_FLOAT_EQ(linked->uvs[1], 4 / 16.f);
  // The third vertex has s = t = 1. From the start corner at (8, 4) it moves 8 along the page and
  // 4 up, to (16, 0).
  EXPECT_FLOAT_EQ(linked->uvs[4], 16 / 16.f);
  EXPECT_FLOAT_EQ(linked->uvs[5], 0);

  const auto* weighted = static_cast<const MeshAttachment*>(data->defaultSkin->getAttachment(1, "w"));
  ASSERT_TRUE(weighted->weighted());
  // The JSON gives for each vertex a count and then bone, x, y and weight for each influence. The
  // bone list keeps the counts and indices: 1 influence of bone 0, then 2 influences, of bones 0
  // and 1.
  EXPECT_EQ(weighted->bones, (std::vector<int>{1, 0, 2, 0, 1}));
  // Deform offsets of a weighted mesh apply to influences and not to vertices: 3 influences with
  // an x and a y each make 6, although the mesh has 2 vertices.
  EXPECT_EQ(weighted->deformLength(), 6u);

  // Linear blend skinning: vertex 1 is half root (0, 1) and half b1 (10 + 1, 1).
  engine::Texture2D* page = engine::Texture2D::create();
  atlas->setPageTexture(0, page);
  Skeleton skeleton(data.get());
  SkeletonBatch batch;
  batch.build(skeleton, Color{});
  // Both meshes use the same page texture, so the batch joins them into one run.
  ASSERT_EQ(batch.runs().size(), 1u);
  ASSERT_EQ(batch.vertices().size(), 5u);
  // The first weighted vertex follows the root alone with weight 1. The root sits at the origin,
  // so its (2, 3) is already the world position.
  EXPECT_FLOAT_EQ(batch.vertices()[3].x, 2);
  EXPECT_FLOAT_EQ(batch.vertices()[3].y, 3);
  // The x is 0.5 * 0 + 0.5 * (10 + 1) = 5.5, and the y is 0.5 * 1 + 0.5 * 1 = 1.
  EXPECT_FLOAT_EQ(batch.vertices()[4].x, 5.5f);
  EXPECT_FLOAT_EQ(batch.vertices()[4].y, 1);
  // The second mesh's own triangle is 0, 1, 1. Its indices are moved up by the 3 vertices that the
  // first mesh already put into the shared list.
  EXPECT_EQ(batch.indices(), (std::vector<GLushort>{0, 1, 2, 3, 4, 4}));
  atlas.reset();
  engine::AutoreleasePool::getInstance()->clear();
}

TEST(SpineReader, BrokenFilesGiveNoDataAndSayWhy) {
  // Each document has a single mistake. With 2 vertices the triangle index 2 is the first unknown
  // one. In the weighted case the second vertex announces one influence, which needs four numbers,
  // and only two are left. A draw order offset of 3 can't be met with one slot.
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {"{ \"bones\": [ { \"name\": \"a\" } ", "not JSON: line 1: unterminated array"},
      {"[1, 2]", "the document is not an object"},
      {R"({"bones": [ {"name": "a", "parent": "b"} ]})", "bone a: parent b is not defined before it"},
      {R"({"bones": [ {"name": "a", "transform": "sideways"} ]})", "bone a: unknown inheritance \"sideways\""},
      {R"({"bones": [ {"name": "a"} ], "slots": [ {"name": "s", "bone": "z"} ]})", "slot s: bone z is not defined"},
      {R"({"bones": [ {"name": "a"} ], "slots": [ {"name": "s", "bone": "a", "color": "ff00zz00"} ]})",
       "bad colour \"ff00zz00\" in a slot"},
      {R"({"bones": [ {"name": "a", "x": "far"} ]})", "\"x\" is not a number"},
      {R"({"bones": [ {"name": "a"} ], "slots": [ {"name": "s", "bone": "a"} ], "skins": { "default": { "s": {
          "m": { "type": "mesh", "path": "paddle", "uvs": [0, 0, 1, 1],
                 "triangles": [0, 1, 2], "vertices": [0, 0, 1, 1] } } } } })",
       "attachment m: triangle of an unknown vertex"},
      {R"({"bones": [ {"name": "a"} ], "slots": [ {"name": "s", "bone": "a"} ], "skins": { "default": { "s": {
          "m": { "type": "mesh", "path": "paddle", "uvs": [0, 0, 1, 1],
                 "triangles": [0, 1, 1], "vertices": [1, 0, 0, 0, 1, 1, 0, 5] } } } } })",
       "attachment m: weighted vertices end early"},
      {R"({"bones": [ {"name": "a"} ], "slots": [ {"name": "s", "bone": "a"} ], "skins": { "default": { "s": {
          "m": { "type": "mesh", "path": "paddle", "uvs": [0, 0],
                 "triangles": [0, 0, 0], "vertices": [1, 7, 0, 0, 1] } } } } })",
       "attachment m: influence of an unknown bone"},
      {R"({"animations": { "go": { "events": [ { "name": "nope" } ] } } })",
       "animation go, events: event nope is not defined"},
      {R"({"bones": [ {"name": "a"} ],
         "animations": { "go": { "bones": { "a": { "rotate": [ {"time": 1}, {"time": 0.5} ] } } } } })",
       "animation go, bone a, rotate: keys out of order"},
      {R"({"bones": [ {"name": "a"} ], "slots": [ {"name": "s", "bone": "a"} ],
          "animations": { "go": { "drawOrder": [ { "offsets": [ { "slot": "s", "offset": 3 } ] } ] } } })",
       "animation go, draw order: bad offset"},
      {R"({"bones": [ {"name": "a"} ], "slots": [ {"name": "s", "bone": "a"} ], "skins": { "default": { "s": {
          "p": { "path": "nowhere", "width": 1, "height": 1 } } } } })",
       "attachment p: region nowhere is not in the atlas"},
  };
  // The atlas has to be a real one, or the unknown region would go unnoticed. The broken meshes
  // name "paddle", which exists, so that they get past the region lookup to the mistake they are
  // meant to show.
  auto atlas = atlasOf(kAtlasNew);
  for (const auto& c : cases) {
    SkeletonJson reader(atlas.get());
    EXPECT_EQ(reader.readSkeletonData(c.json, "broken.json"), nullptr) << c.json;
    // The whole message is compared, so it must name the bone, slot, attachment or animation at
    // fault and not just the kind of mistake.
    EXPECT_EQ(reader.getError(), c.error) << c.json;
  }
}

// A skin's or a slot's deform entry that is a list (or any value but an
// object) holds no deform: the file loads without it.
TEST(SpineReader, DeformEntriesThatAreNoObjectsHoldNoDeform) {
  // The shapes tried are a list where a skin's slots belong, a list where a slot's attachments
  // belong, and a bare number in place of a skin.
  for (const char* deform : {R"({ "default": [ 1, 2 ] })", R"({ "default": { "s": [ { "time": 0 } ] } })",
                             R"({ "default": 7 })"}) {
    const std::string json = R"({ "bones": [ { "name": "r" } ], "slots": [ { "name": "s", "bone": "r" } ],
      "skins": { "default": { } }, "animations": { "a": { "deform": )" + std::string(deform) + " } } }";
    SkeletonJson reader(nullptr);
    auto data = reader.readSkeletonData(json, "deform.json");
    ASSERT_NE(data, nullptr) << deform << ": " << reader.getError();
    ASSERT_EQ(data->animations.size(), 1u);
    // The animation itself is kept, with no timelines, so looking it up by name still works.
    EXPECT_TRUE(data->animations[0]->timelines.empty()) << deform;
  }
}

TEST(SpineReader, KeysThatExpandBeyondTheBoundAreRefused) {
  // Each empty deform key of a 4096-vertex mesh stands for 8192 offsets.
  std::string uvs, triangles = "0, 1, 2", keys;
  // One pair of numbers for each vertex. The string is used for both the texture coordinates and
  // the vertices, so the two counts agree and the mesh is read as unweighted.
  for (int i = 0; i < 4096; ++i) uvs += std::string(i ? ", " : "") + "0, 0";
  // The times rise from 0, so the keys are in order and can't be refused for that. 2100 keys of
  // 8192 offsets are 17,203,200 numbers, from less than 100 KB of text, which is why a limit on
  // the file's size alone would not help.
  for (int i = 0; i < 2100; ++i) keys += std::string(i ? ", " : "") + "{ \"time\": " + std::to_string(i) + " }";
  const std::string json = R"({ "bones": [ { "name": "r" } ], "slots": [ { "name": "s", "bone": "r" } ],
    "skins": [ { "name": "default", "attachments": { "s": { "m": { "type": "mesh", "uvs": [ )" + uvs +
                           R"( ], "triangles": [ )" + triangles + R"( ], "vertices": [ )" + uvs + R"( ] } } } } ],
    "animations": { "a": { "deform": { "default": { "s": { "m": [ )" + keys + " ] } } } } } }";
  SkeletonJson reader(nullptr);
  EXPECT_EQ(reader.readSkeletonData(json, "big.json"), nullptr);
  EXPECT_EQ(reader.getError(), "animation keys expand to too much data");
}

TEST(SpineReader, LenientFlavourUnknownKeysAndConstraints) {
  // Unquoted names and bare values, unknown keys, a trailing comma; an ik
  // constraint is read past.
  auto data = read(R"({ skeleton: { spine: 4.1.20, hash: abc }, bones: [ { name: root, colour: red }, ],
    slots: [ { name: s, bone: root, blend: additive, dark: "102030" } ],
    ik: [ { name: reach, bones: [ root ], target: root } ], futureThing: [1, 2] })");
  ASSERT_NE(data, nullptr);
  // With two dots the bare value is no number, so it has to be kept as text, character for
  // character.
  EXPECT_EQ(data->version, "4.1.20");
  // Whole numbers beyond the int range saturate.
  auto events = read(R"({ "events": { "big": { "int": 2.2e29 }, "small": { "int": -1e12 }, "cut": { "int": -7.9 } },
    "animations": { "a": { "events": [ { "name": "big", "int": 3e30 }, { "name": "small" } ] } } })");
  ASSERT_NE(events, nullptr);
  // Converting a floating value outside the int range is undefined in C++, so the reader has to
  // clamp it before the cast. Inside the range the fraction is cut towards zero: -7.9 gives -7 and
  // not -8.
  EXPECT_EQ(events->findEvent("big")->intValue, INT32_MAX);
  EXPECT_EQ(events->findEvent("small")->intValue, INT32_MIN);
  EXPECT_EQ(events->findEvent("cut")->intValue, -7);
  EXPECT_EQ(data->slots[0].blend, BlendMode::Additive);
  EXPECT_TRUE(data->slots[0].hasDark);
  // The dark colour is given by six hex digits without alpha. Its middle pair, 20 in hex, is 32 of
  // 255.
  EXPECT_NEAR(data->slots[0].dark.g, 0x20 / 255.f, 1e-6);
}

TEST(SpineSkeleton, WorldTransformsForEveryInheritance) {
  // Parent turned 90 degrees at scale 2, or mirrored by the skeleton's flip;
  // the child sits 10 along the parent's x axis.
  const struct {
    const char* mode;
    bool mirrored;
    // The turned parent has the matrix (0, -2, 2, 0), the mirrored one (-1, 0, 0, 1). Each mode
    // drops part of it: noScale reduces the first to (0, -1, 1, 0) but keeps the mirroring in the
    // second, while noScaleOrReflection turns the second into a plain half turn, (-1, 0, 0, -1).
    float a, b, c, d, x, y;
  } cases[] = {
      {"normal", false, 0, -2, 2, 0, 0, 20},
      {"onlyTranslation", false, 1, 0, 0, 1, 0, 20},
      {"noRotationOrReflection", false, 2, 0, 0, 2, 0, 20},
      {"noScale", false, 0, -1, 1, 0, 0, 20},
      {"noScaleOrReflection", false, 0, -1, 1, 0, 0, 20},
      {"normal", true, -1, 0, 0, 1, -10, 0},
      {"onlyTranslation", true, -1, 0, 0, 1, -10, 0},
      {"noRotationOrReflection", true, 1, 0, 0, 1, -10, 0},
      {"noScale", true, -1, 0, 0, 1, -10, 0},
      {"noScaleOrReflection", true, -1, 0, 0, -1, -10, 0},
  };
  for (const auto& c : cases) {
    // The mirrored rows use an unturned, unscaled parent, so the skeleton's flip is the only thing
    // that can change their result.
    const std::string parent = c.mirrored ? R"({ "name": "p" })"
        : R"({ "name": "p", "rotation": 90, "scaleX": 2, "scaleY": 2 })";
    auto data = read(std::string(R"({ "bones": [ )") + parent +
                     R"(, { "name": "c", "parent": "p", "x": 10, "transform": ")" +
                     c.mode + R"(" } ] })");
    Skeleton skeleton(data.get());
    if (c.mirrored) {
      skeleton.scaleX = -1;
      // Setting the field changes nothing by itself. The constructor computed the matrices with a
      // scale of 1, so they have to be computed again.
      skeleton.updateWorldTransform();
    }
    const Bone& child = skeleton.bones()[1];
    SCOPED_TRACE(std::string(c.mode) + (c.mirrored ? " mirrored" : ""));
    EXPECT_NEAR(child.a, c.a, 1e-5);
    EXPECT_NEAR(child.b, c.b, 1e-5);
    EXPECT_NEAR(child.c, c.c, 1e-5);
    EXPECT_NEAR(child.d, c.d, 1e-5);
    // The position doesn't depend on the mode: the child's 10 goes through the parent's full
    // matrix, to (0, 2 * 10) or to (-1 * 10, 0).
    EXPECT_NEAR(child.worldX, c.x, 1e-5);
    EXPECT_NEAR(child.worldY, c.y, 1e-5);
  }
  // Shear tilts the y axis: 45 degrees of shearY on an unturned root.
  auto sheared = read(R"({ "bones": [ { "name": "r", "x": 3, "y": 4, "shearY": 45 } ] })");
  Skeleton s(sheared.get());
  s.x = 100;
  s.updateWorldTransform();
  // The y axis points at 90 + 45 = 135 degrees, so its x part is cos 135 = -0.7071 and its y part
  // sin 135 = 0.7071.
  EXPECT_NEAR(s.bones()[0].b, -std::sqrt(0.5f), 1e-6);
  EXPECT_NEAR(s.bones()[0].d, std::sqrt(0.5f), 1e-6);
  // The skeleton's own position is added to the root's: 100 + 3.
  EXPECT_FLOAT_EQ(s.bones()[0].worldX, 103);
}

TEST(SpineAnimation, CurvesRotationRuleDrawOrderAndAttachments) {
  // Shared by both versions, so differing results can come only from the version string and the
  // animations. It ends in a comma because the animations are appended to it.
  const std::string body = R"("bones": [ { "name": "root" } ],
    "slots": [ { "name": "a", "bone": "root", "attachment": "x" }, { "name": "b", "bone": "root" },
               { "name": "c", "bone": "root" } ],
    "skins": [ { "name": "default", "attachments": { "a": { "x": { "width": 1, "height": 1 },
      "y": { "width": 1, "height": 1 } } } } ],)";
  auto v3 = read("{ \"skeleton\": { \"spine\": \"3.8.99\" }, " + body + R"( "animations": {
    "eased": { "bones": { "root": { "translate": [ { "curve": 0.5, "c2": 0, "c3": 1, "c4": 0.5 },
      { "time": 1, "x": 100 } ] } } },
    "stepped": { "bones": { "root": { "translate": [ { "curve": "stepped" }, { "time": 1, "x": 100 } ] } } },
    "turn": { "bones": { "root": { "rotate": [ { "angle": 170 }, { "time": 1, "angle": -170 } ] } } },
    "shuffle": { "drawOrder": [ { "time": 0.5, "offsets": [ { "slot": "a", "offset": 2 } ] }, { "time": 1 } ],
                 "slots": { "a": { "attachment": [ { "time": 0.5, "name": "y" },
                 { "time": 1, "name": null } ] } } } } })");
  auto v4 = read("{ \"skeleton\": { \"spine\": \"4.2.00\" }, " + body + R"( "animations": {
    "turn": { "bones": { "root": { "rotate": [ { "value": 170 }, { "time": 1, "value": -170 } ] } } } } })");
  ASSERT_TRUE(v3 && v4);
  Skeleton s3(v3.get()), s4(v4.get());
  // Samples one animation at one time, starting from the setup pose. The lambda returns a copy of
  // the bone, so a later sample doesn't change a result already taken.
  auto at = [](Skeleton& s, const char* name, float t) {
    s.setToSetupPose();
    s.getData()->findAnimation(name)->apply(s, -1, t, false, nullptr);
    return s.bones()[0];
  };
  // The normalised handles (0.5, 0) and (1, 0.5) reach x = 0.6875 at s = 0.5, where y = 0.3125.
  EXPECT_NEAR(at(s3, "eased", 0.6875f).x, 31.25f, 1e-3);
  EXPECT_NEAR(at(s3, "eased", 1).x, 100, 1e-4);
  // A stepped key holds its value up to the next key and jumps exactly there: still 0 at 0.99 s,
  // 100 at 1 s.
  EXPECT_FLOAT_EQ(at(s3, "stepped", 0.99f).x, 0);
  EXPECT_FLOAT_EQ(at(s3, "stepped", 1).x, 100);
  // Older files turn the shorter way (through 180), newer ones as written (through 0).
  EXPECT_NEAR(wrapDegrees(at(s3, "turn", 0.5f).rotation), -180, 1e-3);
  // From 170 to -170 is a change of -340 as written, so halfway is 170 - 170 = 0. The older rule
  // takes the same change as +20 and passes 180 instead.
  EXPECT_NEAR(at(s4, "turn", 0.5f).rotation, 0, 1e-3);
  EXPECT_NEAR(at(s4, "turn", 0.25f).rotation, 85, 1e-3);

  // Slot a moves up by two: b, c, a; the next key is the setup order again.
  const Animation* shuffle = v3->findAnimation("shuffle");
  // Before the first key at 0.5 s the setup order and the setup attachment stay. The order lists
  // slot indices in drawing order, so {1, 2, 0} draws slot a last. At 1 s the key with a null name
  // empties the slot.
  const struct {
    float time;
    std::vector<int> order;
    const char* attachment;
  } keys[] = {{0.25f, {0, 1, 2}, "x"}, {0.5f, {1, 2, 0}, "y"}, {1, {0, 1, 2}, nullptr}};
  for (const auto& k : keys) {
    s3.setToSetupPose();
    shuffle->apply(s3, -1, k.time, false, nullptr);
    EXPECT_EQ(s3.drawOrder(), k.order) << k.time;
    const Attachment* a = s3.slots()[0].attachment;
    EXPECT_EQ(a ? a->name : std::string("none"), k.attachment ? k.attachment : "none") << k.time;
  }
}

TEST(SpineAnimationState, CrossfadeWeightsOverTheMix) {
  // a keys bones 0 and 1, b keys bones 0 and 2: shared, outgoing-only and incoming-only properties.
  auto data = read(R"({ "bones": [ { "name": "r" }, { "name": "p", "parent": "r" }, { "name": "q", "parent": "r" } ],
    "animations": {
      "a": { "bones": { "r": { "rotate": [ { "value": 10 } ] }, "p": { "translate": [ { "x": 5 } ] } } },
      "b": { "bones": { "r": { "rotate": [ { "value": 50 } ] }, "q": { "scale": [ { "x": 2 } ] } } } } })");
  Skeleton skeleton(data.get());
  AnimationStateData mixes(data.get());
  ASSERT_TRUE(mixes.setMix("a", "b", 1));
  // A name the data doesn't know is refused by the return value, and no mix is stored for it.
  EXPECT_FALSE(mixes.setMix("a", "zzz", 1));
  AnimationState state(&mixes);
  Recorder events;
  events.attach(state);
  state.setAnimation(0, "a", true);
  state.update(0);
  state.apply(skeleton);
  EXPECT_FLOAT_EQ(skeleton.bones()[0].rotation, 10);
  state.setAnimation(0, "b", true);
  // An animation set on an occupied track interrupts the old one before the new one starts. The
  // old entry isn't ended yet, because it still fades out.
  EXPECT_EQ(events.take(), "start a, interrupt a, start b");
  const struct {
    // The steps add up to mix fractions f of 0, 0.25, 0.75 and 1. The shared rotation goes from 10
    // to 50 as 10 + 40 f. The outgoing x fades to its setup value as 5 (1 - f), and the incoming
    // scale grows from its setup value as 1 + f. At 0.25 that makes 20, 3.75 and 1.25.
    float step, rotation, x, scale;
  } frames[] = {{0, 10, 5, 1}, {0.25f, 20, 3.75f, 1.25f}, {0.5f, 40, 1.25f, 1.75f}, {0.25f, 50, 0, 2}};
  for (const auto& f : frames) {
    state.update(f.step);
    state.apply(skeleton);
    EXPECT_NEAR(skeleton.bones()[0].rotation, f.rotation, 1e-4);
    EXPECT_NEAR(skeleton.bones()[1].x, f.x, 1e-4);
    EXPECT_NEAR(skeleton.bones()[2].scaleX, f.scale, 1e-4);
  }
  state.update(0);
  // The log covers the whole crossfade, so the two words also show that nothing else was notified
  // while both entries were applied.
  EXPECT_EQ(events.take(), "end a, dispose a");

  // Track 1 at half alpha over track 0.
  state.setAnimation(0, "a", true);
  TrackEntry* half = state.setAnimation(1, "b", true);
  half->alpha = 0.5f;
  state.update(1);  // over the a-to-b mix of track 0 as well
  state.update(0);
  state.apply(skeleton);
  // Track 1 is mixed over the result of track 0, not over the setup pose: 10 + (50 - 10) * 0.5 =
  // 30. Nothing on track 0 keys the scale, so that starts from the setup value: 1 + (2 - 1) * 0.5
  // = 1.5.
  EXPECT_NEAR(skeleton.bones()[0].rotation, 30, 1e-4);
  EXPECT_NEAR(skeleton.bones()[2].scaleX, 1.5f, 1e-4);
}

TEST(SpineAnimationState, OutgoingKeysShowOnlyBelowTheirThresholds) {
  // "show" keys an attachment, a draw order and an event at 0.5 s; "plain" keys nothing.
  auto data = read(R"({ "bones": [ { "name": "r" } ],
    "slots": [ { "name": "a", "bone": "r" }, { "name": "b", "bone": "r" } ],
    "skins": [ { "name": "default", "attachments": { "a": { "x": { "width": 1, "height": 1 } } } } ],
    "events": { "ping": { } },
    "animations": {
      "show": { "slots": { "a": { "attachment": [ { "name": "x" } ] } },
                "drawOrder": [ { "offsets": [ { "slot": "a", "offset": 1 } ] } ],
                "events": [ { "time": 0.5, "name": "ping" } ] },
      "plain": { } } })");
  const struct {
    // A key of the outgoing entry takes effect while the mix fraction is below the threshold. With
    // 0.5 it shows at 0.25 and is gone at 0.75, with 0 it is dropped from the start, and with 1 it
    // lasts through both samples.
    float threshold;
    const char* shown;  // at mix fraction 0.25, then 0.75
    std::vector<int> order;  // at 0.25
  } cases[] = {
      {0, "none none", {0, 1}},
      {0.5f, "x none", {1, 0}},
      {1, "x x", {1, 0}},
  };
  for (const auto& c : cases) {
    // The skeleton and the state are new in each round, so an attachment or draw order left by one
    // threshold can't pass for the result of the next.
    Skeleton skeleton(data.get());
    AnimationStateData mixes(data.get());
    // With a mix of 1 s the elapsed time and the mix fraction are the same number, which keeps the
    // steps below easy to follow.
    mixes.setDefaultMix(1);
    AnimationState state(&mixes);
    Recorder events;
    events.attach(state);
    TrackEntry* show = state.setAnimation(0, "show", true);
    show->eventThreshold = show->attachmentThreshold = show->drawOrderThreshold = c.threshold;
    state.update(0);
    state.apply(skeleton);
    // This animation has no timelines, so what the slot shows during the mix comes from the
    // outgoing entry or from the setup pose.
    state.setAnimation(0, "plain", true);
    // Drops the notifications made so far, so that the log checked at the end covers the mix
    // alone.
    events.take();
    std::string shown;
    std::vector<int> order;
    for (float step : {0.25f, 0.5f}) {
      state.update(step);
      state.apply(skeleton);
      if (step == 0.25f) order = skeleton.drawOrder();
      shown += std::string(shown.empty() ? "" : " ") + (skeleton.slots()[0].attachment ? "x" : "none");
    }
    SCOPED_TRACE(c.threshold);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(order, c.order);
    // The outgoing entry's event key at 0.5 s is crossed at mix fraction 0.75.
    const std::string all = events.take();
    // With a threshold of 0.5 the event is lost even though the attachment showed earlier: the key
    // is reached in the second step, when the fraction is already 0.75. Only the threshold of 1
    // lets it through.
    EXPECT_EQ(all.find("event show ping") != std::string::npos, c.threshold > 0.75f) << all;
  }
}

TEST(SpineAnimationState, ARotationKeepsTheWayItChoseAtTheMixStart) {
  // The incoming rotation passes half a turn from the outgoing one during the
  // mix: it keeps turning counter-clockwise instead of flipping.
  auto data = read(R"({ "skeleton": { "spine": "4.2.00" }, "bones": [ { "name": "r" } ], "animations": {
    "rest": { "bones": { "r": { "rotate": [ { "value": 0 } ] } } },
    "turn": { "bones": { "r": { "rotate": [ { "value": 170 }, { "time": 1, "value": 190 } ] } } } } })");
  Skeleton skeleton(data.get());
  AnimationStateData mixes(data.get());
  mixes.setDefaultMix(1);
  AnimationState state(&mixes);
  state.setAnimation(0, "rest", true);
  state.update(0);
  state.apply(skeleton);
  // Not looped, so the last frame at 1 s holds 190 instead of wrapping back to 170.
  state.setAnimation(0, "turn", false);
  const struct {
    // The incoming angle is 175, 185 and 190 at the three times, weighted by 0.25, 0.75 and 1.
    // Choosing the shorter way afresh in each frame would take 185 as -175, and the bone would
    // jump to -131.25 instead of going on to 138.75.
    float step, rotation;
  } frames[] = {{0.25f, 175 * 0.25f}, {0.5f, 185 * 0.75f}, {0.25f, 190}};
  for (const auto& f : frames) {
    state.update(f.step);
    state.apply(skeleton);
    EXPECT_NEAR(skeleton.bones()[0].rotation, f.rotation, 1e-3);
  }
}

TEST(SpineAnimationState, QueueEventsCompletionAndTimeScale) {
  auto data = read(kWave42);
  AnimationStateData mixes(data.get());
  AnimationState state(&mixes);
  Skeleton skeleton(data.get());
  Recorder events;
  events.attach(state);

  // Looping: the event and the completion come in the apply where the cycle wraps past 1 s.
  state.setAnimation(0, "wave", true);
  std::vector<std::string> perFrame;
  for (int i = 0; i < 9; ++i) {
    // The first round applies at time 0. The steps of 0.25 add up without rounding, so rounds 4
    // and 8 land exactly on 1 s and 2 s.
    if (i) state.update(0.25f);
    state.apply(skeleton);
    perFrame.push_back(events.take());
  }
  EXPECT_EQ(perFrame[0], "start wave");
  EXPECT_EQ(perFrame[4], "event wave done, complete wave");
  EXPECT_EQ(perFrame[8], "event wave done, complete wave");
  for (int i : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(perFrame[i], "") << i;

  // Once: event and completion at 1 s, then the last frame holds.
  state.setAnimation(0, "wave", false);
  // At double speed each step of 0.25 covers half a second of the animation, so its end is reached
  // in the second of the four frames.
  state.getCurrent(0)->timeScale = 2;
  std::string all;
  for (int i = 0; i < 4; ++i) {
    state.update(0.25f);
    state.apply(skeleton);
    all += "|" + events.take();
  }
  // The replaced entry fades out over one frame even without a mix time.
  EXPECT_EQ(all, "|interrupt wave, start wave|end wave, dispose wave, event wave done, complete wave||");
  EXPECT_NEAR(skeleton.bones()[1].rotation, 90, 1e-4);

  // A queued entry follows at the end of the previous one, less the mix.
  state.clearTracks();
  events.take();
  mixes.setDefaultMix(0.25f);
  state.setAnimation(0, "wave", false);
  // A delay of 0 asks the state to work the time out: the previous animation lasts 1 s and the mix
  // 0.25 s, so this one starts at 0.75 s and the fade ends together with the old animation.
  TrackEntry* queued = state.addAnimation(0, "wave", true, 0);
  EXPECT_FLOAT_EQ(queued->delay, 0.75f);
  TrackEntry* later = state.addAnimation(0, "wave", false, 0.5f);
  // A positive delay is taken as given, counted from the start of the entry before, with no mix
  // subtracted.
  EXPECT_FLOAT_EQ(later->delay, 0.5f);
  state.update(0);
  state.apply(skeleton);
  state.update(0.8f);
  EXPECT_EQ(state.getCurrent(0), queued);
  // The 0.05 s by which the update went past the start time is handed on to the new entry, so a
  // long frame doesn't shift the queue.
  EXPECT_NEAR(queued->trackTime, 0.05f, 1e-5);
  EXPECT_EQ(events.take(), "start wave, interrupt wave, start wave");
  state.clearTrack(0);
  EXPECT_EQ(state.getCurrent(0), nullptr);
  // The lone dispose belongs to the entry that was still queued: it never started, so it doesn't
  // end either. The two pairs of end and dispose belong to the current entry and to the one still
  // fading out, 0.05 s into its mix of 0.25 s.
  EXPECT_EQ(events.take(), "dispose wave, end wave, dispose wave, end wave, dispose wave");

  EXPECT_EQ(state.setAnimation(0, "missing", true), nullptr);
  // Tracks run from 0 to kMaxTracks - 1, so the limit itself is already refused. Refused calls
  // return null and notify nothing.
  EXPECT_EQ(state.setAnimation(AnimationState::kMaxTracks, "wave", true), nullptr);
  EXPECT_EQ(state.setAnimation(-1, "wave", true), nullptr);
  EXPECT_EQ(events.take(), "");
}

TEST(SpineAnimationState, DeformOffsetsMoveMeshVertices) {
  auto data = read(R"({ "bones": [ { "name": "root" } ],
    "slots": [ { "name": "s", "bone": "root", "attachment": "m" } ],
    "skins": [ { "name": "default", "attachments": { "s": { "m": { "type": "mesh", "path": "paddle",
      "uvs": [0, 0, 1, 0, 1, 1],
      "triangles": [0, 1, 2], "vertices": [0, 0, 8, 0, 8, 8] } } } } ],
    "animations": { "bend": { "deform": { "default": { "s": { "m": [
      { }, { "time": 1, "offset": 2, "vertices": [4, -2] } ] } } } } } })");
  Skeleton skeleton(data.get());
  const Animation* bend = data->findAnimation("bend");
  bend->apply(skeleton, -1, 0.5f, false, nullptr);
  // The first key is empty and stands for zero offsets. The second starts at position 2 of the
  // flat x and y list, so its 4 and -2 belong to vertex 1. Halfway between the keys they are 2 and
  // -1, and the other vertices stay at 0.
  EXPECT_EQ(skeleton.slots()[0].deform, (std::vector<float>{0, 0, 2, -1, 0, 0}));
  // Another attachment on the slot drops the offsets.
  skeleton.slots()[0].setAttachment(nullptr);
  EXPECT_TRUE(skeleton.slots()[0].deform.empty());
}
