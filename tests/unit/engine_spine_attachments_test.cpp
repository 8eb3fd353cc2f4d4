// Skeleton attachments beyond plain regions and meshes, without drawing:
// frame sequences (their frames' regions and every playback mode), deform
// keys on path and clipping attachments, the clipping polygon's convex parts
// and pieces, and the one line that names what a file holds but the runtime
// does not apply.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/spine/Atlas.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonClipping.h"
#include "engine/spine/SkeletonJson.h"

using namespace engine::spine;

namespace {

// Nine 4x4 frames wing01..wing09 side by side on a page packed at half size;
// no region is named by the bare "wing".
std::string nineFrameAtlas() {
  // At a scale of 0.5 a frame of 4 texels stands for 8 units, the width and height the skeletons
  // below give the attachment. The page width of 64 is what the texture points are divided by.
  std::string atlas = "frames.png\nsize: 64, 8\nscale: 0.5\n";
  // One literal zero in front of the number suits nine frames and no more. Frame i starts at texel
  // 4 * (i - 1), so wing03 starts at 8.
  for (int i = 1; i <= 9; ++i)
    atlas += "wing0" + std::to_string(i) + "\n  bounds: " + std::to_string(4 * (i - 1)) + ", 0, 4, 4\n";
  return atlas;
}

// A region and a mesh with nine-frame sequences; one animation per list of
// sequence keys.
std::string sequenceSkeleton(const std::vector<std::pair<std::string, std::string>>& animations) {
  // Slot 0 holds the region and slot 1 the mesh, and the tests fetch them by those numbers. The
  // mesh finds its frames through its path "wing", as no region is called sail. "setup" counts
  // from 0, so 4 is the fifth frame; the mesh leaves it out and shows the first.
  std::string json = R"({ "skeleton": { "spine": "4.2.00" }, "bones": [ { "name": "root" } ],
    "slots": [ { "name": "wing", "bone": "root", "attachment": "wing" },
               { "name": "sail", "bone": "root", "attachment": "sail" } ],
    "skins": [ { "name": "default", "attachments": {
      "wing": { "wing": { "width": 8, "height": 8, "sequence": { "count": 9, "digits": 2, "setup": 4 } } },
      "sail": { "sail": { "type": "mesh", "path": "wing", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2],
                          "vertices": [0, 0, 8, 0, 8, 8], "sequence": { "count": 9, "digits": 2 } } } } } ],
    "animations": {)";
  // Each pair is an animation's name and the raw JSON array of its sequence keys, pasted in
  // unescaped. The comma goes before all but the first, so an empty list still closes to a valid
  // empty object.
  for (size_t i = 0; i < animations.size(); ++i)
    json += std::string(i ? "," : "") + "\"" + animations[i].first +
            R"(": { "attachments": { "default": { "wing": { "wing": { "sequence": )" + animations[i].second +
            " } } } } }";
  return json + "} }";
}

// The atlas may be null for skeletons whose attachments need no region. Failure shows as null
// data, with the reason in the error string.
std::unique_ptr<SkeletonData> read(const std::string& json, const Atlas* atlas, std::string* error = nullptr) {
  SkeletonJson reader(atlas);
  auto data = reader.readSkeletonData(json, "test.json");
  // The reader dies on return, so its text is copied out here, on success as well, overwriting
  // what an earlier load left in the caller's string.
  if (error) *error = reader.getError();
  return data;
}

}  // namespace

// Follows the frames from the atlas into both kinds of attachment: the regions in order, the setup
// frame, the quad and the texture points. Small skeletons then vary start and digits, and the last
// one asks for a frame that is missing.
TEST(SpineSequence, FramesAreTheNumberedRegionsNeverTheBareName) {
  std::string error;
  auto atlas = Atlas::parse(nineFrameAtlas(), &error);
  ASSERT_NE(atlas, nullptr) << error;
  auto data = read(sequenceSkeleton({}), atlas.get(), &error);
  ASSERT_NE(data, nullptr) << error;
  // The cast is unchecked. The JSON entry has no "type" and is read as a region, so changing its
  // kind in sequenceSkeleton means changing this line too.
  const auto* wing = static_cast<const RegionAttachment*>(data->defaultSkin->getAttachment(0, "wing"));
  ASSERT_NE(wing->sequence, nullptr);
  ASSERT_EQ(wing->sequence->regions.size(), 9u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(wing->sequence->regions[i]->name, "wing0" + std::to_string(i + 1));
  // The setup frame is the fifth; the page's scale leaves the quad at the attachment's size.
  EXPECT_EQ(wing->region->name, "wing05");
  // Four corners as x, y pairs around the origin: half of the 8 by 8 size on each side gives plus
  // and minus 4, from the lower left and upwards first.
  EXPECT_EQ(std::vector<float>(wing->offset, wing->offset + 8), (std::vector<float>{-4, -4, -4, 4, 4, 4, 4, -4}));
  // A region keeps 8 floats per frame, a u and a v for each corner, so index 16 is the first u of
  // the third frame: 8 / 64 = 0.125.
  EXPECT_FLOAT_EQ(wing->sequenceUVs[8 * 2], 8 / 64.f);  // frame 3 starts 8 texels in
  const auto* sail = static_cast<const MeshAttachment*>(data->defaultSkin->getAttachment(1, "sail"));
  EXPECT_EQ(sail->region->name, "wing01");
  // Three points with a u and a v each make 6 floats per frame and 54 for nine frames. The size is
  // asserted because the next check indexes into the vector.
  ASSERT_EQ(sail->sequenceUVs.size(), 9u * 6);
  // Index 14 skips two frames and one point. A u of 1 is the right edge of wing03, at texel 8 + 4
  // = 12.
  EXPECT_FLOAT_EQ(sail->sequenceUVs[6 * 2 + 2], 12 / 64.f);  // frame 3, point (1, 0)

  // Start counts from 1 unless told, and digits pad: "f1".."f3", "f007".."f008".
  const struct {
    const char* sequence;
    std::vector<std::string> regions;
  } names[] = {{R"({ "count": 3 })", {"f1", "f2", "f3"}}, {R"({ "count": 2, "start": 7, "digits": 3 })", {"f007", "f008"}}};
  for (const auto& n : names) {
    std::string atlasText = "p.png\nsize: 8, 8\n";
    // The regions may share one rectangle, since this part compares names and not texture points.
    for (const std::string& r : n.regions) atlasText += r + "\n  bounds: 0, 0, 8, 8\n";
    auto own = Atlas::parse(atlasText, &error);
    ASSERT_NE(own, nullptr) << error;
    const std::string json = R"({ "bones": [ { "name": "r" } ], "slots": [ { "name": "s", "bone": "r" } ],
      "skins": [ { "name": "default", "attachments": { "s": { "f": { "width": 8, "height": 8, "sequence": )" +
                             std::string(n.sequence) + " } } } } ] }";
    auto d = read(json, own.get(), &error);
    ASSERT_NE(d, nullptr) << n.sequence << ": " << error;
    const auto* f = static_cast<const RegionAttachment*>(d->defaultSkin->getAttachment(0, "f"));
    for (size_t i = 0; i < n.regions.size(); ++i) EXPECT_EQ(f->sequence->regions[i]->name, n.regions[i]);
  }
  // A frame the atlas lacks is named.
  auto eight = Atlas::parse("p.png\nsize: 8, 8\nf1\n  bounds: 0, 0, 8, 8\n", &error);
  // A count of 2 asks for f1 and f2 while the atlas has just f1. One missing frame fails the whole
  // load instead of leaving a gap in the sequence.
  EXPECT_EQ(read(R"({ "bones": [ { "name": "r" } ], "slots": [ { "name": "s", "bone": "r" } ],
    "skins": [ { "name": "default", "attachments": { "s": { "f": { "sequence": { "count": 2 } } } } } ] })",
                 eight.get(), &error),
            nullptr);
  EXPECT_EQ(error, "attachment f: region f2 is not in the atlas");
}

// Gives each mode an animation with a single key and samples it at eight times. A key without
// delay, a second key and the return to the setup frame follow on the same skeleton.
TEST(SpineSequence, EveryPlaybackModePicksItsFrame) {
  // Nine frames, a tenth of a second each from the key at 0.
  const struct {
    const char* mode;
    // At 1.5 the step is 15. Loop gives 15 mod 9 = 6, pingpong repeats after 16 steps and gives 16
    // - 15 = 1, once stays at 8. The reverse modes mirror their partners, so loopReverse gives 8 -
    // 6 = 2.
    std::vector<int> frames;  // at 0, 0.05, 0.3, 0.85, 0.9, 1.5, 1.6, 1.7
  } modes[] = {
      {"hold", {2, 2, 2, 2, 2, 2, 2, 2}},
      {"once", {0, 0, 3, 8, 8, 8, 8, 8}},
      {"loop", {0, 0, 3, 8, 0, 6, 7, 8}},
      {"pingpong", {0, 0, 3, 8, 7, 1, 0, 1}},
      {"onceReverse", {8, 8, 5, 0, 0, 0, 0, 0}},
      {"loopReverse", {8, 8, 5, 0, 8, 2, 1, 0}},
      {"pingpongReverse", {8, 8, 5, 0, 1, 7, 8, 7}},
  };
  std::vector<std::pair<std::string, std::string>> animations;
  // Hold gets index 2, so that a held frame can be told from frame 0, where a key without an index
  // would start.
  for (const auto& m : modes)
    animations.push_back({m.mode, std::string(R"([ { "mode": ")") + m.mode + R"(", "index": )" +
                                      (std::string(m.mode) == "hold" ? "2" : "0") + R"(, "delay": 0.1 } ])"});
  // A key's own index, no delay, and a later key starting again from its index.
  animations.push_back({"still", R"([ { "mode": "loop", "index": 6 } ])"});
  // Up to 1.5 the first key loops, so step 9 at 0.9 wraps to 0. From 1.5 on the steps count from
  // the second key: 7, then 8 at 1.6, and at 1.7 a 9 that once limits to 8.
  animations.push_back({"rekeyed", R"([ { "mode": "loop", "delay": 0.1 }, { "time": 1.5, "mode": "once", "index": 7, "delay": 0.1 } ])"});
  std::string error;
  auto atlas = Atlas::parse(nineFrameAtlas(), &error);
  auto data = read(sequenceSkeleton(animations), atlas.get(), &error);
  ASSERT_NE(data, nullptr) << error;
  Skeleton skeleton(data.get());
  // Six of these times fall right on a step, where a quotient a hair too small would show the
  // frame before; 0.05 and 0.85 fall between two steps.
  const float times[] = {0, 0.05f, 0.3f, 0.85f, 0.9f, 1.5f, 1.6f, 1.7f};
  auto framesOf = [&](const std::string& name) {
    std::vector<int> frames;
    const Animation* animation = data->findAnimation(name);
    for (float t : times) {
      // Restoring the setup pose before each sample makes the frame come from this apply alone,
      // not from the time sampled before it.
      skeleton.setToSetupPose();
      animation->apply(skeleton, -1, t, false, nullptr);
      frames.push_back(skeleton.slots()[0].sequenceIndex);
    }
    return frames;
  };
  for (const auto& m : modes) EXPECT_EQ(framesOf(m.mode), m.frames) << m.mode;
  // Without a delay time moves nothing, so all eight samples show the key's own index.
  EXPECT_EQ(framesOf("still"), std::vector<int>(8, 6));
  EXPECT_EQ(framesOf("rekeyed"), (std::vector<int>{0, 0, 3, 8, 0, 7, 8, 8}));
  // The setup pose shows the setup frame; another attachment forgets the frame.
  skeleton.setToSetupPose();
  // A slot's -1 means that no key has picked a frame. The sequence turns it into its setup index,
  // 4 here.
  EXPECT_EQ(skeleton.slots()[0].sequenceIndex, -1);
  const auto* wing = static_cast<const RegionAttachment*>(skeleton.slots()[0].attachment);
  EXPECT_EQ(wing->sequence->frame(-1), 4);
  // At 0.3 the loop puts frame 3 into the slot, so the -1 found afterwards can only come from
  // setAttachment.
  data->findAnimation("loop")->apply(skeleton, -1, 0.3f, false, nullptr);
  skeleton.slots()[0].setAttachment(nullptr);
  EXPECT_EQ(skeleton.slots()[0].sequenceIndex, -1);
}

// Writes the same keys in two layouts and expects the same vertices from both at 0.5, halfway
// between an empty first key and the key at 1.
TEST(SpineDeform, KeysOnPathAndClippingAttachmentsMoveTheirVertices) {
  // A clipping triangle and a path whose third vertex is weighted on two
  // bones, keyed in the older layout and in the newer one; keys for a slot
  // the skeleton lacks are read past, their time still counted.
  const std::string skeleton = R"({ "skeleton": { "spine": "%V" },
    "bones": [ { "name": "root" }, { "name": "b", "parent": "root", "x": 10 } ],
    "slots": [ { "name": "clip", "bone": "root", "attachment": "clip" },
               { "name": "rail", "bone": "root", "attachment": "rail" } ],
    "skins": [ { "name": "default", "attachments": {
      "clip": { "clip": { "type": "clipping", "end": "rail", "vertexCount": 3, "vertices": [0, 0, 10, 0, 0, 10] } },
      "rail": { "rail": { "type": "path", "vertexCount": 3,
                          "vertices": [1, 1, 0, 0, 1,  1, 1, 2, 0, 1,  2, 0, 4, 0, 0.5, 1, 4, 0, 0.5] } } } } ],
    "animations": { "bend": { %K } } })";
  // An offset of 2 skips the x and y of the first vertex, so (4, -2) moves the second. Halfway
  // that is (10, 0) + (2, -1) = (12, -1).
  const std::string clipKeys = R"("clip": { "clip": %D[ { }, { "time": 1, "offset": 2, "vertices": [4, -2] } ]%E })";
  // Weighted vertices are displaced once per bone, so three vertices take 1 + 1 + 2 pairs, eight
  // numbers. Both pairs of the third are (0, 2); at half time and half weight each they lift it by
  // 1.
  const std::string railKeys = R"("rail": { "rail": %D[ { }, { "time": 1, "vertices": [0, 1, 0, 0, 0, 2, 0, 2] } ]%E })";
  const std::string ghostKeys = R"("ghost": { "nothing": %D[ { "time": 2 } ]%E })";
  auto fill = [](std::string s, const std::string& from, const std::string& to) {
    // The search starts over after each replacement, so `to` must not contain `from`, or the loop
    // would not end.
    for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
    return s;
  };
  for (const bool newer : {false, true}) {
    SCOPED_TRACE(newer ? "attachments layout" : "deform layout");
    std::string keys = clipKeys + ", " + railKeys + ", " + ghostKeys;
    // The newer layout wraps each key list in an object with a "deform" entry. These marks are
    // filled before the keys go into the skeleton's %K.
    keys = fill(fill(keys, "%D", newer ? "{ \"deform\": " : ""), "%E", newer ? " }" : "");
    keys = std::string(newer ? "\"attachments\"" : "\"deform\"") + ": { \"default\": { " + keys + " } }";
    std::string error;
    auto data = read(fill(fill(skeleton, "%V", newer ? "4.2.00" : "3.8.99"), "%K", keys), nullptr, &error);
    ASSERT_NE(data, nullptr) << error;
    EXPECT_EQ(data->notApplied, std::vector<std::string>{"deform keys of the missing attachment nothing (skin default, slot ghost)"});
    const Animation* bend = data->findAnimation("bend");
    // The clip and rail keys end at 1; the 2 comes from the ghost slot's key.
    EXPECT_FLOAT_EQ(bend->duration, 2);
    const auto* clip = static_cast<const ClippingAttachment*>(data->defaultSkin->getAttachment(0, "clip"));
    EXPECT_EQ(clip->endSlot, 1);
    Skeleton pose(data.get());
    bend->apply(pose, -1, 0.5f, false, nullptr);
    // Bone b has to have its world position, x 10, before the rail's vertices are computed from
    // it.
    pose.updateWorldTransform();
    std::vector<float> world;
    pose.computeWorldVertices(pose.slots()[0], *clip, &world);
    // Exact comparison works here because the expected values are whole numbers and halves, which
    // a float holds without rounding.
    EXPECT_EQ(world, (std::vector<float>{0, 0, 12, -1, 0, 10}));
    const auto* rail = static_cast<const PathAttachment*>(data->defaultSkin->getAttachment(1, "rail"));
    pose.computeWorldVertices(pose.slots()[1], *rail, &world);
    // The third vertex sits at (4, 1) for the root and at (14, 1) for b; half of each gives (9,
    // 1). The vector still held the clip's points, which must be replaced and not added to.
    EXPECT_EQ(world, (std::vector<float>{10, 0.5f, 12, 0, 9, 1}));
  }
}

// Compares the whole of stderr with the expected text, so an extra line, a changed order or a
// missing newline fails as well.
TEST(SpineReader, OneLineNamesWhatIsReadButNotApplied) {
  const struct {
    const char* name;
    const char* json;
    const char* line;  // empty: no line
  } cases[] = {
      {"everything applied", R"({ "bones": [ { "name": "r" } ], "slots": [ { "name": "s", "bone": "r", "dark": "102030" } ],
         "animations": { "a": { "slots": { "s": { "rgba2": [ { "light": "ffffffff", "dark": "000000" } ] } } } } })",
       ""},
      {"unknown kinds of attachment, timeline, section and sequence mode", R"({ "skeleton": { "spine": "4.2.00" },
         "bones": [ { "name": "r" } ], "slots": [ { "name": "s", "bone": "r" } ],
         "skins": [ { "name": "default", "attachments": { "s": { "x": { "type": "hologram" },
           "f": { "width": 8, "height": 8, "sequence": { "count": 2 } } } } } ],
         "slider": [ { "name": "knob" } ],
         "animations": {
           "a": { "bones": { "r": { "inherit": [ { "time": 0.2, "inherit": "noScale" } ], "wobble": [ { } ] } },
                  "slots": { "s": { "glitter": [ { "time": 0.3 } ] } },
                  "attachments": { "default": { "s": { "f": { "sequence": [ { "mode": "bounce", "delay": 0.1 } ] } } } } },
           "b": { "bones": { "r": { "inherit": [ { "time": 0.1 } ] } }, "timers": [ { "time": 0.467 } ] } } })",
       "D/vantor: skeleton log.json: read but not applied: attachment type \"hologram\" (x in skin default), "
       "bone timeline \"inherit\" (bone r), bone timeline \"wobble\" (bone r), slot timeline \"glitter\" (slot s), "
       "sequence mode \"bounce\" of f (skin default, slot s), held, "
       "animation section \"timers\" (animation b), section \"slider\"\n"},
      {"a clipping polygon too large to cut every frame", R"({ "bones": [ { "name": "r" } ], "slots": [ { "name": "s", "bone": "r" } ],
         "skins": [ { "name": "default", "attachments": { "s": { "c": { "type": "clipping", "vertexCount": 300, "vertices": [] } } } } ] })",
       "D/vantor: skeleton log.json: read but not applied: clipping polygon of 300 points (c in skin default)\n"},
      {"constraints, applied", R"({ "bones": [ { "name": "r" } ],
         "ik": [ { "name": "reach", "bones": [ "r" ], "target": "r" } ], "physics": [ { "name": "hair", "bone": "r" } ] })",
       ""},
      {"a path mode of a later editor, the default used", R"({ "bones": [ { "name": "r" }, { "name": "b", "parent": "r" } ],
         "slots": [ { "name": "s", "bone": "r" } ],
         "path": [ { "name": "p", "bones": [ "b" ], "target": "s", "rotateMode": "spiral" } ] })",
       "D/vantor: skeleton log.json: read but not applied: rotate mode \"spiral\" of path constraint p, tangent used\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SkeletonJson reader(nullptr);
    // The capture has to begin before the load and be taken back before the assertion below, which
    // leaves the test on failure; GoogleTest allows one stderr capture at a time.
    testing::internal::CaptureStderr();
    auto data = reader.readSkeletonData(c.json, "log.json");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    ASSERT_NE(data, nullptr) << reader.getError();
  }
  // A file full of unknown sections: the line names 24 and counts the rest.
  std::string many = "{ ", names;
  // Thirty unknown sections x0 to x29, of which the first 24 go into the expected text, leaving 30
  // - 24 = 6 to be counted.
  for (int i = 0; i < 30; ++i) {
    many += (i ? ", \"" : "\"") + std::string("x") + std::to_string(i) + "\": 1";
    if (i < 24) names += (i ? ", " : "") + std::string("section \"x") + std::to_string(i) + "\"";
  }
  {
    SkeletonJson reader(nullptr);
    testing::internal::CaptureStderr();
    auto data = reader.readSkeletonData(many + " }", "log.json");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "D/vantor: skeleton log.json: read but not applied: " + names + " and 6 more\n");
    ASSERT_NE(data, nullptr);
    // The limit of 24 applies to the printed line; the list in the data keeps all thirty.
    EXPECT_EQ(data->notApplied.size(), 30u);
  }
  // Keys read past count toward the animation's length.
  SkeletonJson reader(nullptr);
  testing::internal::CaptureStderr();
  // Uses the second case by its position, so a case put in front of it must move this index.
  auto data = reader.readSkeletonData(cases[1].json, "log.json");
  testing::internal::GetCapturedStderr();
  ASSERT_NE(data, nullptr);
  // The longest key of "a" is the unknown slot timeline's at 0.3, past the inherit key at 0.2. In
  // "b" the unknown "timers" section gives 0.467.
  EXPECT_FLOAT_EQ(data->findAnimation("a")->duration, 0.3f);
  EXPECT_FLOAT_EQ(data->findAnimation("b")->duration, 0.467f);
}

namespace {
// Signed area by the shoelace sum: positive for counter-clockwise corners, negative for clockwise
// ones, and 0 for no points, two points or a line.
double area(const std::vector<SkeletonClipping::Point>& polygon) {
  double twice = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const auto& a = polygon[i];
    const auto& b = polygon[(i + 1) % polygon.size()];
    twice += double(a.x) * b.y - double(b.x) * a.y;
  }
  return twice / 2;
}
}  // namespace

// Checks the convex parts first and then the pieces cut from one large triangle, comparing both
// with the polygon's area.
TEST(SpineClipping, ConvexPartsCoverThePolygonAndPiecesKeepTheirTexturePoints) {
  const struct {
    const char* name;
    std::vector<float> polygon;
    // A 0 here asks for the area to be measured from the outline, which also suits the line and
    // the pair of points, where it comes to 0.
    double area;
    size_t parts;  // 0: any number
  } cases[] = {
      {"a square", {0, 0, 10, 0, 10, 10, 0, 10}, 100, 1},
      {"the same clockwise, the first point repeated", {0, 0, 0, 10, 10, 10, 10, 0, 0, 0}, 100, 1},
      {"a dart", {-20, -18, 22, -15, 5, 2, 19, 21, -17, 16}, 0, 0},
      {"a comb of three teeth", {0, 0, 12, 0, 12, 10, 10, 10, 10, 4, 8, 4, 8, 10, 6, 10, 6, 4, 4, 4, 4, 10, 0, 10},
       12 * 4 + (2 + 2 + 4) * 6, 0},
      {"an L with a point in the middle of an edge", {0, 0, 5, 0, 10, 0, 10, 4, 4, 4, 4, 10, 0, 10}, 10 * 4 + 4 * 6, 0},
      {"a line", {0, 0, 5, 5, 10, 10}, 0, 0},
      {"two points", {0, 0, 5, 5}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SkeletonClipping clipping;
    clipping.begin(c.polygon);
    // Clipping is on even for a polygon without area, and the pieces below must then cover
    // nothing.
    EXPECT_TRUE(clipping.active());
    std::vector<SkeletonClipping::Point> outline;
    for (size_t i = 0; i + 1 < c.polygon.size(); i += 2) outline.push_back({c.polygon[i], c.polygon[i + 1], 0, 0});
    // The outline may run clockwise, which would make its area negative.
    const double want = c.area ? c.area : std::fabs(area(outline));
    double total = 0;
    for (const auto& part : clipping.parts()) {
      // The sum is signed, so a clockwise part would lower the total. Parts that overlap raise it
      // and gaps lower it.
      total += area(part);
      // Convex and counter-clockwise: every corner turns left (or goes straight on).
      for (size_t i = 0; i < part.size(); ++i) {
        const auto& a = part[i];
        const auto& b = part[(i + 1) % part.size()];
        const auto& d = part[(i + 2) % part.size()];
        // The cross product of a to b and a to d is positive for a left turn. In the square, (0,
        // 0), (10, 0), (10, 10) gives 10 * 10 - 0 * 10 = 100.
        EXPECT_GE((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x), 0) << "corner " << i;
      }
    }
    EXPECT_NEAR(total, want, 1e-4);
    if (c.parts) {
      EXPECT_EQ(clipping.parts().size(), c.parts);
    }
    // A triangle over everything leaves pieces that together are the
    // polygon, each corner's texture point where the triangle maps it.
    const float positions[] = {-100, -100, 100, -100, 0, 100};
    // With these corners u is (x + 100) / 200 and v is (y + 100) / 200 all over the triangle, so
    // any cut point can be checked from its position: (10, 0) has u 0.55 and v 0.5.
    const float uvs[] = {0, 0, 1, 0, 0.5f, 1};
    const unsigned short triangle[] = {0, 1, 2};
    clipping.clip(positions, uvs, triangle, 3);
    const auto& points = clipping.points();
    const auto& starts = clipping.pieceStarts();
    double covered = 0;
    for (size_t p = 0; p < starts.size(); ++p) {
      // A piece ends where the next one starts, and the last one at the end of the points.
      const size_t end = p + 1 < starts.size() ? starts[p + 1] : points.size();
      covered += area(std::vector<SkeletonClipping::Point>(points.begin() + long(starts[p]), points.begin() + long(end)));
    }
    EXPECT_NEAR(covered, want, 1e-3);
    // The triangle reaches far beyond the polygon, so it must not count as contained.
    EXPECT_FALSE(clipping.containsAll(positions, 3));
    for (const auto& point : points) {
      EXPECT_NEAR(point.v, (point.y + 100) / 200, 1e-5);
      EXPECT_NEAR(point.u, (point.x + 100) / 200, 1e-5);
    }
  }
}

// Asks containsAll directly, without a clip before it, for triangles inside, on the border and
// partly or wholly outside.
TEST(SpineClipping, TrianglesWithinOnePartNeedNoClipping) {
  const std::vector<float> pentagon = {0, 0, 12, 0, 14, 6, 6, 12, -2, 6};
  const std::vector<float> comb = {0, 0, 12, 0, 12, 10, 10, 10, 10, 4, 8, 4, 8, 10, 6, 10, 6, 4, 4, 4, 4, 10, 0, 10};
  const struct {
    const char* name;
    // A reference, so pentagon and comb have to outlive the table.
    const std::vector<float>& polygon;
    std::vector<float> points;
    bool within;
  } cases[] = {
      {"inside a convex polygon", pentagon, {1, 1, 11, 1, 6, 10}, true},
      {"on its edges and corners", pentagon, {0, 0, 12, 0, 13, 3}, true},
      {"one point outside", pentagon, {1, 1, 13, 1, 6, 13}, false},
      {"across the gap between two teeth of a comb", comb, {7, 8, 11, 8, 9, 9}, false},
      {"around a comb", comb, {-1, -1, 20, -1, 5, 20}, false},
  };
  for (const auto& c : cases) {
    SkeletonClipping clipping;
    clipping.begin(c.polygon);
    // The coordinates are x, y pairs, so the number of points is half the vector's size. The
    // fourth case has its first two points inside teeth and the third, (9, 9), in the gap between
    // them.
    EXPECT_EQ(clipping.containsAll(c.points.data(), c.points.size() / 2), c.within) << c.name;
  }
}
