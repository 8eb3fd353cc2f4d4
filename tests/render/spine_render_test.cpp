// Skeleton animation nodes on the headless view: region attachments of a
// two-bone skeleton at known pixels in one draw call, a region stored
// rotated in its atlas, a mesh, a skin switch, and a node bound to a slot.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLView.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/spine/Atlas.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/spine/SkeletonJson.h"
#include "tests/render/FrameReadback.h"
#include "tests/unit/TestSupport.h"

using namespace engine;
using namespace engine::spine;

namespace {

constexpr Color4B kRed(255, 0, 0, 255);
constexpr Color4B kGreen(0, 255, 0, 255);
constexpr Color4B kBlue(0, 0, 255, 255);
constexpr Color4B kWhite(255, 255, 255, 255);
constexpr Color4B kBlack(0, 0, 0, 255);

// A 16x8 page: red and green 4x4 squares, a 2-wide, 4-high image stored
// turned (blue top half at the left, red bottom half at the right), a blue square.
const char* const kAtlas = R"(page.png
size: 16, 8
filter: Nearest, Nearest
red
  bounds: 0, 0, 4, 4
green
  bounds: 4, 0, 4, 4
turned
  bounds: 8, 0, 2, 4
  rotate: true
blue
  bounds: 12, 0, 4, 4
)";

// Root at the node's origin, a second bone 20 to the right. Slot "body"
// shows an 8x8 red square (green in the "alt" skin); slot "hand" shows the
// green region 8x8 on the second bone; "flag" the turned image, 4 wide and
// 8 high, 10 above the root; "sail" a blue mesh quad 8x8 at (-20, 0).
const char* const kSkeleton = R"({
  "skeleton": { "spine": "4.2.00" },
  "bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "x": 20 } ],
  "slots": [ { "name": "body", "bone": "root", "attachment": "body" },
             { "name": "hand", "bone": "arm", "attachment": "hand" },
             { "name": "flag", "bone": "root", "attachment": "flag" },
             { "name": "sail", "bone": "root", "attachment": "sail" } ],
  "skins": [
    { "name": "default", "attachments": {
      "body": { "body": { "path": "red", "width": 8, "height": 8 } },
      "hand": { "hand": { "path": "green", "width": 8, "height": 8 } },
      "flag": { "flag": { "path": "turned", "y": 14, "width": 4, "height": 8 } },
      "sail": { "sail": { "type": "mesh", "path": "blue", "uvs": [0, 1, 1, 1, 1, 0, 0, 0],
                          "triangles": [0, 1, 2, 2, 3, 0], "vertices": [-24, -4, -16, -4, -16, 4, -24, 4] } } } },
    { "name": "alt", "attachments": { "body": { "body": { "path": "green", "width": 8, "height": 8 } } } } ],
  "animations": {
    "reach": { "bones": { "arm": { "translate": [ { }, { "time": 1, "y": 10 } ] } } }
  }
})";

void writeFiles(const std::string& dir) {
  writePngAt(dir + "page.png", 16, 8, pixels(16, 8, [](int x, int y) {
               if (y >= 4) return Color4B(0, 0, 0, 0);
               if (x < 4) return kRed;
               if (x < 8) return kGreen;
               if (x < 12) return y < 2 ? (x < 10 ? kBlue : kRed) : Color4B(0, 0, 0, 0);
               return kBlue;
             }));
  test_support::writeFile(dir + "hero.atlas", kAtlas);
}

class SpineRenderTest : public HeadlessSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openStage(64, 48));
    writeFiles(folder.dir());
    atlas = Atlas::createFromFile(folder.dir() + "hero.atlas");
    ASSERT_NE(atlas, nullptr);
    SkeletonJson reader(atlas.get());
    data = reader.readSkeletonData(kSkeleton, "hero.json");
    ASSERT_NE(data, nullptr) << reader.getError();
    node = SkeletonAnimation::createWithData(data);
    ASSERT_NE(node, nullptr);
    node->setPosition(32, 16);
    scene->addChild(node);
  }
  void TearDown() override {
    closeStage();
  }
  void releaseGLObjects() override { atlas.reset(); }

  Frame drawFrame() { return ::drawFrame(view); }

  test_support::TempFolder folder{"vantor-spine-render"};
  std::unique_ptr<Atlas> atlas;
  std::shared_ptr<SkeletonData> data;
  SkeletonAnimation* node = nullptr;
};

::testing::AssertionResult near(const Color4B& got, const Color4B& want) { return nearWithin(got, want, 2); }

}  // namespace

TEST_F(SpineRenderTest, RegionsRotatedRegionAndMeshLandOnTheirPixelsInOneDrawCall) {
  const Frame f = drawFrame();
  // body: red 28..36 x 12..20; hand: green 48..56 x 12..20.
  EXPECT_TRUE(near(f.at(29, 13), kRed));
  EXPECT_TRUE(near(f.at(35, 19), kRed));
  EXPECT_TRUE(near(f.at(49, 13), kGreen));
  EXPECT_TRUE(near(f.at(55, 19), kGreen));
  EXPECT_TRUE(near(f.at(27, 16), kBlack));
  EXPECT_TRUE(near(f.at(40, 16), kBlack));
  EXPECT_TRUE(near(f.at(57, 16), kBlack));
  // flag: upright again, 30..34 x 26..34, blue above red.
  EXPECT_TRUE(near(f.at(31, 32), kBlue));
  EXPECT_TRUE(near(f.at(33, 28), kRed));
  EXPECT_TRUE(near(f.at(32, 35), kBlack));
  // sail: the mesh at 8..16 x 12..20.
  EXPECT_TRUE(near(f.at(9, 13), kBlue));
  EXPECT_TRUE(near(f.at(15, 19), kBlue));
  EXPECT_TRUE(near(f.at(17, 16), kBlack));
  // Four attachments on one page with one blend mode: one draw call.
  EXPECT_EQ(node->getBatch().runs().size(), 1u);
  EXPECT_EQ(Director::getInstance()->getDrawCallsLastFrame(), 1u);
}

TEST_F(SpineRenderTest, SkinSwitchAndSlotColour) {
  ASSERT_TRUE(node->setSkin("alt"));
  Frame f = drawFrame();
  EXPECT_TRUE(near(f.at(32, 16), kGreen));
  EXPECT_FALSE(node->setSkin("none"));
  node->getSkeleton().slots()[0].color = Color{1, 1, 1, 0.5f};
  f = drawFrame();
  EXPECT_TRUE(near(f.at(32, 16), Color4B(0, 128, 0, 255)));
  ASSERT_TRUE(node->setSkin("default"));
  EXPECT_TRUE(near(drawFrame().at(32, 16), kRed));
}

TEST_F(SpineRenderTest, ABoundNodeFollowsItsSlot) {
  Sprite* marker = Sprite::create();
  marker->setTextureRect(Rect(0, 0, 2, 2));
  ASSERT_TRUE(node->bindNodeToSlot("hand", marker, false));
  EXPECT_FALSE(node->bindNodeToSlot("nowhere", marker, false));
  EXPECT_FALSE(node->bindNodeToSlot("hand", node, false));
  EXPECT_FALSE(node->bindNodeToSlot("hand", scene, false));
  EXPECT_EQ(marker->getParent(), node);
  ASSERT_NE(node->setAnimation(0, "reach", false), nullptr);
  // The arm rises 10 over 1 s; frames of 1/60 s: after 30 it is 5 up.
  for (int i = 0; i < 30; ++i) Director::getInstance()->mainLoop(1.f / 60);
  EXPECT_NEAR(marker->getPosition().x, 20, 1e-3);
  EXPECT_NEAR(marker->getPosition().y, 5, 0.2);
  Vec2 bone;
  ASSERT_TRUE(node->getSlotBonePosition("hand", &bone));
  EXPECT_NEAR(bone.y, marker->getPosition().y, 1e-5);
  const Frame f = drawFrame();
  // The white marker is centred on the bone, at (52, 21) on the frame, over the green.
  const Vec2 at = node->convertToWorldSpace(marker->getPosition());
  EXPECT_TRUE(near(f.at(int(at.x), int(at.y)), kWhite));
  EXPECT_TRUE(near(f.at(int(at.x) + 3, int(at.y) - 4), kGreen));
}

// A page marked "pma: true" already holds colour times alpha: it shows what
// the same picture with its alpha apart shows on an unmarked page.
TEST_F(SpineRenderTest, APremultipliedPageIsNotMultipliedAgain) {
  struct Page {
    const char* name;
    const char* pmaLine;
    Color4B pixel;
  };
  const Page pages[] = {{"straight", "", Color4B(255, 0, 0, 128)}, {"pma", "pma: true\n", Color4B(128, 0, 0, 128)}};
  const char* const skeleton = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "a"}],
    "skins": [{"name": "default", "attachments": {"s": {"a": {"path": "half", "width": 8, "height": 8}}}}]})";
  scene->removeAllChildren();
  std::vector<std::unique_ptr<Atlas>> atlases;
  for (size_t i = 0; i < std::size(pages); ++i) {
    const Page& page = pages[i];
    ASSERT_TRUE(writePngAt(folder.dir() + page.name + ".png", 4, 4, pixels(4, 4, [&](int, int) { return page.pixel; })));
    test_support::writeFile(folder.dir() + page.name + ".atlas", std::string(page.name) + ".png\nsize: 4, 4\n" +
                                                                   page.pmaLine + "half\n  bounds: 0, 0, 4, 4\n");
    atlases.push_back(Atlas::createFromFile(folder.dir() + page.name + ".atlas"));
    ASSERT_NE(atlases.back(), nullptr);
    SkeletonJson reader(atlases.back().get());
    std::shared_ptr<SkeletonData> pageData = reader.readSkeletonData(skeleton, "half.json");
    ASSERT_NE(pageData, nullptr) << reader.getError();
    SkeletonAnimation* shown = SkeletonAnimation::createWithData(pageData);
    shown->setPosition(16.f + 24.f * float(i), 16.f);
    scene->addChild(shown);
  }
  const Frame f = drawFrame();
  EXPECT_TRUE(near(f.at(16, 16), Color4B(128, 0, 0, 255)));
  EXPECT_TRUE(near(f.at(40, 16), f.at(16, 16))) << "the marked page is darker: multiplied twice";
  scene->removeAllChildren();
}
