// Clip views, the clip-by-sprite mask, the letterbox bars and the follow
// sprite, drawn by the director on the headless view and read back.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "src/effects/ClipView.h"
#include "src/effects/ClipViewBySprite.h"
#include "src/effects/EdgeUI.h"
#include "src/effects/FollowSprite.h"
#include "tests/render/FrameReadback.h"

using namespace engine;

namespace {

constexpr Color4B kRed(255, 0, 0, 255);
constexpr Color4B kGreen(0, 255, 0, 255);
constexpr Color4B kBlue(0, 0, 255, 255);
constexpr Color4B kYellow(255, 255, 0, 255);
constexpr Color4B kWhite(255, 255, 255, 255);
constexpr Color4B kBlack(0, 0, 0, 255);

bool rgbNear(const Color4B& a, const Color4B& b, int tolerance = 2) {
  auto close = [tolerance](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
  return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

std::string describe(const Color4B& c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Every pixel of the frame has the colour that want(x, y) gives (compared
// without alpha: the clip-by-sprite passes leave the frame's alpha behind).
::testing::AssertionResult everyPixel(const Frame& f, const std::function<Color4B(int, int)>& want) {
  int wrong = 0;
  std::string first;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const Color4B w = want(x, y);
      if (rgbNear(f.at(x, y), w)) continue;
      if (wrong++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + describe(f.at(x, y)) + ", want " + describe(w);
    }
  if (wrong == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong << " pixels wrong, first " << first;
}

// `inside` within the box (frame pixels), `outside` elsewhere.
::testing::AssertionResult onlyWithin(const Frame& f, const Rect& box, Color4B inside, Color4B outside) {
  return everyPixel(f, [&](int x, int y) {
    return x >= box.getMinX() && x < box.getMaxX() && y >= box.getMinY() && y < box.getMaxY() ? inside : outside;
  });
}


class ClipEdgeFollowTest : public HeadlessSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openStage(80, 60));
  }
  void TearDown() override {
    closeStage();
  }

  Frame drawFrame() { return ::drawFrame(view); }

  Texture2D* texture(int w, int h, const std::vector<unsigned char>& rgba) {
    Texture2D* t = Texture2D::create();
    EXPECT_TRUE(t->initWithRGBA(rgba.data(), w, h));
    t->setAliasTexParameters();
    t->retain();  // frames drain the autorelease pool; the test keeps its textures
    textures.push_back(t);
    return t;
  }

  Texture2D* solid(const Color4B& c) { return texture(4, 4, pixels(4, 4, [c](int, int) { return c; })); }

  // A layer of one colour far larger than the frame, to show what clips it.
  static LayerColor* flood(const Color4B& c) {
    LayerColor* layer = LayerColor::create(c, 4000, 4000);
    layer->setPosition(-2000, -2000);
    return layer;
  }

};

TEST_F(ClipEdgeFollowTest, ClipViewClipsItsChildrenToItsRectangleOnScreen) {
  struct Case {
    const char* name;
    Size design;  // (0, 0): none, points are pixels
    std::function<Node*(ClipView*)> place;  // puts the view into the scene, returns what to add
    Rect pixels;  // where its flood shows
  };
  const Case cases[] = {
      {"scale 1", {}, [](ClipView* v) { v->setPosition(5, 6); return v; }, {5, 6, 20, 10}},
      // A layer turns about its centre (15, 11): the rectangle doubles about it.
      {"scale 2", {}, [](ClipView* v) { v->setPosition(5, 6); v->setScale(2); return v; }, {0, 1, 35, 20}},
      {"moved and scaled parent", {},
       [](ClipView* v) {
         Node* parent = Node::create();
         parent->setPosition(30, 4);
         parent->setScale(0.5f);
         v->setPosition(20, 20);
         parent->addChild(v);
         return parent;
       },
       {40, 14, 10, 5}},
      {"design resolution twice the points", {40, 30}, [](ClipView* v) { v->setPosition(5, 6); return v; },
       {10, 12, 40, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.design.width > 0) view->setDesignResolutionSize(c.design.width, c.design.height, ResolutionPolicy::EXACT_FIT);
    scene->removeAllChildren();
    ClipView* clip = ClipView::create(Size(20, 10));
    ASSERT_NE(clip, nullptr);
    clip->addChild(flood(kRed));
    scene->addChild(c.place(clip));
    EXPECT_TRUE(onlyWithin(drawFrame(), c.pixels, kRed, kBlack));
  }
}

TEST_F(ClipEdgeFollowTest, NestedClipViewsIntersectAndEachGivesBackTheScissorItFound) {
  ClipView* outer = ClipView::create(Size(30, 30));
  outer->setPosition(10, 10);
  scene->addChild(outer);
  ClipView* inner = ClipView::create(Size(30, 10));
  inner->setPosition(15, 5);  // (25, 15)-(55, 25) in the frame, half outside the outer view
  inner->addChild(flood(kRed));
  outer->addChild(inner);
  // Drawn by the outer view after the inner one: clipped to the outer view again.
  LayerColor* strip = LayerColor::create(Color4B(0, 0, 255, 255), 200, 2);
  strip->setPosition(-50, 2);  // rows 12 and 13 of the frame
  outer->addChild(strip, 1);
  // Drawn after both views: not clipped at all.
  LayerColor* after = LayerColor::create(Color4B(0, 255, 0, 255), 80, 2);
  after->setPosition(0, 50);
  scene->addChild(after);

  const Frame f = drawFrame();
  EXPECT_TRUE(everyPixel(f, [](int x, int y) {
    if (y >= 50 && y < 52) return kGreen;
    if (x >= 10 && x < 40 && y >= 12 && y < 14) return kBlue;
    if (x >= 25 && x < 40 && y >= 15 && y < 25) return kRed;
    return kBlack;
  }));
  EXPECT_FALSE(view->isScissorEnabled());

  // Inside a scissor someone else set, a view gives that scissor back as it was.
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 2, 3, 4);
  outer->visit();
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_TRUE(view->isScissorEnabled());
  EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{1, 2, 3, 4}));
  glDisable(GL_SCISSOR_TEST);
}

TEST_F(ClipEdgeFollowTest, BatchedSpritesBeforeInAndAfterAClipViewKeepTheirOwnClipping) {
  // Plain sprites of one texture, which the renderer would draw in one run.
  Texture2D* white = solid(kWhite);
  auto square = [white](float x, float y, Color3B colour) {
    Sprite* s = Sprite::createWithTexture(white);
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(x, y);
    s->setScale(2.5f);  // 10 x 10
    s->setColor(colour);
    return s;
  };
  scene->addChild(square(0, 0, {255, 0, 0}));
  ClipView* clip = ClipView::create(Size(10, 10));
  clip->setPosition(30, 30);
  clip->addChild(square(-5, -5, {0, 255, 0}));  // half of it outside the view
  scene->addChild(clip);
  scene->addChild(square(60, 40, {0, 0, 255}));
  EXPECT_TRUE(everyPixel(drawFrame(), [](int x, int y) {
    if (x < 10 && y < 10) return kRed;
    if (x >= 30 && x < 35 && y >= 30 && y < 35) return kGreen;
    if (x >= 60 && x < 70 && y >= 40 && y < 50) return kBlue;
    return kBlack;
  }));
}

TEST_F(ClipEdgeFollowTest, ClipViewRefusesSizesThatAreNoRectangle) {
  EXPECT_EQ(ClipView::create(Size(-1, 10)), nullptr);
  EXPECT_EQ(ClipView::create(Size(10, std::nanf(""))), nullptr);
  ClipView* empty = ClipView::create(Size(0, 0));
  ASSERT_NE(empty, nullptr);
  empty->addChild(flood(kRed));
  scene->addChild(empty);
  EXPECT_TRUE(onlyWithin(drawFrame(), Rect(), kRed, kBlack));
}

// A 16 x 16 mask, opaque on its left half and clear on its right.
class ClipBySpriteTest : public ClipEdgeFollowTest {
 protected:
  void SetUp() override {
    ClipEdgeFollowTest::SetUp();
    maskFile = writePng("half.png", 16, 16, pixels(16, 16, [](int x, int) {
                          return x < 8 ? Color4B(255, 255, 255, 255) : Color4B(0, 0, 0, 0);
                        }));
    scene->addChild(flood(kBlue));
    parent = Node::create();
    scene->addChild(parent);
  }

  // A clip sprite with a green 16 x 16 picture whose quad sits on the parent's origin.
  ClipViewBySprite* greenClip() {
    ClipViewBySprite* sprite = ClipViewBySprite::create();
    sprite->setTexture(texture(16, 16, pixels(16, 16, [](int, int) { return kGreen; })));
    sprite->setTextureRect(Rect(0, 0, 16, 16));
    sprite->setAnchorPoint(Vec2(0, 0));
    EXPECT_TRUE(sprite->InitMaskFromeFile(maskFile));
    parent->addChild(sprite);
    return sprite;
  }

  std::string maskFile;
  Node* parent = nullptr;
};

TEST_F(ClipBySpriteTest, PictureShowsWhereTheMaskIsClearAndTheMaskStaysWithTheGrandparent) {
  ClipViewBySprite* sprite = greenClip();
  // The mask covers (0, 0)-(16, 16) of the scene: its clear half lets the picture through.
  EXPECT_TRUE(onlyWithin(drawFrame(), Rect(8, 0, 8, 16), kGreen, kBlue));

  // The parent moves the picture by 8; the mask stays: only the part of the
  // picture over the mask's clear half shows.
  parent->setPosition(8, 0);
  EXPECT_TRUE(onlyWithin(drawFrame(), Rect(8, 0, 8, 16), kGreen, kBlue));
  // So does the sprite's own position and scale.
  parent->setPosition(0, 0);
  sprite->setPosition(4, 0);
  sprite->setScale(2);
  EXPECT_TRUE(onlyWithin(drawFrame(), Rect(8, 0, 8, 16), kGreen, kBlue));

  // Hidden: no mask pass either, and nothing else changes.
  sprite->setVisible(false);
  EXPECT_TRUE(onlyWithin(drawFrame(), Rect(), kGreen, kBlue));
}

TEST_F(ClipBySpriteTest, WithoutAMaskThePictureIsHiddenAndALaterMaskReplacesTheFirst) {
  ClipViewBySprite* sprite = greenClip();
  Texture2D* first = sprite->getMaskTexture();
  ASSERT_NE(first, nullptr);
  const unsigned held = first->getReferenceCount();

  const std::string clear = writePng("clear.png", 16, 16, pixels(16, 16, [](int, int) { return Color4B(0, 0, 0, 0); }));
  EXPECT_TRUE(sprite->InitMaskFromeFile(clear));
  EXPECT_EQ(first->getReferenceCount(), held - 1);
  EXPECT_NE(sprite->getMaskTexture(), first);
  EXPECT_TRUE(onlyWithin(drawFrame(), Rect(0, 0, 16, 16), kGreen, kBlue));

  EXPECT_FALSE(sprite->InitMaskFromeFile("/nonexistent/mask.png"));
  EXPECT_EQ(sprite->getMaskTexture(), nullptr);
  // The frame's alpha outside any mask is opaque: the picture stays hidden.
  EXPECT_TRUE(onlyWithin(drawFrame(), Rect(), kGreen, kBlue));
}

TEST_F(ClipBySpriteTest, WithoutAPictureTheColourShowsWhereTheMaskIsOpaque) {
  ClipViewBySprite* sprite = ClipViewBySprite::create();
  sprite->setTexture(nullptr);  // as a script's setTexture(nil) leaves it
  sprite->setTextureRect(Rect(0, 0, 16, 16));
  sprite->setAnchorPoint(Vec2(0, 0));
  sprite->setColor(Color3B(255, 0, 0));
  ASSERT_TRUE(sprite->InitMaskFromeFile(maskFile));
  parent->addChild(sprite);
  EXPECT_TRUE(onlyWithin(drawFrame(), Rect(0, 0, 8, 16), kRed, kBlue));
}

// Letterbox bars. The picture's quarters (top left red, top right blue,
// bottom left white, bottom right yellow) show how each bar maps it.
class EdgeTest : public ClipEdgeFollowTest {
 protected:
  void SetUp() override {
    ClipEdgeFollowTest::SetUp();
    picture = texture(2, 2, pixels(2, 2, [](int x, int y) {
                        return y == 0 ? (x == 0 ? kRed : kBlue) : (x == 0 ? kWhite : kYellow);
                      }));
    a = Sprite::createWithTexture(picture);
    a->retain();
    b = Sprite::createWithTexture(picture);
    b->retain();
  }
  void TearDown() override {
    a->release();
    b->release();
    ClipEdgeFollowTest::TearDown();
  }

  // Frame size and design resolution; the scene fills the design area with green.
  void screen(float fw, float fh, float dw, float dh, ResolutionPolicy policy) {
    view->setFrameSize(fw, fh);
    view->setDesignResolutionSize(dw, dh, policy);
    scene->removeAllChildren();
    scene->addChild(LayerColor::create(kGreen, dw, dh));
  }

  // Colour of the picture at texture point (u, v), v from the top; black
  // (skip) near the middle, where sampling may take either texel.
  static Color4B texel(float u, float v, bool* unsure) {
    *unsure = std::abs(u - 0.5f) < 0.05f || std::abs(v - 0.5f) < 0.05f;
    const bool right = u > 0.5f, bottom = v > 0.5f;
    return bottom ? (right ? kYellow : kWhite) : (right ? kBlue : kRed);
  }

  Texture2D* picture = nullptr;
  Sprite* a = nullptr;
  Sprite* b = nullptr;
};

TEST_F(EdgeTest, BarsCoverExactlyTheLetterboxUnderEachPolicy) {
  struct Bar {
    Rect box;     // frame pixels
    Vec2 uv[4];   // texture points at bl, br, tl, tr
  };
  const Vec2 upright[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const Vec2 leftRight[4] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
  const Vec2 topBottom[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  auto bar = [](Rect box, const Vec2 (&uv)[4]) { return Bar{box, {uv[0], uv[1], uv[2], uv[3]}}; };
  struct Case {
    const char* name;
    Size frame, design;
    ResolutionPolicy policy;
    std::vector<Bar> bars;
  };
  const Case cases[] = {
      {"show all, wider", {96, 32}, {32, 32}, ResolutionPolicy::SHOW_ALL,
       {bar({0, 0, 32, 32}, upright), bar({64, 0, 32, 32}, leftRight)}},
      // The viewport starts at 32.5, which GL rounds to 33.
      {"show all, wider by an odd count", {97, 32}, {32, 32}, ResolutionPolicy::SHOW_ALL,
       {bar({0, 0, 33, 32}, upright), bar({65, 0, 32, 32}, leftRight)}},
      {"show all, taller", {32, 96}, {32, 32}, ResolutionPolicy::SHOW_ALL,
       {bar({0, 0, 32, 32}, upright), bar({0, 64, 32, 32}, topBottom)}},
      {"no border, wider", {96, 32}, {32, 32}, ResolutionPolicy::NO_BORDER, {}},
      {"no border, taller", {32, 96}, {32, 32}, ResolutionPolicy::NO_BORDER, {}},
      {"exact fit, wider", {96, 32}, {32, 32}, ResolutionPolicy::EXACT_FIT, {}},
      {"exact fit, taller", {32, 96}, {32, 32}, ResolutionPolicy::EXACT_FIT, {}},
      {"frame of the design's shape", {64, 64}, {32, 32}, ResolutionPolicy::SHOW_ALL, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen(c.frame.width, c.frame.height, c.design.width, c.design.height, c.policy);
    CEdgeUI* edge = CEdgeUI::create();
    edge->SetSprites(a, b);
    Director::getInstance()->setNotificationNode(edge);
    const Frame f = drawFrame();
    ASSERT_EQ(f.width, int(c.frame.width));
    EXPECT_TRUE(everyPixel(f, [&](int x, int y) {
      for (const Bar& bar : c.bars) {
        const Rect& r = bar.box;
        if (x < r.getMinX() || x >= r.getMaxX() || y < r.getMinY() || y >= r.getMaxY()) continue;
        const float fx = (x + 0.5f - r.getMinX()) / r.size.width, fy = (y + 0.5f - r.getMinY()) / r.size.height;
        const float u = bar.uv[0].x + (bar.uv[1].x - bar.uv[0].x) * fx;
        const float v = bar.uv[0].y + (bar.uv[2].y - bar.uv[0].y) * fy;
        bool unsure = false;
        const Color4B want = texel(u, v, &unsure);
        return unsure ? f.at(x, y) : want;
      }
      return kGreen;
    }));
    Director::getInstance()->setNotificationNode(nullptr);
  }
}

TEST_F(EdgeTest, BarsNeedTheSpriteOfTheirSideAndFollowANewFrame) {
  screen(96, 32, 32, 32, ResolutionPolicy::SHOW_ALL);
  CEdgeUI* edge = CEdgeUI::create();
  EXPECT_EQ(edge->getSource(), CEdgeUI::Source::SpriteA);
  edge->SetSprites(nullptr, b);  // side bars take sprite A: nothing drawn
  Director::getInstance()->setNotificationNode(edge);
  EXPECT_TRUE(onlyWithin(drawFrame(), Rect(32, 0, 32, 32), kGreen, kBlack));

  // Taller now: the bars move to the top and bottom and take sprite B.
  screen(32, 96, 32, 32, ResolutionPolicy::SHOW_ALL);
  const Frame f = drawFrame();
  EXPECT_EQ(edge->getSource(), CEdgeUI::Source::SpriteB);
  EXPECT_TRUE(rgbNear(f.at(2, 2), kRed));      // bottom bar, upright mapping
  EXPECT_TRUE(rgbNear(f.at(2, 93), kRed));     // top bar, mirrored top to bottom
  EXPECT_TRUE(rgbNear(f.at(16, 48), kGreen));  // the viewport is untouched
  // Drawing in frame pixels left the design resolution's viewport as it was.
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 32, 32, 32}));
}

class FollowTest : public ClipEdgeFollowTest {
 protected:
  void SetUp() override {
    ClipEdgeFollowTest::SetUp();
    // The target: red, 4 x 4, under a moved and scaled parent.
    holder = Node::create();
    holder->setPosition(10, 6);
    holder->setScale(2);
    scene->addChild(holder);
    target = Sprite::createWithTexture(solid(kRed));
    target->setAnchorPoint(Vec2(0, 0));
    target->setPosition(3, 2);  // frame (16, 10)-(24, 18)
    holder->addChild(target);
    // The follower: green, in a batch drawn after the target.
    Texture2D* green = solid(kGreen);
    batch = SpriteBatchNode::createWithTexture(green);
    scene->addChild(batch, 1);
    follower = FollowSprite::create(green);
    batch->addChild(follower);
  }
  // The target's rectangle in frame pixels.
  Rect targetBox() const {
    const Vec2 lo = target->convertToWorldSpace(Vec2(0, 0)), hi = target->convertToWorldSpace(Vec2(4, 4));
    return Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
  }

  Node* holder = nullptr;
  Sprite* target = nullptr;
  SpriteBatchNode* batch = nullptr;
  FollowSprite* follower = nullptr;
};

TEST_F(FollowTest, SitsOnItsTargetWhileTheTargetMovesScalesAndFades) {
  EXPECT_TRUE(onlyWithin(drawFrame(), Rect(16, 10, 8, 8), kRed, kBlack));  // no target yet: nothing of it
  follower->SetTgaSprite(target, false);
  struct Step {
    const char* name;
    std::function<void()> change;
    Color4B want;
  };
  const Step steps[] = {
      {"as placed", [] {}, kGreen},
      {"moved", [this] { target->setPosition(12, 9); }, kGreen},
      {"parent scaled", [this] { holder->setScale(3); }, kGreen},
      {"scene moved, as a shake does", [this] { scene->setPosition(5, -3); }, kGreen},
      // Both at half opacity: green over the half-drawn red.
      {"faded", [this] { target->setOpacity(128); }, Color4B(64, 128, 0, 255)},
      {"faded out", [this] { target->setOpacity(0); }, kBlack},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.change();
    EXPECT_TRUE(onlyWithin(drawFrame(), targetBox(), s.want, kBlack));
    EXPECT_EQ(follower->getOpacity(), target->getOpacity());
  }
}

TEST_F(FollowTest, VisibilityIsTakenOnlyWhenAskedFor) {
  follower->SetTgaSprite(target, false);
  target->setVisible(false);
  EXPECT_TRUE(onlyWithin(drawFrame(), targetBox(), kGreen, kBlack));
  follower->SetTgaSprite(target, true);
  EXPECT_TRUE(onlyWithin(drawFrame(), targetBox(), kBlack, kBlack));
  EXPECT_FALSE(follower->isVisible());
  target->setVisible(true);
  EXPECT_TRUE(onlyWithin(drawFrame(), targetBox(), kGreen, kBlack));
}

TEST_F(FollowTest, AReleasedTargetLeavesItWhereItWas) {
  follower->SetTgaSprite(target, true);
  const Rect last = targetBox();
  EXPECT_TRUE(onlyWithin(drawFrame(), last, kGreen, kBlack));
  target->removeFromParent();  // its last reference: it dies
  AutoreleasePool::getInstance()->clear();
  EXPECT_EQ(follower->getTarget(), nullptr);
  // Another sprite before it in the batch shifts its atlas index; the quad goes with it.
  Sprite* other = Sprite::createWithTexture(batch->getTexture());
  other->setPosition(-100, -100);
  batch->addChild(other, -1);
  EXPECT_TRUE(onlyWithin(drawFrame(), last, kGreen, kBlack));
  EXPECT_TRUE(onlyWithin(drawFrame(), last, kGreen, kBlack));
  // Left behind, it still hides and shows when told.
  follower->setVisible(false);
  EXPECT_TRUE(onlyWithin(drawFrame(), last, kBlack, kBlack));
  follower->setVisible(true);
  EXPECT_TRUE(onlyWithin(drawFrame(), last, kGreen, kBlack));
}

}  // namespace
