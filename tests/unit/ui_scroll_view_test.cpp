// The paged and unpaged list widgets without drawing: layout, the glide
// step, page choice, scroll bars, flicks, soft ends, the rubber band, taps and
// the script calls they make.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/render/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TouchDispatcher.h"
#include "src/script/LuaFun.h"
#include "src/ui/DuckScrollView.h"
#include "src/ui/ScrollViewTypes.h"
#include "src/ui/UnpagedScrollView.h"

using namespace engine;

namespace {

class ScrollViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    // The module "list" writes every call into the global "calls".
    L = luaL_newstate();
    luaL_openlibs(L);
    CLuaFun::s_luaState = L;
    luaL_dostring(L, R"(
      calls = {}
      list = setmetatable({}, {__index = function(_, name)
        return function(...) calls[#calls + 1] = table.concat({name, ...}, " ") end
      end})
    )");
    AudioEngine::getInstance()->clearRequests();
  }
  void TearDown() override {
    Director::destroyInstance();
    AutoreleasePool::getInstance()->clear();
    TouchDispatcher::destroyInstance();
    CLuaFun::s_luaState = nullptr;
    lua_close(L);
  }

  // The calls made since the last look.
  std::vector<std::string> takeCalls() {
    std::vector<std::string> out;
    lua_getglobal(L, "calls");
    for (int i = 1;; ++i) {
      lua_rawgeti(L, -1, i);
      if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        break;
      }
      out.push_back(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    luaL_dostring(L, "calls = {}");
    return out;
  }

  // A content node of `count` children of one size.
  Node* content(int count, float w, float h) {
    Node* node = Node::create();
    for (int i = 0; i < count; ++i) {
      Node* item = Node::create();
      item->setContentSize(Size(w, h));
      node->addChild(item);
    }
    return node;
  }

  // The paged example: 7 items of 100 x 50, 3 a page, spacing 10, vertical.
  DuckScrollView* sevenItems(float margin) {
    return DuckScrollView::CreateDuckScrollView(content(7, 100, 50), 3, 0, 0, 10, SCROLL_VIEW_VERTICAL, 1, margin);
  }

  void frame(float dt = 1.f / 60) { Director::getInstance()->mainLoop(dt); }

  // One finger, in GL points.
  struct Finger {
    Touch* touch;
    explicit Finger(Vec2 p, int id = 1) : touch(new Touch(id, p)) {
      TouchDispatcher::getInstance()->dispatch(TouchPhase::Began, {touch});
    }
    void move(Vec2 p) {
      touch->moveTo(p);
      TouchDispatcher::getInstance()->dispatch(TouchPhase::Moved, {touch});
    }
    void end(TouchPhase phase = TouchPhase::Ended) {
      TouchDispatcher::getInstance()->dispatch(phase, {touch});
      touch->release();
      touch = nullptr;
    }
    ~Finger() {
      if (touch) touch->release();
    }
  };

  Scene* scene = nullptr;
  lua_State* L = nullptr;
};

TEST(GlideStep, ScalesTheRemainingDistanceWithinItsBounds) {
  struct Case {
    float target, position, dt, want;
  } cases[] = {
      {100, 0, 0.1f, 50},          // (100 - 0) × 0.1 × 5
      {0, 100, 0.1f, -50},
      {3, 0, 0.016f, 5},           // raised to 5
      {-3, 0, 0.016f, -5},
      {0, 0, 0.016f, 0},           // at the target: no step
      {1e6f, 0, 1, 10000},         // cut to 10000
      {-1e6f, 0, 1, -10000},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(GetCalcMovePos(c.target, c.position, c.dt, 5), c.want) << c.target << " from " << c.position;
  EXPECT_TRUE(IsVerticalScroll(SCROLL_VIEW_NONE));
  EXPECT_TRUE(IsVerticalScroll(SCROLL_VIEW_VERTICAL));
  EXPECT_FALSE(IsVerticalScroll(SCROLL_VIEW_HORIZONTAL));
  EXPECT_FALSE(IsVerticalScroll(7));
}

TEST_F(ScrollViewTest, PagedLayoutPlacesRowsOrColumnsAndPagePositions) {
  struct Case {
    ScrollViewType type;
    int perPage;
    std::vector<Vec2> positions;
    std::vector<float> pages;
  } cases[] = {
      {SCROLL_VIEW_VERTICAL, 3,
       {{0, 0}, {110, 0}, {220, 0}, {0, -60}, {110, -60}, {220, -60}, {0, -120}}, {0, 60, 120}},
      {SCROLL_VIEW_HORIZONTAL, 3,
       {{0, 0}, {0, 60}, {0, 120}, {110, 0}, {110, 60}, {110, 120}, {220, 0}}, {0, -110, -220}},
      {SCROLL_VIEW_VERTICAL, 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, {0}},
  };
  for (const Case& c : cases) {
    Node* items = content(7, 100, 50);
    DuckScrollView* view = DuckScrollView::CreateDuckScrollView(items, c.perPage, 0, 0, 10, c.type, 1, 0);
    ASSERT_TRUE(view);
    EXPECT_EQ(items->getParent(), view);
    for (size_t i = 0; i < c.positions.size(); ++i)
      EXPECT_EQ(items->getChildren()[i]->getPosition(), c.positions[i]) << "type " << c.type << " item " << i + 1;
    ASSERT_EQ(view->GetPageCount(), static_cast<int>(c.pages.size()));
    for (size_t p = 0; p < c.pages.size(); ++p)
      EXPECT_FLOAT_EQ(view->GetPagePosition(static_cast<int>(p) + 1), c.pages[p]);
  }
  EXPECT_EQ(DuckScrollView::CreateDuckScrollView(nullptr, 3, 0, 0, 10, SCROLL_VIEW_VERTICAL, 1, 0), nullptr);
}

// 7 items of 100 × 50, 3 a page, spacing 10, margin 20: pages at y 0, 60,
// 120; towards later pages the next one is taken past 20 (80), back past 40.
TEST_F(ScrollViewTest, PageChoiceFollowsDirectionMarginAndInertia) {
  struct Case {
    const char* what;
    int startPage;
    float drag;  // finger and view move by it along y
    float coeff;
    int want;
  } cases[] = {
      {"past the margin towards page 2", 1, 25, 0, 2},
      {"short of the margin", 1, 15, 0, 1},
      {"past page 2's lower margin", 1, 85, 0, 3},
      {"back from page 2 past the margin", 2, -25, 0, 1},
      {"back from page 2 within the margin", 2, -15, 0, 2},
      {"pulled before the start", 1, -30, 0, 1},
      {"inertia projects a short drag", 1, 10, 0.5f, 2},
  };
  for (const Case& c : cases) {
    DuckScrollView* view =
        DuckScrollView::CreateDuckScrollView(content(7, 100, 50), 3, 0, 0, 10, SCROLL_VIEW_VERTICAL, c.startPage, 20);
    view->SetClipTouchView(Rect(-1000, -1000, 3000, 3000));
    view->SetInertiaCoeff(c.coeff);
    view->SetTouchEnable(true);
    scene->addChild(view);
    const float start = view->getPosition().y;
    {
      Finger f(Vec2(50, 100));
      frame(0.1f);  // the touch lasts 0.1 s
      f.move(Vec2(50, 100 + c.drag));
      f.end();
    }
    EXPECT_FLOAT_EQ(view->getPosition().y, start + c.drag) << c.what;
    EXPECT_EQ(view->GetCurPage(), c.want) << c.what;
    EXPECT_TRUE(view->IsAnmiMove()) << c.what;
    view->removeFromParent();
  }
}

TEST_F(ScrollViewTest, PagedGlideArrivesAndReportsOnce) {
  DuckScrollView* view = sevenItems(20);
  view->SetLuaModuleName("list");
  view->SetClipTouchView(Rect(-1000, -1000, 3000, 3000));
  view->SetTouchEnable(true);
  scene->addChild(view);
  view->JumptoPage(3);
  std::vector<float> ys;
  for (int i = 0; i < 20 && view->IsAnmiMove(); ++i) {
    frame(0.1f);
    ys.push_back(view->getPosition().y);
  }
  // 120 × 0.5 = 60, then 30, 15, 7.5, 5 (raised), then the last 2.5 at once.
  const std::vector<float> want = {60, 90, 105, 112.5f, 117.5f, 120};
  ASSERT_EQ(ys.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(ys[i], want[i]) << "frame " << i + 1;
  EXPECT_EQ(takeCalls(), std::vector<std::string>{"onTouchMoveCallEnd 3"});
  // A step that lands exactly on the page arrives with it.
  Finger f(Vec2(0, 0));
  f.move(Vec2(0, -15));
  view->JumptoPage(3);
  f.end(TouchPhase::Cancelled);
  ys.clear();
  for (int i = 0; i < 20 && view->IsAnmiMove(); ++i) {
    frame(0.05f);
    ys.push_back(view->getPosition().y);
  }
  EXPECT_EQ(ys, (std::vector<float>{110, 115, 120}));
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"onTouchMoveCall 3", "onTouchMoveCallEnd 3"}));
  view->JumptoPage(99);
  EXPECT_EQ(view->GetCurPage(), 3);
  view->JumptoPage(-4);
  EXPECT_EQ(view->GetCurPage(), 1);
}

// The bar runs from top (first page) to bottom (last page); one page keeps it
// at the top instead of dividing by the zero length.
TEST_F(ScrollViewTest, PagedScrollBarPlacement) {
  struct Case {
    int items;
    float viewY, wantBar;
  } cases[] = {
      {7, 0, 300}, {7, 60, 250}, {7, 120, 200}, {7, 200, 200}, {7, -50, 300}, {2, 0, 300}, {2, 40, 300},
  };
  for (const Case& c : cases) {
    DuckScrollView* view =
        DuckScrollView::CreateDuckScrollView(content(c.items, 100, 50), 3, 0, 0, 10, SCROLL_VIEW_VERTICAL, 1, 0);
    Node* bar = Node::create();
    view->SetScrollBar(bar, 300, 200);
    EXPECT_FLOAT_EQ(bar->getPosition().y, 300);
    scene->addChild(view);
    view->SetClipTouchView(Rect(-1000, -1000, 3000, 3000));
    view->SetTouchEnable(true);
    Finger f(Vec2(0, 0));
    f.move(Vec2(0, c.viewY));
    EXPECT_FLOAT_EQ(bar->getPosition().y, c.wantBar) << c.items << " items at " << c.viewY;
    f.end(TouchPhase::Cancelled);
    view->removeFromParent();
  }
  DuckScrollView* view = sevenItems(0);
  Node* bar = Node::create();
  view->SetScrollBar(bar, 300, 200);
  bar->setPosition(0, 250);
  view->ScrollBarDragging();
  EXPECT_FLOAT_EQ(view->getPosition().y, 60);
  EXPECT_EQ(view->GetCurPage(), 1);
  view->SetScrollBar(bar, 300, 300);  // no length: dragging does nothing
  view->ScrollBarDragging();
  EXPECT_FLOAT_EQ(view->getPosition().y, 60);
  EXPECT_EQ(view->GetCurPageByScrollBar(Vec2(0, 1)), 2);  // back: upper thresholds
}

// A view whose parent is away from the origin: taps hit the items under the
// finger, in the content's space; overlapping items both report.
TEST_F(ScrollViewTest, PagedTapsHitItemsWhereverTheViewSits) {
  Node* items = content(7, 100, 50);
  items->getChildren()[0]->setContentSize(Size(100, 200));  // item 1 reaches down over item 4
  Node* holder = Node::create();
  holder->setPosition(200, 300);
  scene->addChild(holder);
  DuckScrollView* view = DuckScrollView::CreateDuckScrollView(items, 3, 0, 0, 10, SCROLL_VIEW_VERTICAL, 2, 0);
  view->SetClipTouchView(Rect(0, 0, 2000, 2000));
  view->SetLuaModuleName("list");
  view->SetTouchEnable(true);
  holder->addChild(view);
  // Page 2 shows: the view is at y 60, so the world is the content moved by
  // (200, 360). Item 4's box spans x 0..100, y -110..-60 in the content.
  struct Case {
    Vec2 at;
    std::vector<std::string> want;
  } cases[] = {
      {{250, 275}, {"onTouchClickCall 1", "onTouchClickCall 4"}},
      {{350, 335}, {"onTouchClickCall 2"}},
      {{350, 305}, {}},  // between the rows
  };
  for (const Case& c : cases) {
    Finger f(c.at);
    f.end();
    EXPECT_EQ(takeCalls(), c.want) << c.at.x << "," << c.at.y;
    EXPECT_EQ(view->GetCurPage(), 2);
  }
}

TEST_F(ScrollViewTest, PagedTouchesOutsideOtherFingersAndCancels) {
  DuckScrollView* view = sevenItems(20);
  view->SetClipTouchView(Rect(0, 0, 400, 400));
  view->SetLuaModuleName("list");
  view->SetTouchEnable(true);
  scene->addChild(view);
  { Finger out(Vec2(500, 500)); }
  EXPECT_EQ(takeCalls(), std::vector<std::string>{"onTouchClickOut"});

  Finger first(Vec2(50, 100));
  Finger second(Vec2(60, 100), 2);  // not followed
  second.move(Vec2(60, 300));
  EXPECT_FLOAT_EQ(view->getPosition().y, 0);
  second.end();
  first.move(Vec2(50, 130));  // beyond the threshold: reported
  EXPECT_FLOAT_EQ(view->getPosition().y, 30);
  // Leaving the clip chooses the page at once; later moves outside are ignored.
  first.move(Vec2(50, 450));
  EXPECT_EQ(view->GetCurPage(), 2);
  first.move(Vec2(50, 600));
  EXPECT_FLOAT_EQ(view->getPosition().y, 30);
  first.end();
  EXPECT_EQ(takeCalls(), std::vector<std::string>{"onTouchMoveCall 1"});

  Finger third(Vec2(50, 100));
  third.move(Vec2(50, 90));
  third.end(TouchPhase::Cancelled);  // the view stays where the finger left it
  EXPECT_FLOAT_EQ(view->getPosition().y, 20);
  Finger fourth(Vec2(50, 100));  // a new finger is followed again
  fourth.move(Vec2(50, 105));
  EXPECT_FLOAT_EQ(view->getPosition().y, 25);
  fourth.end();
}

// 5 items of 100 × 40, 2 a row; 3 columns of 80 × 30 in one row each.
TEST_F(ScrollViewTest, UnpagedLayoutAndLength) {
  Node* rows = content(5, 100, 40);
  UnpagedScrollView* v = UnpagedScrollView::CreateUnpagedScrollView(rows, 2, 0, 0, 10, SCROLL_VIEW_VERTICAL, 0);
  const std::vector<Vec2> want = {{0, 0}, {110, 0}, {0, -50}, {110, -50}, {0, -100}};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rows->getChildren()[i]->getPosition(), want[i]);
  EXPECT_FLOAT_EQ(v->GetContentLength(), 150);

  Node* columns = content(3, 80, 30);
  UnpagedScrollView* h = UnpagedScrollView::CreateUnpagedScrollView(columns, 1, 0, 0, 5, SCROLL_VIEW_HORIZONTAL, 0);
  for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(columns->getChildren()[i]->getPosition().x, 85.f * i);
  EXPECT_FLOAT_EQ(h->GetContentLength(), 255);
  h->SetClipTouchView(Rect(0, 0, 100, 30), Rect(0, 0, 100, 30));
  EXPECT_FLOAT_EQ(h->GetScrollDownPos(), 155);
  h->SetClipTouchView(Rect(0, 0, 400, 30), Rect(0, 0, 400, 30));
  EXPECT_FLOAT_EQ(h->GetScrollDownPos(), 0);  // the view is never longer than the content

  // No group size places nothing (instead of dividing by zero).
  Node* none = content(3, 80, 30);
  UnpagedScrollView* z = UnpagedScrollView::CreateUnpagedScrollView(none, 0, 0, 0, 5, SCROLL_VIEW_VERTICAL, 0);
  ASSERT_TRUE(z);
  EXPECT_FLOAT_EQ(z->GetContentLength(), 0);
  EXPECT_EQ(UnpagedScrollView::CreateUnpagedScrollView(nullptr, 1, 0, 0, 5, SCROLL_VIEW_VERTICAL, 0), nullptr);
}

// A vertical list of 20 rows of 50 in a 200-point view: range 0 .. 800.
class UnpagedMotionTest : public ScrollViewTest {
 protected:
  UnpagedScrollView* list(ScrollViewType type = SCROLL_VIEW_VERTICAL) {
    const bool vertical = IsVerticalScroll(type);
    UnpagedScrollView* v = UnpagedScrollView::CreateUnpagedScrollView(
        content(20, vertical ? 100.f : 50.f, vertical ? 50.f : 100.f), 1, 0, 0, 0, type, 0);
    const Rect area = vertical ? Rect(0, -200, 100, 200) : Rect(0, -100, 200, 100);
    v->SetClipTouchView(area, area);
    v->SetTouchEnable(true);
    scene->addChild(v);
    return v;
  }
};

TEST_F(UnpagedMotionTest, FlickDecaysAndStopsOnThe42ndUpdate) {
  UnpagedScrollView* v = list();
  v->SetInertiaCoeff(0);  // ignored: the coefficient stays 1
  v->SetToPos(300);
  frame();
  {
    Finger f(Vec2(50, -150));
    f.move(Vec2(50, -140));  // past the threshold
    f.move(Vec2(50, -120));  // last velocity 20
    f.end();
  }
  EXPECT_FLOAT_EQ(v->GetCurScrollPos(), 330);
  int updates = 0;
  double expected = 330, velocity = 20;
  while (v->IsAnmiMove() && updates < 100) {
    frame();
    ++updates;
    velocity *= 0.93;
    if (velocity >= 1) expected += static_cast<float>(velocity);
    EXPECT_NEAR(v->GetCurScrollPos(), expected, 1e-3) << "update " << updates;
  }
  EXPECT_EQ(updates, 42);
}

TEST_F(UnpagedMotionTest, SpringBackStepsAndTheScrollStepLimit) {
  struct Case {
    ScrollViewType type;
    float from;
    std::vector<float> want;
  } cases[] = {
      // 11 % of the way back, at least 1, never past the end.
      {SCROLL_VIEW_VERTICAL, -30, {-26.7f, -23.763f}},
      {SCROLL_VIEW_VERTICAL, 830, {826.7f, 823.763f}},
      {SCROLL_VIEW_VERTICAL, 805, {804, 803}},
      {SCROLL_VIEW_VERTICAL, -0.5f, {0}},
      {SCROLL_VIEW_HORIZONTAL, 30, {26.7f}},
      {SCROLL_VIEW_HORIZONTAL, -810, {-808.9f, -807.9f}},  // range 800
  };
  for (const Case& c : cases) {
    UnpagedScrollView* v = list(c.type);
    v->SetToPos(c.from);
    for (size_t i = 0; i < c.want.size(); ++i) {
      frame();
      EXPECT_NEAR(v->GetCurScrollPos(), c.want[i], 1e-3) << c.type << " from " << c.from << " frame " << i + 1;
    }
    v->removeFromParent();
  }
  UnpagedScrollView* v = list();
  v->SetToPos(300);
  frame();
  Finger f(Vec2(50, -150));
  f.move(Vec2(50, -140));
  f.move(Vec2(50, -60));  // a step of 80 moves by 50
  EXPECT_FLOAT_EQ(v->GetCurScrollPos(), 360);
  f.end();
}

// A flick through the middle of a horizontal list is not damped; one leaving
// the far end is, like the vertical rule.
TEST_F(UnpagedMotionTest, HorizontalSoftEndsMirrorTheVerticalOnes) {
  UnpagedScrollView* v = list(SCROLL_VIEW_HORIZONTAL);
  v->SetToPos(-20);
  frame();
  {
    Finger f(Vec2(150, -50));
    f.move(Vec2(140, -50));
    f.move(Vec2(120, -50));
    f.end();
  }
  EXPECT_FLOAT_EQ(v->GetCurScrollPos(), -50);
  frame();
  EXPECT_FLOAT_EQ(v->GetCurScrollPos(), -50 - 18.6f);

  v = list(SCROLL_VIEW_HORIZONTAL);
  v->SetToPos(-790);
  frame();
  {
    Finger f(Vec2(150, -50));
    f.move(Vec2(140, -50));
    f.move(Vec2(135, -50));
    f.end();
  }
  EXPECT_FLOAT_EQ(v->GetCurScrollPos(), -805);
  frame();
  // 5 × 0.93 = 4.65 would reach -809.65, 9.65 past the end: 4.65 - 0.4825.
  EXPECT_NEAR(v->GetCurScrollPos(), -805 - 4.1675f, 1e-3);
}

TEST_F(UnpagedMotionTest, RubberBandDampsDragsPastTheEnds) {
  struct Case {
    bool moveBack;
    float from, drag, want;
  } cases[] = {
      {true, 10, 40, 30},      // factor 0.5
      {true, 0, 40, 40},       // inside: not damped
      {false, 10, 40, 50},
      {true, 90, 40, 90},      // at the distance: no further
      {true, -800, -20, -820}, // at the far end, still inside
      {true, -810, -40, -830}, // s = -850: factor 0.5
  };
  for (const Case& c : cases) {
    UnpagedScrollView* v = list(SCROLL_VIEW_HORIZONTAL);
    v->OpenMoveBack(c.moveBack, 100);
    v->SetToPos(c.from);
    frame();
    v->SetToPos(c.from);
    Finger f(Vec2(100, -50));
    f.move(Vec2(100 + (c.drag > 0 ? 5.f : -5.f), -50));  // the threshold, undamped from `from`
    v->setPosition(c.from, v->getPosition().y);
    f.move(Vec2(100 + (c.drag > 0 ? 5.f : -5.f) + c.drag, -50));
    EXPECT_NEAR(v->GetCurScrollPos(), c.want, 1e-3) << c.moveBack << " from " << c.from << " by " << c.drag;
    f.end(TouchPhase::Cancelled);
    v->removeFromParent();
  }
}

TEST_F(UnpagedMotionTest, TapsPlayTheClickUnlessTheRubberBandIsOn) {
  UnpagedScrollView* v = list();
  v->SetLuaModuleName("list");
  v->SetInertiaCoeff(0);  // ignored
  struct Case {
    bool moveBack;
    std::vector<std::string> sounds;
  } cases[] = {{false, {"playEffect SoundEffect/uplan1.wav"}}, {true, {}}};
  for (const Case& c : cases) {
    v->OpenMoveBack(c.moveBack, 100);
    AudioEngine::getInstance()->clearRequests();
    {
      Finger f(Vec2(50, -25));  // item 2's box spans y -50 .. 0
      f.end();
    }
    EXPECT_EQ(AudioEngine::getInstance()->requests(), c.sounds);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"onTouchBegin 2", "onTouchClickCall 2"}));
  }
  // A drag is no tap; a cancel reports the item as a move.
  {
    Finger f(Vec2(50, -25));
    f.move(Vec2(50, -15));
    f.end(TouchPhase::Cancelled);
  }
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"onTouchBegin 2", "onTouchMove 2", "onTouchMove 2"}));
  EXPECT_FALSE(v->IsTouch());
  { Finger out(Vec2(500, 0)); }
  EXPECT_EQ(takeCalls(), std::vector<std::string>{"onTouchClickOut"});
}

TEST_F(UnpagedMotionTest, MovingByScriptAndCentringItems) {
  UnpagedScrollView* v = list();
  struct Case {
    int item;
    float want;
  } cases[] = {{1, 0}, {3, 25}, {10, 375}, {20, 800}, {0, 800}, {21, 800}};
  for (const Case& c : cases) {
    v->CheckItemOutSideAndMove(c.item, false);
    EXPECT_FLOAT_EQ(v->GetCurScrollPos(), c.want) << "item " << c.item;
  }
  frame();  // the step that SetToPos leaves pending; it would stop a glide
  v->CheckItemOutSideAndMove(10, true);
  for (int i = 0; i < 200; ++i) frame();
  EXPECT_FLOAT_EQ(v->GetCurScrollPos(), 375);
  v->SetToPosByIndex(8);  // 8 × 50 > 200: (7 × 0) + 8 × 800 / 20
  EXPECT_FLOAT_EQ(v->GetCurScrollPos(), 320);
  v->SetToPosByIndex(2);  // fits: nothing
  EXPECT_FLOAT_EQ(v->GetCurScrollPos(), 320);
}

TEST_F(UnpagedMotionTest, ScrollBarFollowsTheRangeAndStaysPutWhenTheListFits) {
  UnpagedScrollView* v = list();
  LayerColor* bar = LayerColor::create(Color4B(255, 255, 255, 255), 10, 10);
  LayerColor* background = LayerColor::create(Color4B(0, 0, 0, 255), 10, 10);
  v->SetScrollBar(bar, 200, 0, background);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(bar->isTouchEnabled());
  struct Case {
    float pos, want;
  } cases[] = {{0, 200}, {400, 100}, {800, 0}, {830, 0}, {-30, 200}};
  for (const Case& c : cases) {
    v->SetToPos(c.pos);
    frame();  // the step after it moves the bar (past an end: springing back)
    EXPECT_FLOAT_EQ(bar->getPosition().y, c.want) << c.pos;
    for (int i = 0; i < 40; ++i) frame();
  }
  bar->setPosition(0, 50);
  v->ScrollBarDragging();
  EXPECT_FLOAT_EQ(v->GetCurScrollPos(), 600);

  v->SetClipTouchView(Rect(0, -2000, 100, 2000), Rect(0, -2000, 100, 2000));  // the list fits
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(bar->isTouchEnabled());
  EXPECT_FALSE(background->isVisible());
  v->SetToPos(0);
  frame();
  EXPECT_FLOAT_EQ(bar->getPosition().y, 200);
}

TEST_F(UnpagedMotionTest, ItemChecksReportVisibilityAndTouchability) {
  UnpagedScrollView* v = list();
  v->SetLuaModuleName("list");
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_TRUE(takeCalls().empty());  // item calls are off
  v->openCheckChildEnabled();
  std::vector<std::string> calls = takeCalls();
  ASSERT_EQ(calls.size(), 21u);
  // Rows 1 .. 4 are in the 200-point area (row 5's centre is at -225).
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(calls[static_cast<size_t>(i)],
              std::string(i < 4 ? "onCheckOpenBtnEnabled " : "onCheckCloseBtnEnabled ") + std::to_string(i));
  EXPECT_EQ(calls[20], "onCheckItemVisible 0");
  // Items count as reaching down from their position: row 5 at -200 touches the clip.
  const std::vector<Node*>& rows = v->getChildren()[0]->getChildren();
  EXPECT_TRUE(rows[4]->isVisible());
  EXPECT_FALSE(rows[5]->isVisible());
  frame();
  EXPECT_TRUE(takeCalls().empty());  // no move, no change
  v->SetToPos(120);
  frame();
  calls = takeCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "onCheckItemVisible 2");
}

// Whatever a script does to the items between frames, the next check shows
// exactly the items that reach into the clip (the rest hidden, or shown with
// the rubber band on a horizontal list), and leaves removed items alone.
TEST_F(UnpagedMotionTest, ItemsMovedByScriptsAreShownOrHiddenByTheNextCheck) {
  for (ScrollViewType type : {SCROLL_VIEW_VERTICAL, SCROLL_VIEW_HORIZONTAL}) {
    SCOPED_TRACE(type);
    const bool vertical = IsVerticalScroll(type);
    UnpagedScrollView* v = list(type);
    const Rect clip = vertical ? Rect(0, -200, 100, 200) : Rect(0, -100, 200, 100);
    Node* rows = v->getChildren()[0];
    const std::vector<Node*> items = rows->getChildren();
    bool rubberBand = false;
    auto expectShown = [&](const char* when) {
      SCOPED_TRACE(when);
      const Mat4 toWorld = rows->getNodeToWorldTransform();
      for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]->getParent() != rows) continue;
        const Vec2 w = toWorld.transformPoint(items[i]->getPosition());
        const Size s = items[i]->getContentSize();
        const bool inside = vertical ? w.y >= clip.getMinY() && w.y - s.height < clip.getMaxY()
                                     : w.x + s.width >= clip.getMinX() && w.x < clip.getMaxX();
        EXPECT_EQ(items[i]->isVisible(), inside || (!vertical && rubberBand)) << "item " << i;
      }
    };
    const float sign = vertical ? 1.f : -1.f;
    auto scrollTo = [&](float along) {
      v->SetToPos(sign * along);
      frame();
    };
    auto at = [&](float along) { return vertical ? Vec2(0, -along) : Vec2(along, 0); };
    scrollTo(0);
    expectShown("at the start");
    items[15]->setPosition(at(100));  // from far down into the clip
    items[2]->setPosition(at(700));   // from the clip to far down
    items[10]->setVisible(true);      // shown off screen
    scrollTo(10);
    expectShown("after moves");
    EXPECT_TRUE(items[15]->isVisible());
    EXPECT_FALSE(items[2]->isVisible());
    EXPECT_FALSE(items[10]->isVisible());
    // An item that grows reaches into the clip from before it.
    scrollTo(400);
    expectShown("scrolled on");
    items[3]->setContentSize(vertical ? Size(100, 360) : Size(360, 100));
    scrollTo(401);
    expectShown("after growing");
    EXPECT_TRUE(items[3]->isVisible());
    // A removed item keeps what it had.
    const bool shownWhenRemoved = items[8]->isVisible();
    items[8]->removeFromParent();
    for (float along = 0; along <= 800; along += 37) {
      scrollTo(along);
      expectShown("scrolling");
    }
    EXPECT_EQ(items[8]->isVisible(), shownWhenRemoved);
    if (!vertical) {
      rubberBand = true;
      v->OpenMoveBack(true, 40);
      expectShown("rubber band on");
      rubberBand = false;
      v->OpenMoveBack(false, 40);
      expectShown("rubber band off");
    }
    scene->removeChild(v);
  }
}

// The first item in the clip is found among the items as they stand, after
// a script moved the first ones away and back, and after scrolling.
TEST_F(UnpagedMotionTest, FirstVisibleItemFollowsItemsMovedByScripts) {
  UnpagedScrollView* v = list();
  v->SetLuaModuleName("list");
  v->openCheckChildEnabled();
  takeCalls();
  const std::vector<Node*> items = v->getChildren()[0]->getChildren();
  items[0]->setPosition(0, -700);
  items[1]->setPosition(0, -750);
  frame();
  EXPECT_EQ(takeCalls(), std::vector<std::string>{"onCheckItemVisible 2"});
  items[1]->setPosition(0, -50);
  frame();
  EXPECT_EQ(takeCalls(), std::vector<std::string>{"onCheckItemVisible 1"});
  v->SetToPos(600);  // rows 12 .. 16 and row 0, moved to 700, come into the clip
  frame();
  std::vector<std::string> calls = takeCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "onCheckItemVisible 0");
}

}  // namespace

namespace {

// The move thresholds scale with the device's frame height: 2 / 480 of it for
// the paged view's move reports, 2 / 563 for the unpaged view's drag start.
TEST_F(ScrollViewTest, MoveThresholdsFollowTheFrameHeight) {
  struct Case {
    float frameHeight, step;
    bool pagedReports, unpagedMoves;
  } cases[] = {
      {1126, 3.9f, false, false},  // paged 4.69, unpaged 4
      {1126, 4.1f, false, true},
      {1126, 4.8f, true, true},
      {480, 1.9f, false, true},   // paged 2, unpaged 1.71
      {480, 2.1f, true, true},
      {960, 3.9f, false, true},   // paged 4, unpaged 3.41
  };
  for (const Case& c : cases) {
    GLView* glView = GLView::createHeadless(64, c.frameHeight);
    ASSERT_NE(glView, nullptr) << "no headless EGL context";
    Director::getInstance()->setOpenGLView(glView);
    DuckScrollView* paged = sevenItems(0);
    paged->SetClipTouchView(Rect(-1000, -1000, 3000, 3000));
    paged->SetLuaModuleName("list");
    UnpagedScrollView* unpaged =
        UnpagedScrollView::CreateUnpagedScrollView(content(20, 100, 50), 1, 0, 0, 0, SCROLL_VIEW_VERTICAL, 0);
    unpaged->SetClipTouchView(Rect(-1000, -1000, 3000, 3000), Rect(-1000, -1000, 3000, 3000));
    for (Layer* view : {static_cast<Layer*>(paged), static_cast<Layer*>(unpaged)}) {
      view->setTouchEnabled(true);
      scene->addChild(view);
    }
    {
      Finger f(Vec2(10, 10));
      f.move(Vec2(10, 10 + c.step));
      f.end(TouchPhase::Cancelled);
    }
    EXPECT_EQ(takeCalls().size(), c.pagedReports ? 1u : 0u) << c.frameHeight << " by " << c.step;
    EXPECT_EQ(unpaged->GetCurScrollPos() != 0.f, c.unpagedMoves) << c.frameHeight << " by " << c.step;
    paged->removeFromParent();
    unpaged->removeFromParent();
    Director::getInstance()->setOpenGLView(nullptr);
  }
}

}  // namespace
