// Each skeleton fixture and its binary twin draw the same picture, pixel for
// pixel, in every skin and through every animation, on the headless view.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/spine/Atlas.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/spine/SkeletonFile.h"
#include "tests/render/FrameReadback.h"
#include "tests/unit/TestSupport.h"

using namespace engine;
using namespace engine::spine;

namespace {

// Films a JSON skeleton and its binary twin through the same atlas and compares the two frame
// lists byte for byte. film() reads the bytes, puts a fresh node on the shared scene for each
// pairing of skin and animation, and collects the frames in a fixed order, so equal indexes mean
// the same moment.
class SkeletonBinaryRenderTest : public HeadlessSceneTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(openStage(96, 96)); }
  void TearDown() override { closeStage(); }
  void releaseGLObjects() override { atlases.clear(); }

  // Frames of the skeleton in every skin, at several times of every animation.
  std::vector<Frame> film(const std::string& bytes, const Atlas* atlas, float scale) {
    std::string error;
    std::shared_ptr<SkeletonData> data = readSkeleton(bytes, "film", atlas, scale, &error);
    EXPECT_NE(data, nullptr) << error;
    std::vector<Frame> frames;
    // EXPECT_NE does not stop the function, so a failed read returns no frames here, and the
    // caller's size and empty checks then end the test.
    if (!data) return frames;
    for (const auto& skin : data->skins)
      for (const auto& animation : data->animations) {
        SkeletonAnimation* node = SkeletonAnimation::createWithData(data);
        node->setPosition(48, 40);
        scene->addChild(node);
        EXPECT_TRUE(node->setSkin(skin->getName()));
        node->setAnimation(0, animation->name, true);
        for (int step = 0; step < 6; ++step) {
          // Six steps run past the end, so looping is covered too: an animation of 1 s is drawn at
          // 0.21, 0.42, 0.63, 0.84, 1.05 and 1.26 s. The added 0.01 keeps time moving when the
          // duration is zero.
          node->update(animation->duration / 5 + 0.01f);
          frames.push_back(drawFrame(view, 0));
        }
        // A node left on the scene would show up in the frames of the next pairing.
        node->removeFromParent();
      }
    return frames;
  }

  // film() gets raw pointers to these, so the fixture owns them until releaseGLObjects().
  std::vector<std::unique_ptr<Atlas>> atlases;
};

TEST_F(SkeletonBinaryRenderTest, EachFixtureAndItsTwinDrawTheSamePicture) {
  test_support::TempFolder folder{"vantor-skeleton-binary"};
  // The fixture's page: a distinct colour in every 4x4 cell.
  ASSERT_TRUE(writePngAt(folder.dir() + "every.png", 64, 8, pixels(64, 8, [](int x, int y) {
                           return Color4B(uint8_t(40 * (x / 4) % 256), uint8_t(255 - 30 * (y / 4)), uint8_t(17 * x), 255);
                         })));
  test_support::writeFile(folder.dir() + "every.atlas",
                          test_support::readFile(std::string(VANTOR_SOURCE_DIR) + "/tests/unit/fixtures/skeletons/every.atlas"));
  const struct {
    std::string json, atlas, stem;
    float scale;
  } cases[] = {
      {"tests/unit/fixtures/skeletons/every.json", folder.dir() + "every.atlas", "every", 1.5f},
      {"samples/hello/spine/hero.json", std::string(VANTOR_SOURCE_DIR) + "/samples/hello/spine/hero.atlas", "hero", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stem);
    atlases.push_back(Atlas::createFromFile(c.atlas));
    ASSERT_NE(atlases.back(), nullptr);
    const std::vector<Frame> json = film(test_support::readFile(std::string(VANTOR_SOURCE_DIR) + "/" + c.json), atlases.back().get(), c.scale);
    const std::vector<Frame> binary =
        film(test_support::readFile(std::string(VANTOR_SKELETON_TWINS) + "/" + c.stem + "-full.skel"), atlases.back().get(), c.scale);
    ASSERT_EQ(json.size(), binary.size());
    ASSERT_FALSE(json.empty());
    size_t drawn = 0;
    for (size_t i = 0; i < json.size(); ++i) {
      // With two animations per skin, frame 15 is the second skin, first animation, fourth step:
      // (1 * 2 + 0) * 6 + 3.
      EXPECT_EQ(json[i].rgba, binary[i].rgba) << "frame " << i;
      // Starts at the alpha byte and looks back at the three colours; alpha is left out so that
      // opaque black adds nothing.
      for (size_t p = 3; p < json[i].rgba.size(); p += 4) drawn += json[i].rgba[p - 3] | json[i].rgba[p - 2] | json[i].rgba[p - 1];
    }
    // Two blank films would match as well, so at least one pixel must have colour.
    EXPECT_GT(drawn, 0u) << "the frames show nothing";
  }
}

}  // namespace
