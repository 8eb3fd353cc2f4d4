// Sprite-sheet frames that the packer stored turned a quarter clockwise: what
// the sheet reader makes of the "rotated" key, and sprites of such frames
// showing the same pixels as the upright picture, trimmed or not, flipped,
// drawn on their own, in the sprite batcher's runs and in a batch node.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/SpriteBatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrameCache.h"
#include "src/effects/MultiEffectSprite.h"
#include "tests/render/FrameReadback.h"

using namespace engine;

namespace {

constexpr Color4B kClear(0, 0, 0, 0);

// The upright pictures: a 5x3 one, and the 4x2 part kept of a trimmed 8x6
// one (at 3, 1 from its top left). Every pixel differs from the others.
constexpr int kPlainW = 5, kPlainH = 3;
constexpr int kKeptW = 4, kKeptH = 2, kSourceW = 8, kSourceH = 6, kKeptX = 3, kKeptY = 1;

Color4B plainPixel(int x, int y) { return Color4B(uint8_t(30 + 45 * x), uint8_t(40 + 70 * y), 200, 255); }
Color4B keptPixel(int x, int y) { return Color4B(250, uint8_t(20 + 60 * x), uint8_t(30 + 110 * y), 255); }

// The 16x8 sheet: the plain picture upright at (0, 0) and turned at (6, 0)
// (3 wide, 5 high); the kept part upright at (10, 0) and turned at (10, 3).
// A picture pixel (x, y) of a w x h picture turned clockwise lies at
// (h - 1 - y, x) of its region.
Color4B sheetPixel(int x, int y) {
  if (x < kPlainW && y < kPlainH) return plainPixel(x, y);
  if (x >= 6 && x < 6 + kPlainH && y < kPlainW) return plainPixel(y, kPlainH - 1 - (x - 6));
  if (x >= 10 && x < 10 + kKeptW && y < kKeptH) return keptPixel(x - 10, y);
  if (x >= 10 && x < 10 + kKeptH && y >= 3 && y < 3 + kKeptW) return keptPixel(y - 3, kKeptH - 1 - (x - 10));
  return Color4B(90, 90, 90, 255);  // what a wrong texture point would show
}

const char* const kSheet = R"({"frames": {
  "plain.png": {"frame": {"x": 0, "y": 0, "w": 5, "h": 3}, "rotated": false, "trimmed": false},
  "turned.png": {"frame": {"x": 6, "y": 0, "w": 5, "h": 3}, "rotated": true, "trimmed": false},
  "kept.png": {"frame": {"x": 10, "y": 0, "w": 4, "h": 2}, "rotated": false, "trimmed": true,
               "spriteSourceSize": {"x": 3, "y": 1, "w": 4, "h": 2}, "sourceSize": {"w": 8, "h": 6}},
  "kept-turned.png": {"frame": {"x": 10, "y": 3, "w": 4, "h": 2}, "rotated": true, "trimmed": true,
                      "spriteSourceSize": {"x": 3, "y": 1, "w": 4, "h": 2}, "sourceSize": {"w": 8, "h": 6}},
  "upright-only.png": {"frame": {"x": 14, "y": 0, "w": 2, "h": 6}},
  "too-wide-turned.png": {"frame": {"x": 14, "y": 0, "w": 2, "h": 6}, "rotated": true},
  "turned-only.png": {"frame": {"x": 14, "y": 0, "w": 6, "h": 2}, "rotated": true},
  "too-wide-upright.png": {"frame": {"x": 14, "y": 0, "w": 6, "h": 2}, "rotated": false},
  "too-high-turned.png": {"frame": {"x": 0, "y": 4, "w": 5, "h": 2}, "rotated": true},
  "no-key.png": {"frame": {"x": 0, "y": 0, "w": 3, "h": 2}}
 },
 "meta": {"image": "sheet.png", "size": {"w": 16, "h": 8}}})";

class SpriteSheetTest : public HeadlessSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openStage(160, 120));
    const std::string png = writePng("sheet.png", 16, 8, pixels(16, 8, sheetPixel));
    sheet = png.substr(0, png.size() - 3) + "json";
    std::ofstream(sheet) << kSheet;
    std::string error;
    added = SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet, png, &error);
    ASSERT_GE(added, 0) << error;
  }
  void TearDown() override {
    SpriteBatcher::setEnabled(true);
    closeStage();
    std::remove(sheet.c_str());
  }
  void releaseGLObjects() override { SpriteFrameCache::destroyInstance(); }

  static SpriteFrame* frame(const char* name) { return SpriteFrameCache::getInstance()->getSpriteFrameByName(name); }

  int added = 0;
  std::string sheet;
};

TEST_F(SpriteSheetTest, ReadsTheRotatedKey) {
  struct Case {
    const char* name;
    bool present;
    bool rotated;
    Rect rect;
    Size original;
    Vec2 offset;
  };
  const Case cases[] = {
      {"plain.png", true, false, Rect(0, 0, 5, 3), Size(5, 3), Vec2(0, 0)},
      {"turned.png", true, true, Rect(6, 0, 5, 3), Size(5, 3), Vec2(0, 0)},
      // The kept rectangle's place in the source is upright for both.
      {"kept.png", true, false, Rect(10, 0, 4, 2), Size(8, 6), Vec2(3, 3)},
      {"kept-turned.png", true, true, Rect(10, 3, 4, 2), Size(8, 6), Vec2(3, 3)},
      // A turned frame lies h wide and w high in the picture: that is what must fit.
      {"upright-only.png", true, false, Rect(14, 0, 2, 6), Size(2, 6), Vec2(0, 0)},
      {"too-wide-turned.png", false, false, Rect(), Size(), Vec2()},
      {"turned-only.png", true, true, Rect(14, 0, 6, 2), Size(6, 2), Vec2(0, 0)},
      {"too-wide-upright.png", false, false, Rect(), Size(), Vec2()},
      {"too-high-turned.png", false, false, Rect(), Size(), Vec2()},
      {"no-key.png", true, false, Rect(0, 0, 3, 2), Size(3, 2), Vec2(0, 0)},
  };
  int present = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpriteFrame* f = frame(c.name);
    ASSERT_EQ(f != nullptr, c.present);
    if (!f) continue;
    ++present;
    EXPECT_EQ(f->isRotated(), c.rotated);
    EXPECT_TRUE(f->getRect() == c.rect);
    EXPECT_EQ(f->getOriginalSize().width, c.original.width);
    EXPECT_EQ(f->getOriginalSize().height, c.original.height);
    EXPECT_EQ(f->getOffset().x, c.offset.x);
    EXPECT_EQ(f->getOffset().y, c.offset.y);
    // The sprite's content is the upright (untrimmed) picture's.
    Sprite* s = Sprite::createWithSpriteFrame(f);
    EXPECT_EQ(s->getContentSize().width, c.original.width);
    EXPECT_EQ(s->getContentSize().height, c.original.height);
    EXPECT_EQ(s->isTextureRectRotated(), c.rotated);
  }
  EXPECT_EQ(added, present);
}

// The upright picture that a sprite of the given frame must show, pixel (x, y)
// of its content counted from the top left, flips applied.
struct Shown {
  int width, height;
  std::function<Color4B(int, int)> pixel;
};

Shown shownBy(bool trimmed, bool flipX, bool flipY) {
  const int w = trimmed ? kSourceW : kPlainW, h = trimmed ? kSourceH : kPlainH;
  return {w, h, [=](int x, int y) {
            if (flipX) x = w - 1 - x;
            if (flipY) y = h - 1 - y;
            if (!trimmed) return plainPixel(x, y);
            x -= kKeptX, y -= kKeptY;
            return x >= 0 && x < kKeptW && y >= 0 && y < kKeptH ? keptPixel(x, y) : kClear;
          }};
}

TEST_F(SpriteSheetTest, RotatedFramesShowTheUprightPictureInEveryWayOfDrawing) {
  enum class Drawing { Batched, Single, BatchNode };
  struct Way {
    const char* name;
    Drawing drawing;
  };
  const Way ways[] = {{"sprite batcher", Drawing::Batched},
                      {"each on its own", Drawing::Single},
                      {"batch node", Drawing::BatchNode}};
  // Each sprite: how it gets its picture, what it must show.
  struct Shot {
    const char* what;
    std::function<void(Sprite*)> setUp;  // after creation from `frame`
    const char* frame;
    bool trimmed;
  };
  const Shot shots[] = {
      {"plain", nullptr, "plain.png", false},
      {"turned", nullptr, "turned.png", false},
      {"kept", nullptr, "kept.png", true},
      {"kept turned", nullptr, "kept-turned.png", true},
      // Texture rectangles changed afterwards, both ways.
      {"plain, then the turned rect", [](Sprite* s) { s->setTextureRect(Rect(6, 0, 5, 3), true, Size(5, 3), Vec2()); },
       "plain.png", false},
      {"turned, then the upright rect", [](Sprite* s) { s->setTextureRect(Rect(0, 0, 5, 3)); }, "turned.png", false},
      {"kept turned, after the plain frame", [](Sprite* s) { s->setSpriteFrame(frame("kept-turned.png")); },
       "plain.png", true},
  };
  const bool flips[][2] = {{false, false}, {true, false}, {false, true}, {true, true}};

  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    scene->removeAllChildren();
    SpriteBatcher::setEnabled(way.drawing != Drawing::Single);
    Node* parent = scene;
    if (way.drawing == Drawing::BatchNode) {
      parent = SpriteBatchNode::createWithTexture(frame("plain.png")->getTexture());
      scene->addChild(parent);
    }
    struct Placed {
      const Shot* shot;
      const bool* flip;
      Sprite* sprite;
      int x, y;
    };
    std::vector<Placed> placed;
    for (size_t row = 0; row < std::size(shots); ++row)
      for (size_t col = 0; col < std::size(flips); ++col) {
        Sprite* s = Sprite::createWithSpriteFrame(frame(shots[row].frame));
        if (shots[row].setUp) shots[row].setUp(s);
        s->setFlipX(flips[col][0]);
        s->setFlipY(flips[col][1]);
        s->setAnchorPoint(Vec2(0, 0));
        const int x = 4 + 12 * int(col), y = 4 + 10 * int(row);
        s->setPosition(float(x), float(y));
        parent->addChild(s);
        placed.push_back({&shots[row], flips[col], s, x, y});
      }
    const Frame f = drawFrame(view);
    auto cell = [&f](const Placed& p, int w, int h) {
      std::vector<Color4B> out;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(f.at(p.x + x, p.y + h - 1 - y));
      return out;
    };
    const Color4B background = f.at(159, 119);
    for (const Placed& p : placed) {
      SCOPED_TRACE(std::string(p.shot->what) + (p.flip[0] ? ", flipX" : "") + (p.flip[1] ? ", flipY" : ""));
      const Shown shown = shownBy(p.shot->trimmed, p.flip[0], p.flip[1]);
      EXPECT_EQ(p.sprite->getContentSize().width, shown.width);
      EXPECT_EQ(p.sprite->getContentSize().height, shown.height);
      int wrong = 0;
      for (int y = 0; y < shown.height && wrong < 3; ++y)
        for (int x = 0; x < shown.width && wrong < 3; ++x) {
          Color4B want = shown.pixel(x, y);
          if (want.a == 0) want = background;
          const auto match = nearWithin(f.at(p.x + x, p.y + shown.height - 1 - y), want, 1);
          EXPECT_TRUE(match) << "content pixel " << x << "," << y;
          wrong += !match;
        }
      // The turned frames against their upright twins of the same flips.
      if (p.shot->frame != std::string("plain.png") && p.shot->frame != std::string("kept.png") &&
          !p.shot->setUp) {
        const char* twin = p.shot->trimmed ? "kept.png" : "plain.png";
        for (const Placed& q : placed) {
          if (q.shot->frame != std::string(twin) || q.shot->setUp || q.flip != p.flip) continue;
          const std::vector<Color4B> mine = cell(p, shown.width, shown.height);
          const std::vector<Color4B> theirs = cell(q, shown.width, shown.height);
          for (size_t i = 0; i < mine.size(); ++i) EXPECT_TRUE(nearWithin(mine[i], theirs[i], 0)) << "pixel " << i << " vs " << twin;
        }
      }
    }
  }
}

// An effect sprite made from a sprite takes its texture rectangle, turned
// or not: from the turned frame it shows what it shows from the upright one.
TEST_F(SpriteSheetTest, EffectSpriteOfATurnedFrameShowsTheUprightPicture) {
  const char* const frames[] = {"plain.png", "turned.png"};
  for (size_t i = 0; i < std::size(frames); ++i) {
    MultiEffectSprite* s = MultiEffectSprite::create(Sprite::createWithSpriteFrame(frame(frames[i])), 0);
    ASSERT_NE(s, nullptr);
    s->setAnchorPoint(Vec2(0, 0));
    s->setPosition(float(4 + 12 * i), 4.f);
    scene->addChild(s);
  }
  const Frame f = drawFrame(view);
  for (int y = 0; y < kPlainH; ++y)
    for (int x = 0; x < kPlainW; ++x)
      EXPECT_TRUE(nearWithin(f.at(16 + x, 4 + y), f.at(4 + x, 4 + y), 0)) << "pixel " << x << "," << y;
}

}  // namespace
