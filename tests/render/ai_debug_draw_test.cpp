// The navigation debug layer drawn by the director on the headless view and
// read back: grid lines, tile colours, the debug actor's tile and route, and
// the clearance labels.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLView.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "src/ai/AIDebugDraw.h"
#include "src/ai/AISystem.h"
#include "tests/render/FrameReadback.h"

using namespace engine;

namespace {

constexpr Color4B kBlack(0, 0, 0, 255);
constexpr Color4B kGreen(0, 255, 0, 255);

bool same(const Color4B& a, const Color4B& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

::testing::AssertionResult near(const Color4B& got, const Color4B& want, int tolerance = 3) {
  return nearWithin(got, want, tolerance);
}

// Straight-alpha colour c blended over an opaque grey background g.
Color4B over(float r, float g, float b, float a, int grey = 0) {
  auto mix = [a, grey](float v) { return uint8_t(v * a * 255.f + float(grey) * (1.f - a) + 0.5f); };
  return Color4B(mix(r), mix(g), mix(b), 255);
}

class DebugDrawTest : public HeadlessSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openStage(128, 64));
    AISystem::ms_pInstance = &sys;
  }
  void TearDown() override {
    AISystem::ms_pInstance = nullptr;
    if (layer) layer->release();
    closeStage();
  }

  // Half a pixel off, so that lines on whole world units run along pixel
  // centres and each lights one row or column of pixels.
  void addLayer() {
    layer = AIDebugDraw::create();
    layer->retain();
    layer->setPosition(0.5f, 0.5f);
    scene->addChild(layer, 1);
  }

  // A square actor of one tile on tile (c, r).
  AIActor* actorOn(int c, int r, int movementClass) {
    AIActor* a = sys.AllocateActor(GridTileSize, GridTileSize, 0);
    a->SetMovementClass(movementClass);
    a->SetPositiion(float(c * GridTileSize + GridTileSize / 2), float(r * GridTileSize + GridTileSize / 2));
    return a;
  }

  Frame drawFrame() { return ::drawFrame(view); }

  // Colour at the centre of tile (c, r) of a grid at the origin.
  static Color4B tileColour(const Frame& f, int c, int r) {
    return f.at(c * GridTileSize + GridTileSize / 2, r * GridTileSize + GridTileSize / 2);
  }

  static int inkedPixels(const Frame& f) {
    int n = 0;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) n += !same(f.at(x, y), kBlack);
    return n;
  }

  AIDebugDraw* layer = nullptr;
  AISystem sys;
};

TEST_F(DebugDrawTest, FlagsZeroDrawNothing) {
  // Everything there is to show, but no flag asks for it.
  GridTileSize = 8;
  ASSERT_TRUE(sys.Start(0, 0, 120, 56));
  sys.AddStaticObstacle(16, 16, 16, 16);
  AIActor* a = actorOn(2, 2, 1);
  actorOn(6, 3, 2);
  sys.UpdateAllObstacle();
  a->ComputeClearance(2, 2, sys);
  a->Waypoints() = {{10, 5}, {4, 3}};
  sys.SetDebugFlags(0);
  addLayer();
  layer->SetDebugActor(a);
  EXPECT_EQ(inkedPixels(drawFrame()), 0);
}

TEST_F(DebugDrawTest, GridLinesOncePerRowAndColumn) {
  // 80 × 40 world units in tiles of 4 from (3, 2): 21 columns and 11 rows.
  GridTileSize = 4;
  ASSERT_TRUE(sys.Start(3, 2, 80, 40));
  ASSERT_EQ(sys.GetColumns(), 21);
  ASSERT_EQ(sys.GetRows(), 11);
  sys.SetDebugFlags(1);
  addLayer();
  const Frame f = drawFrame();

  std::vector<int> columnsHit, rowsHit;
  for (int x = 0; x < f.width; ++x)
    if (same(f.at(x, 4), kGreen)) columnsHit.push_back(x);
  for (int y = 0; y < f.height; ++y)
    if (same(f.at(5, y), kGreen)) rowsHit.push_back(y);
  std::vector<int> wantColumns, wantRows;
  for (int c = 0; c < 21; ++c) wantColumns.push_back(3 + 4 * c);
  for (int r = 0; r < 11; ++r) wantRows.push_back(2 + 4 * r);
  EXPECT_EQ(columnsHit, wantColumns);
  EXPECT_EQ(rowsHit, wantRows);

  // Each line spans the whole rectangle, and nothing else is drawn.
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const bool inside = x >= 3 && x <= 83 && y >= 2 && y <= 42;
      const bool onLine = inside && ((x - 3) % 4 == 0 || (y - 2) % 4 == 0);
      // The far ends of the lines may or may not light their last pixel.
      if (x == 83 || y == 42) continue;
      EXPECT_TRUE(same(f.at(x, y), onLine ? kGreen : kBlack)) << "pixel " << x << "," << y;
    }
}

TEST_F(DebugDrawTest, TileColoursByWhatCoversThem) {
  GridTileSize = 4;
  ASSERT_TRUE(sys.Start(0, 0, 28, 12));  // 8 × 4
  constexpr int kGrey = 100;
  LayerColor* background = LayerColor::create(Color4B(kGrey, kGrey, kGrey, 255));
  scene->addChild(background, 0);
  sys.AddStaticObstacle(4, 0, 4, 4);  // tile (1, 0)
  sys.AddStaticObstacle(8, 4, 4, 4);  // tile (2, 1)
  actorOn(0, 0, 0);
  actorOn(1, 0, 1);  // a class-1 actor on the static tile
  actorOn(2, 0, 0);
  actorOn(3, 0, 1);
  actorOn(4, 0, 3);
  actorOn(6, 0, 2);
  actorOn(3, 1, 2);
  actorOn(5, 1, 0);
  sys.UpdateAllObstacle();
  sys.SetDebugFlags(4);
  addLayer();
  const Frame f = drawFrame();

  const Color4B red = over(1, 0, 0, 0.6f, kGrey), dark = over(0, 0, 0, 0.6f, kGrey),
                light = over(1, 1, 1, 0.3f, kGrey), grey(kGrey, kGrey, kGrey, 255);
  const struct {
    int c, r;
    Color4B want;
    const char* why;
  } cases[] = {
      {0, 0, over(0.7f, 0.2f, 0.4f, 0.6f, kGrey), "other bits before any colour: the first colour"},
      {1, 0, red, "static with a class-1 actor on it"},
      {2, 0, red, "other bits after a static tile"},
      {3, 0, dark, "class-1 actor"},
      {4, 0, dark, "other bits after a class-1 tile"},
      {5, 0, grey, "empty"},
      {6, 0, light, "class-2 actor"},
      {2, 1, red, "static alone"},
      {3, 1, light, "class-2 actor"},
      {4, 1, grey, "empty"},
      {5, 1, light, "other bits after a class-2 tile"},
      {0, 3, grey, "empty"},
      {7, 3, over(0.6f, 0.2f, 0.7f, 0.3f, kGrey), "last tile, alpha of the last colour chosen"},
  };
  for (const auto& c : cases) EXPECT_TRUE(near(tileColour(f, c.c, c.r), c.want)) << c.why << " at " << c.c << "," << c.r;

  // A fresh grid of the same size has no marks: only the last tile, at the first alpha.
  ASSERT_TRUE(sys.Start(0, 0, 28, 12));
  const Frame empty = drawFrame();
  EXPECT_TRUE(near(tileColour(empty, 7, 3), over(0.6f, 0.2f, 0.7f, 0.6f, kGrey)));
  EXPECT_TRUE(near(tileColour(empty, 1, 0), grey));
  EXPECT_TRUE(near(tileColour(empty, 6, 3), grey));
}

TEST_F(DebugDrawTest, DebugActorTileAndRouteInBlue) {
  GridTileSize = 4;
  ASSERT_TRUE(sys.Start(0, 0, 28, 12));  // 8 × 4
  AIActor* a = actorOn(0, 0, 2);
  a->Waypoints() = {{6, 2}, {2, 2}};  // end first, next step last
  sys.SetDebugFlags(8);
  addLayer();
  layer->SetDebugActor(a);

  const std::set<std::pair<int, int>> route = {{1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}};
  auto expectTiles = [](const Frame& f, const std::set<std::pair<int, int>>& blue, const Color4B& blueColour) {
    EXPECT_TRUE(near(tileColour(f, 0, 0), over(0.7f, 0.3f, 1.f, 0.6f)));
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 8; ++c) {
        if (c == 0 && r == 0) continue;
        EXPECT_TRUE(near(tileColour(f, c, r), blue.count({c, r}) ? blueColour : kBlack)) << "tile " << c << "," << r;
      }
  };
  expectTiles(drawFrame(), route, over(0, 0, 1, 0.6f));

  // An inactive actor shows its tile only.
  a->SetActive(false);
  expectTiles(drawFrame(), {}, kBlack);

  // With bit 4 the route takes the alpha of the last colour chosen there:
  // the actor's own tile, covered by a class-2 actor.
  a->SetActive(true);
  sys.UpdateAllObstacle();
  sys.SetDebugFlags(12);
  const Frame f = drawFrame();
  for (const auto& t : route) EXPECT_TRUE(near(tileColour(f, t.first, t.second), over(0, 0, 1, 0.3f)));

  // Without a debug actor bit 8 draws nothing.
  layer->SetDebugActor(nullptr);
  sys.SetDebugFlags(8);
  EXPECT_EQ(inkedPixels(drawFrame()), 0);
}

TEST_F(DebugDrawTest, EnteringMakesOneLabelPerTileOfTheCurrentGrid) {
  addLayer();  // no grid yet: only the extra label
  EXPECT_EQ(layer->getChildrenCount(), 1u);
  EXPECT_EQ(layer->GetTileLabel(0, 0), nullptr);

  GridTileSize = 16;
  ASSERT_TRUE(sys.Start(0, 0, 112, 48));  // 8 × 4
  layer->removeFromParent();
  scene->addChild(layer, 1);
  EXPECT_EQ(layer->getChildrenCount(), 33u);
  for (const auto& [c, r, present] : std::vector<std::tuple<int, int, bool>>{
           {0, 0, true}, {7, 3, true}, {8, 0, false}, {0, 4, false}, {-1, 0, false}}) {
    LabelTTF* label = layer->GetTileLabel(c, r);
    EXPECT_EQ(label != nullptr, present) << c << "," << r;
    if (!label) continue;
    EXPECT_EQ(label->getParent(), layer);
    EXPECT_EQ(label->getScaleX(), 0.5f);
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(label->getString(), "");
  }
  // Entering again replaces the labels instead of adding more.
  layer->removeFromParent();
  scene->addChild(layer, 1);
  EXPECT_EQ(layer->getChildrenCount(), 33u);
}

TEST_F(DebugDrawTest, ClearanceLabelsOfTheDebugActorAndHiddenWithoutOne) {
  GridTileSize = 16;
  ASSERT_TRUE(sys.Start(0, 0, 112, 48));  // 8 × 4
  sys.AddStaticObstacle(80, 16, 16, 16);  // tile (5, 1)
  AIActor* a = actorOn(2, 1, 1);
  a->ComputeClearance(2, 1, sys);
  sys.SetDebugFlags(2);
  addLayer();
  layer->SetDebugActor(a);
  const Frame shown = drawFrame();

  // Distance to the static tile or to the outside of the grid, whichever is nearer.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) {
      const int want = std::min({c + 1, 8 - c, r + 1, 4 - r, std::max(std::abs(c - 5), std::abs(r - 1))});
      LabelTTF* label = layer->GetTileLabel(c, r);
      ASSERT_NE(label, nullptr);
      EXPECT_TRUE(label->isVisible());
      EXPECT_EQ(label->getString(), std::to_string(want)) << "tile " << c << "," << r;
      EXPECT_EQ(label->getPosition(), Vec2(c * 16 + 8.f, r * 16 + 8.f));
    }
  EXPECT_GT(inkedPixels(shown), 32);

  auto allHidden = [this] {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 8; ++c)
        if (layer->GetTileLabel(c, r)->isVisible()) return false;
    return true;
  };
  layer->SetDebugActor(nullptr);
  EXPECT_EQ(inkedPixels(drawFrame()), 0);
  EXPECT_TRUE(allHidden());

  // A destroyed debug actor counts as none.
  layer->SetDebugActor(a);
  drawFrame();
  EXPECT_FALSE(allHidden());
  sys.DestoryActor(a);
  EXPECT_EQ(inkedPixels(drawFrame()), 0);
  EXPECT_TRUE(allHidden());
  EXPECT_EQ(layer->GetDebugActor(), nullptr);
}

TEST_F(DebugDrawTest, ClearanceLabelsStayWhereTheWindowWasComputed) {
  GridTileSize = 16;
  ASSERT_TRUE(sys.Start(0, 0, 1008, 16));  // 64 × 2, wider than the window of 31 tiles
  AIActor* a = actorOn(2, 0, 1);
  a->ComputeClearance(2, 0, sys);
  a->SetPositiion(50 * 16 + 8.f, 8.f);  // walked on since
  sys.SetDebugFlags(2);
  addLayer();
  layer->SetDebugActor(a);
  drawFrame();
  EXPECT_EQ(layer->GetTileLabel(2, 0)->getString(), "1") << "at the grid's edge";
  EXPECT_EQ(layer->GetTileLabel(10, 0)->getString(), "1");
  EXPECT_EQ(layer->GetTileLabel(17, 0)->getString(), "1") << "the window's last column";
  EXPECT_EQ(layer->GetTileLabel(18, 0)->getString(), "") << "outside the window";
  EXPECT_EQ(layer->GetTileLabel(50, 0)->getString(), "") << "around the actor's current tile";
}

}  // namespace
