// Skeleton attachments that change the picture, on the headless view: the
// two-colour tint against its formula, frame sequences showing the frame
// their keys pick, and clipping ranges checked pixel by pixel against the
// polygon.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/SpriteBatcher.h"
#include "engine/scene/Director.h"
#include "engine/spine/Atlas.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/spine/SkeletonJson.h"
#include "tests/render/FrameReadback.h"
#include "tests/unit/TestSupport.h"

using namespace engine;
using namespace engine::spine;

namespace {

// Top row of 4x4 squares: white, black, grey 128, white at alpha 128,
// green; below them nine 4x4 frames f1..f9 of distinct colours. The page
// was packed at half size: attachments are twice their regions.
Color4B frameColor(int frame) { return Color4B(uint8_t(25 * frame), uint8_t(255 - 25 * frame), uint8_t(50 * frame % 256), 255); }

// The order matches the region names in atlasText(), since both are indexed by the same column
// number: texel column 13 falls in 13 / 4 = 3, the half-transparent white named "faint".
const Color4B kSquares[] = {Color4B(255, 255, 255, 255), Color4B(0, 0, 0, 255), Color4B(128, 128, 128, 255),
                            Color4B(255, 255, 255, 128), Color4B(0, 255, 0, 255)};

// Lays out the regions that SetUp() paints, so the offsets in both must agree: square i starts at
// x = 4 * i in the top half, and frame f at x = 4 * (f - 1) in the bottom half, which puts f9 at
// 32.
std::string atlasText() {
  std::string atlas = "tint.png\nsize: 64, 8\nfilter: Nearest, Nearest\nscale: 0.5\n";
  const char* const names[] = {"white", "black", "grey", "faint", "green"};
  for (int i = 0; i < 5; ++i) atlas += std::string(names[i]) + "\n  bounds: " + std::to_string(4 * i) + ", 0, 4, 4\n";
  // The names count from 1 while sequence indices count from 0, so index 2 of the path "f" is the
  // region f3.
  for (int f = 1; f <= 9; ++f) atlas += "f" + std::to_string(f) + "\n  bounds: " + std::to_string(4 * (f - 1)) + ", 4, 4, 4\n";
  return atlas;
}

// Paints and loads a fresh atlas for each test; show() then puts one skeleton built from JSON in
// the middle of the stage, ready for drawFrame().
class SkeletonAttachmentsRenderTest : public HeadlessSceneTest {
 protected:
  void SetUp() override {
    // A fatal failure inside openStage() would only leave that function; the wrapper makes it end
    // SetUp() as well.
    ASSERT_NO_FATAL_FAILURE(openStage(128, 96));
    ASSERT_TRUE(writePngAt(folder.dir() + "tint.png", 64, 8, pixels(64, 8, [](int x, int y) {
                             if (y < 4) return x < 20 ? kSquares[x / 4] : Color4B(0, 0, 0, 0);
                             // Nine frames of four columns fill x = 0 to 35, the last giving 35 /
                             // 4 + 1 = 9; the rest of the page stays transparent.
                             return x < 36 ? frameColor(x / 4 + 1) : Color4B(0, 0, 0, 0);
                           })));
    test_support::writeFile(folder.dir() + "tint.atlas", atlasText());
    atlas = Atlas::createFromFile(folder.dir() + "tint.atlas");
    ASSERT_NE(atlas, nullptr);
  }
  void TearDown() override { closeStage(); }
  // The atlas is let go through this hook because the fixture's own members are destroyed only
  // after TearDown() has closed the stage.
  void releaseGLObjects() override { atlas.reset(); }

  // Returns null when the JSON can't be read, with the reader's error already reported, so callers
  // must check before using the node. The scene is the one that holds the node.
  SkeletonAnimation* show(const std::string& json) {
    SkeletonJson reader(atlas.get());
    std::shared_ptr<SkeletonData> data = reader.readSkeletonData(json, "shown.json");
    // EXPECT rather than ASSERT, because ASSERT returns without a value and would not compile in a
    // function that returns a pointer.
    EXPECT_NE(data, nullptr) << reader.getError();
    if (!data) return nullptr;
    SkeletonAnimation* node = SkeletonAnimation::createWithData(data);
    // The centre of the 128 x 96 stage: a point (x, y) of the skeleton lands on pixel (64 + x, 48
    // + y), which the pixel positions in the tests rely on.
    node->setPosition(64, 48);
    scene->addChild(node);
    return node;
  }

  test_support::TempFolder folder{"vantor-skeleton-attachments"};
  std::unique_ptr<Atlas> atlas;
};

// Eight-unit squares in a row from x = -40, one per slot.
std::string row(const std::vector<std::string>& slots, const std::vector<std::string>& regions,
                const std::string& animations = "{}") {
  std::string slotList, attachments;
  for (size_t i = 0; i < slots.size(); ++i) {
    const std::string name = "s" + std::to_string(i);
    // The text in slots[i] is pasted in after the attachment, so it must be empty or start with a
    // comma.
    slotList += std::string(i ? ", " : "") + R"({ "name": ")" + name + R"(", "bone": "root", "attachment": "a" )" +
                slots[i] + " }";
    // Centres are 10 units apart and squares 8 wide, leaving a gap of 2: slot 0 spans -40 to -32,
    // slot 1 -30 to -22. There must be at least as many regions as slots.
    attachments += std::string(i ? ", " : "") + "\"" + name + R"(": { "a": { "path": ")" + regions[i] +
                   R"(", "x": )" + std::to_string(-36 + 10 * int(i)) + R"(, "width": 8, "height": 8 } })";
  }
  return R"({ "skeleton": { "spine": "4.2.00" }, "bones": [ { "name": "root" } ], "slots": [ )" + slotList +
         R"( ], "skins": [ { "name": "default", "attachments": { )" + attachments + " } } ], \"animations\": " +
         animations + " }";
}

// Uses the same spacing as row(): slot 3 is read at 64 - 36 + 30 = 58, well inside its square from
// 54 to 62.
Color4B centreOf(const Frame& f, int slot) { return f.at(64 - 36 + 10 * slot, 48); }

}  // namespace

TEST_F(SkeletonAttachmentsRenderTest, TwoColourTintShowsTheDarkColourInTheDarkTexels) {
  // colour = dark * (1 - t) + light * t on straight texels, the light alpha fading both.
  const float light[3] = {1, 128 / 255.f, 64 / 255.f}, dark[3] = {32 / 255.f, 96 / 255.f, 160 / 255.f};
  // For the grey texel t is 128 / 255, so red is (32 * 127 + 255 * 128) / 255, about 144, and
  // green and blue both come to about 112.
  auto expected = [&](const Color4B& texel, float lightAlpha) {
    const float ta = texel.a / 255.f;
    float out[3];
    for (int c = 0; c < 3; ++c) {
      const float t = (c == 0 ? texel.r : c == 1 ? texel.g : texel.b) / 255.f;
      out[c] = (dark[c] * (1 - t) + light[c] * t) * ta * lightAlpha;  // over black
    }
    return Color4B(uint8_t(std::lround(out[0] * 255)), uint8_t(std::lround(out[1] * 255)),
                   uint8_t(std::lround(out[2] * 255)), 255);
  };
  // These hex digits must stay equal to the light and dark arrays above, or the formula checks a
  // different tint: 80 is 128, 20 is 32.
  const std::string tinted = R"(, "color": "ff8040ff", "dark": "2060a0")";
  const std::string faded = R"(, "color": "ff804080", "dark": "2060a0")";
  // Smoke: no setup dark colour, keyed to a black light and a grey dark colour.
  const std::string smoke = R"({ "puff": { "slots": { "s7": { "rgba2": [ { "light": "000000ff", "dark": "808080" } ] } } } })";
  // Slot 7 is a black region with no tint of its own, so it can turn grey only through the
  // animation's dark colour.
  SkeletonAnimation* node = show(row({tinted, tinted, tinted, "", tinted, faded, faded, "", ""},
                                     {"white", "black", "grey", "white", "faint", "white", "black", "black", "green"},
                                     smoke));
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->setAnimation(0, "puff", true), nullptr);
  // The single key has no time and so sits at zero; a step of nothing is enough to apply it.
  node->update(0);
  const Frame f = drawFrame(view, 0);
  const struct {
    int slot;
    Color4B want;
  } checks[] = {
      {0, expected(kSquares[0], 1)}, {1, expected(kSquares[1], 1)}, {2, expected(kSquares[2], 1)},
      {3, Color4B(255, 255, 255, 255)},
      {4, Color4B(128, 64, 32, 255)},  // (dark * (ta - tp) + light * tp) on the premultiplied page
      {5, expected(kSquares[0], 128 / 255.f)}, {6, expected(kSquares[1], 128 / 255.f)},
      {7, Color4B(128, 128, 128, 255)}, {8, Color4B(0, 255, 0, 255)},
  };
  for (const auto& c : checks) EXPECT_TRUE(nearWithin(centreOf(f, c.slot), c.want, 2)) << "slot " << c.slot;
  // Plain slots batch around the two-colour run, which draws on its own.
  std::vector<bool> kinds;
  for (const BatchRun& run : node->getBatch().runs()) kinds.push_back(run.twoColor);
  // Slots 0 to 2 are two-coloured, 3 is plain, 4 to 7 are two-coloured again, with the keyed slot
  // 7 among them, and 8 is plain.
  EXPECT_EQ(kinds, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(Director::getInstance()->getDrawCallsLastFrame(), 4u);
}

TEST_F(SkeletonAttachmentsRenderTest, SequencesShowTheFrameTheirKeysPick) {
  // A region and a mesh of nine frames; the region loops a frame per 0.1 s,
  // the mesh holds its fourth frame; both 8 units wide on half-size frames.
  const std::string json = R"({ "skeleton": { "spine": "4.2.00" }, "bones": [ { "name": "root" } ],
    "slots": [ { "name": "wing", "bone": "root", "attachment": "wing" }, { "name": "sail", "bone": "root", "attachment": "sail" } ],
    "skins": [ { "name": "default", "attachments": {
      "wing": { "wing": { "path": "f", "x": -20, "width": 8, "height": 8, "sequence": { "count": 9, "setup": 2 } } },
      "sail": { "sail": { "type": "mesh", "path": "f", "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "triangles": [0, 1, 2, 2, 3, 0],
                          "vertices": [16, -4, 24, -4, 24, 4, 16, 4], "sequence": { "count": 9 } } } } } ],
    "animations": { "flap": { "attachments": { "default": {
      "wing": { "wing": { "sequence": [ { "mode": "loop", "delay": 0.1 } ] } },
      "sail": { "sail": { "sequence": [ { "index": 3 } ] } } } } } } })";
  SkeletonAnimation* node = show(json);
  ASSERT_NE(node, nullptr);
  // The setup frames: the third and the first.
  Frame f = drawFrame(view, 0);
  // The wing's centre at x = -20 is pixel 44 and the sail's, midway between 16 and 24, is pixel
  // 84. Setup index 2 means f3; the sail gives no setup index and starts at f1.
  EXPECT_TRUE(nearWithin(f.at(44, 48), frameColor(3), 2));
  EXPECT_TRUE(nearWithin(f.at(84, 48), frameColor(1), 2));
  // The whole 8 x 8 square and nothing beyond it.
  EXPECT_TRUE(nearWithin(f.at(40, 44), frameColor(3), 2));
  // The wing covers pixels 40 to 47 across and 44 to 51 up, so this is its far corner, and x = 48
  // is the first column outside.
  EXPECT_TRUE(nearWithin(f.at(47, 51), frameColor(3), 2));
  EXPECT_TRUE(nearWithin(f.at(48, 48), Color4B(0, 0, 0, 255), 2));
  ASSERT_NE(node->setAnimation(0, "flap", true), nullptr);
  // The steps add up to 0.05, 0.35, 0.85 and 0.95 s, each half way through a frame so that
  // rounding can't pick a neighbour. At 0.95 s nine frames have passed and the loop is back at f1.
  const struct {
    float dt;
    int wing;
  } steps[] = {{0.05f, 1}, {0.3f, 4}, {0.5f, 9}, {0.1f, 1}};
  for (const auto& step : steps) {
    node->update(step.dt);
    f = drawFrame(view, 0);
    EXPECT_TRUE(nearWithin(f.at(44, 48), frameColor(step.wing), 2)) << "frame " << step.wing;
    // Index 3 is f4, and with no mode given it stays there however far the time has moved.
    EXPECT_TRUE(nearWithin(f.at(84, 48), frameColor(4), 2));
  }
}

TEST_F(SkeletonAttachmentsRenderTest, ClippedSlotsShowOnlyInsideThePolygon) {
  // A polygon on a bone turned 30 degrees (a concave dart, mostly) clips a
  // white region and a green mesh; the slot before the clip and the one
  // after its end are drawn whole. Between the two clipped slots another
  // may show a small clipping square.
  const std::vector<float> dart = {-20.3f, -18.7f, 22.6f, -15.2f, 5.4f, 2.1f, 19.8f, 21.3f, -17.2f, 16.9f};
  const std::string json = R"({ "skeleton": { "spine": "4.2.00" },
    "bones": [ { "name": "root" }, { "name": "turned", "parent": "root", "rotation": 30 } ],
    "slots": [ { "name": "before", "bone": "root", "attachment": "a" },
               { "name": "clip", "bone": "turned", "attachment": "clip" },
               { "name": "fill", "bone": "root", "attachment": "a" },
               { "name": "inner", "bone": "root"%INNER },
               { "name": "mesh", "bone": "root", "attachment": "m" },
               { "name": "after", "bone": "root", "attachment": "a" } ],
    "skins": [ { "name": "default", "attachments": {
      "before": { "a": { "path": "green", "x": -40, "y": 36, "width": 8, "height": 8 } },
      "clip": { "clip": { "type": "clipping", "end": "%END", "vertexCount": %COUNT, "vertices": [ %VERTICES ] } },
      "fill": { "a": { "path": "white", "x": -15, "width": 30, "height": 60 } },
      "inner": { "inner": { "type": "clipping", "end": "mesh", "vertexCount": 4, "vertices": [0, 0, 2, 0, 2, 2, 0, 2] } },
      "mesh": { "m": { "type": "mesh", "path": "green", "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "triangles": [0, 1, 2, 2, 3, 0],
                       "vertices": [0, -30, 30, -30, 30, 30, 0, 30] } },
      "after": { "a": { "path": "white", "x": 40, "y": -36, "width": 8, "height": 8 } } } } ] })";
  // Fills a copy of the template, leaving the original for the next case. The numbers are the
  // lengths of the placeholders and must change with them. The dart's ten floats give a vertex
  // count of 5; an empty inner text leaves that slot without an attachment.
  auto shape = [&](std::string end, const std::vector<float>& polygon, const std::string& inner = "") {
    std::string s = json, points;
    for (float v : polygon) points += (points.empty() ? "" : ", ") + std::to_string(v);
    s.replace(s.find("%INNER"), 6, inner);
    s.replace(s.find("%END"), 4, end);
    s.replace(s.find("%COUNT"), 6, std::to_string(polygon.size() / 2));
    s.replace(s.find("%VERTICES"), 9, points);
    return s;
  };
  std::vector<double> px, py;  // the polygon in node space, turned with its bone
  // Counts how many edges a ray from the point crosses; an odd count is inside, which also holds
  // for concave shapes. Starting j at the last vertex closes the outline. An edge counts only if
  // its ends lie on different sides of y, so a level edge never divides by zero.
  auto inside = [&](double x, double y) {
    bool in = false;
    for (size_t i = 0, j = px.size() - 1; i < px.size(); j = i++)
      if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) in = !in;
    return in;
  };
  // True within 0.02 of the outline, where rounding may put a pixel centre on either side and no
  // exact colour can be expected.
  auto nearEdge = [&](double x, double y) {
    for (size_t i = 0, j = px.size() - 1; i < px.size(); j = i++) {
      const double dx = px[i] - px[j], dy = py[i] - py[j];
      // How far along the edge the closest point lies, 0 at vertex j and 1 at vertex i. Clamping
      // measures to the edge itself, not to the endless line through it. Two equal neighbouring
      // vertices would divide by zero, so polygons must not repeat a point.
      const double t = std::clamp(((x - px[j]) * dx + (y - py[j]) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      if (std::hypot(x - px[j] - t * dx, y - py[j] - t * dy) < 0.02) return true;
    }
    return false;
  };
  const Color4B white(255, 255, 255, 255), green(0, 255, 0, 255), black(0, 0, 0, 255);
  const struct {
    const char* name;
    std::string end;
    // In the space of the turned bone, before its rotation.
    std::vector<float> polygon;
    std::string inner;
    bool afterClipped;  // the clip lasts to the last slot
  } cases[] = {
      {"ending at the mesh", "mesh", dart, "", false},
      {"without an end", "", dart, "", true},
      {"ending at a slot before it", "before", dart, "", true},
      {"a polygon without area, hiding its range", "mesh", {0, 0, 10, 10, 20, 20}, "", false},
      {"a second clip inside the range, ignored", "mesh", dart, R"(, "attachment": "inner")", false},
      {"a square holding the clipped slots whole", "mesh", {-45, -45, 45, -45, 45, 45, -45, 45}, "", false},
  };
  // Must equal the rotation of the bone "turned" in the JSON.
  const double turn = 30 * M_PI / 180;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    px.clear();
    py.clear();
    for (size_t i = 0; i + 1 < c.polygon.size(); i += 2) {
      // Turns each vertex as the bone does: the dart's first point (-20.3, -18.7) lands near
      // (-8.2, -26.3).
      px.push_back(std::cos(turn) * c.polygon[i] - std::sin(turn) * c.polygon[i + 1]);
      py.push_back(std::sin(turn) * c.polygon[i] + std::cos(turn) * c.polygon[i + 1]);
    }
    scene->removeAllChildren();
    ASSERT_NE(show(shape(c.end, c.polygon, c.inner)), nullptr);
    for (const bool batched : {true, false}) {
      SpriteBatcher::setEnabled(batched);
      const Frame f = drawFrame(view, 0);
      // The switch outlives the test and TearDown() here doesn't reset it, so it goes back on
      // straight after the frame is drawn.
      SpriteBatcher::setEnabled(true);
      if (batched) {
        // The visible slots share one page, blend and plain tint, so the clip must not cost a call
        // of its own.
        EXPECT_EQ(Director::getInstance()->getDrawCallsLastFrame(), 1u) << "clipping breaks the batch";
      }
      size_t wrong = 0, checked = 0;
      for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
          // The pixel's centre in node space. Centres fall on halves, so none lies exactly on the
          // whole-numbered sides of the squares tested below.
          const double sx = x + 0.5 - 64, sy = y + 0.5 - 48;
          if (nearEdge(sx, sy)) continue;
          Color4B want = black;
          // The white region fills the left half of a 60 x 60 square and the green mesh the right
          // half; the polygon cuts both.
          if (std::fabs(sx) < 30 && std::fabs(sy) < 30 && inside(sx, sy)) want = sx < 0 ? white : green;
          if (std::fabs(sx + 40) < 4 && std::fabs(sy - 36) < 4) want = green;
          // This square lies wholly outside the turned dart, so a clip that lasts to the last slot
          // removes it entirely.
          if (std::fabs(sx - 40) < 4 && std::fabs(sy + 36) < 4 && !c.afterClipped) want = white;
          ++checked;
          // No tolerance: the colours are only 0 or 255 and untinted, leaving nothing to round.
          if (!nearWithin(f.at(x, y), want, 0)) {
            // Names the first five wrong pixels only; the rest are just counted.
            if (++wrong <= 5) ADD_FAILURE() << "pixel " << x << ", " << y << (batched ? " batched" : " alone");
          }
        }
      EXPECT_EQ(wrong, 0u);
      // Guards against passing by skipping: at least 90% of the 12288 pixels must really have been
      // compared.
      EXPECT_GT(checked, size_t(128 * 96 * 9 / 10));
    }
  }
}
