// Plain sprites drawn in batches: the same pixels as drawing each on its own,
// one draw call per run of texture and blend function, and nodes that draw
// with their own GL calls keeping their place in the drawing order.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLView.h"
#include "engine/render/RenderStats.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/render/FrameReadback.h"

using namespace engine;

namespace {

constexpr Color4B kRed(255, 0, 0, 255);
constexpr Color4B kGreen(0, 255, 0, 255);
constexpr Color4B kBlue(0, 0, 255, 255);
constexpr Color4B kBlack(0, 0, 0, 255);

class SpriteBatchTest : public HeadlessSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openStage(160, 120));
  }
  void TearDown() override {
    SpriteBatcher::setEnabled(true);
    closeStage();
  }

  // A w x h picture whose pixels differ, so a wrong texture point shows.
  Texture2D* pattern(int w, int h, uint8_t seed) {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        rgba.insert(rgba.end(), {uint8_t(seed + 37 * x), uint8_t(seed * 3 + 53 * y), uint8_t(x * y * 11),
                                 uint8_t(x == 0 ? 128 : 255)});
    Texture2D* t = Texture2D::create();
    EXPECT_TRUE(t->initWithRGBA(rgba.data(), w, h));
    t->retain();
    textures.push_back(t);
    return t;
  }

  Texture2D* solid(const Color4B& c) {
    const unsigned char rgba[4] = {c.r, c.g, c.b, c.a};
    Texture2D* t = Texture2D::create();
    EXPECT_TRUE(t->initWithRGBA(rgba, 1, 1));
    t->retain();
    textures.push_back(t);
    return t;
  }

  Sprite* square(Texture2D* t, float x, float y, float size) {
    Sprite* s = Sprite::createWithTexture(t);
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(x, y);
    s->setScale(size);
    return s;
  }

  Frame drawFrame() { return ::drawFrame(view); }

};

TEST_F(SpriteBatchTest, TenThousandSpritesMatchUnbatchedDrawingInEveryTextureOrder) {
  Texture2D* a = pattern(8, 8, 10);
  Texture2D* b = pattern(6, 10, 90);
  constexpr int kSprites = 10000;
  struct Order {
    const char* name;
    // Which texture sprite i takes.
    bool (*takesB)(int i);
    bool additiveEvery97th;
  };
  const Order orders[] = {
      {"alternating", [](int i) { return i % 2 == 1; }, false},
      {"all of one, then the other", [](int i) { return i >= kSprites / 2; }, false},
      {"runs of uneven length", [](int i) { return (i * 7 / 13 + i / 101) % 3 == 0; }, false},
      {"one texture, blend changes", [](int) { return false; }, true},
  };
  for (const Order& order : orders) {
    SCOPED_TRACE(order.name);
    scene->removeAllChildren();
    SceneRandom next(12345);
    // Texture and blend of each draw in drawing order: a run ends where either changes.
    std::vector<std::pair<Texture2D*, bool>> draws;
    for (int i = 0; i < kSprites; ++i) {
      Texture2D* t = order.takesB(i) ? b : a;
      // Whole points, whole scales: every corner lands on a pixel corner.
      Sprite* s = square(t, float(next(170)) - 10.f, float(next(130)) - 10.f, 1.f);
      if (next(4) == 0) s->setScale(2.f);
      s->setFlipX(next(5) == 0);
      s->setFlipY(next(7) == 0);
      s->setOpacity(uint8_t(128 + next(128)));
      s->setColor(Color3B(uint8_t(next(256)), uint8_t(next(256)), 255));
      const bool additive = order.additiveEvery97th && i % 97 == 0;
      if (additive) s->setBlendFunc({GL_ONE, GL_ONE});
      draws.emplace_back(t, additive);
      if (i % 500 == 0) {
        // A child sprite: its quad goes through both transforms.
        s->addChild(square(a, 3.f, 2.f, 1.f));
        draws.emplace_back(a, false);
      }
      scene->addChild(s);
    }
    unsigned runs = 0;
    for (size_t i = 0; i < draws.size(); ++i) runs += i == 0 || draws[i] != draws[i - 1];

    const Frame batched = drawFrame();
    const unsigned batchedCalls = Director::getInstance()->getDrawCallsLastFrame();
    SpriteBatcher::setEnabled(false);
    const Frame single = drawFrame();
    const unsigned singleCalls = Director::getInstance()->getDrawCallsLastFrame();
    SpriteBatcher::setEnabled(true);

    EXPECT_EQ(singleCalls, unsigned(kSprites + kSprites / 500));
    EXPECT_EQ(batchedCalls, runs);
    ASSERT_EQ(batched.rgba.size(), single.rgba.size());
    size_t differing = 0;
    for (size_t p = 0; p < batched.rgba.size(); p += 4)
      if (std::equal(&batched.rgba[p], &batched.rgba[p] + 4, &single.rgba[p]) == false) ++differing;
    EXPECT_EQ(differing, 0u) << "pixels differ between batched and single drawing";
  }
}

// Clears a 10x10 square at (20, 20) with raw GL calls: out of order if queued
// sprites were drawn after it.
class RawClearSprite : public Sprite {
 public:
  static RawClearSprite* create(Texture2D* t) {
    auto* s = new RawClearSprite();
    s->initWithTexture(t);
    s->autorelease();
    return s;
  }
  void draw() override {
    glEnable(GL_SCISSOR_TEST);
    glScissor(20, 20, 10, 10);
    glClearColor(0.f, 1.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
};

// Clips its children to the square (40, 40)-(60, 60) with raw GL around the default visit.
class RawClipNode : public Node {
 public:
  static RawClipNode* create() {
    auto* n = new RawClipNode();
    n->init();
    n->autorelease();
    return n;
  }
  void visit() override {
    glEnable(GL_SCISSOR_TEST);
    glScissor(40, 40, 20, 20);
    Node::visit();
    glDisable(GL_SCISSOR_TEST);
  }
};

TEST_F(SpriteBatchTest, NodesDrawingWithTheirOwnGLKeepTheirPlace) {
  Texture2D* red = solid(kRed);
  Texture2D* blue = solid(kBlue);
  // Red under the raw clear, blue over part of it.
  scene->addChild(square(red, 15, 15, 20));
  scene->addChild(RawClearSprite::create(red));
  scene->addChild(square(blue, 25, 25, 3));
  // Red before the clip node must not be clipped; blue inside it must; red after it must not.
  scene->addChild(square(red, 30, 70, 5));
  RawClipNode* clip = RawClipNode::create();
  clip->addChild(square(blue, 30, 30, 40));
  scene->addChild(clip);
  scene->addChild(square(red, 70, 30, 5));

  const Frame f = drawFrame();
  EXPECT_TRUE(nearWithin(f.at(22, 22), kGreen, 0));
  EXPECT_TRUE(nearWithin(f.at(26, 26), kBlue, 0));
  EXPECT_TRUE(nearWithin(f.at(16, 16), kRed, 0));
  EXPECT_TRUE(nearWithin(f.at(32, 72), kRed, 0));
  EXPECT_TRUE(nearWithin(f.at(50, 50), kBlue, 0));
  EXPECT_TRUE(nearWithin(f.at(35, 35), kBlack, 0));
  EXPECT_TRUE(nearWithin(f.at(72, 32), kRed, 0));
  // Red, then one call each for the three blue and red runs split by the nodes.
  EXPECT_EQ(Director::getInstance()->getDrawCallsLastFrame(), 5u);
}

TEST_F(SpriteBatchTest, DrawCallsCountPerFrameAndRestartEachFrame) {
  Texture2D* red = solid(kRed);
  for (int i = 0; i < 3; ++i) scene->addChild(square(red, float(i * 10), 0, 5));
  drawFrame();
  EXPECT_EQ(Director::getInstance()->getDrawCallsLastFrame(), 1u);
  EXPECT_EQ(Director::getInstance()->getDrawCallsThisFrame(), 1u);
  // A colour layer between them draws on its own and splits the run.
  scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 4, 4), 0);
  scene->addChild(square(red, 40, 0, 5));
  drawFrame();
  EXPECT_EQ(Director::getInstance()->getDrawCallsLastFrame(), 3u);
  RenderStats::addDrawCalls(2);
  EXPECT_EQ(Director::getInstance()->getDrawCallsThisFrame(), 5u);
  EXPECT_EQ(Director::getInstance()->getDrawCallsLastFrame(), 3u);
  drawFrame();
  EXPECT_EQ(Director::getInstance()->getDrawCallsLastFrame(), 3u);
}

}  // namespace
