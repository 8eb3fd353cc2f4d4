// The story dialogue clip without drawing: the bars' rule, the band's
// rectangle, opening and closing to their exact ends with one module call
// each, and the edit box, label and subtree rows of the UI module.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <tolua++.h>

#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLView.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Action.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Director.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TouchDispatcher.h"
#include "engine/script/LuaBindings.h"
#include "src/script/LuaFun.h"
#include "src/ui/Script_UIBind.h"
#include "src/ui/StoryTalkClip.h"

using namespace engine;

namespace {

// Gives each test a running scene and a Lua state of its own, in which the module "talk" records
// the calls the clip makes. GL is set up only by tests that ask for it through withGL().
class StoryTalkClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    L = luaL_newstate();
    luaL_openlibs(L);
    // Script_UIBind::Create() takes no state as an argument, so the shared pointer has to be set
    // before it is called.
    CLuaFun::s_luaState = L;
    // Any name looked up in talk yields a function that records that name and its argument count,
    // so "onFadeInEnd/0" means a call without arguments. The functions find calls by its global
    // name each time they run, which lets takeCalls() put a new table in its place.
    luaL_dostring(L, R"(
      calls = {}
      talk = setmetatable({}, {__index = function(_, name)
        return function(...) calls[#calls + 1] = name .. "/" .. select("#", ...) end
      end})
    )");
    Script_UIBind::Create();
  }
  void TearDown() override {
    // Scene objects go first, while the Lua state is still open. The shared pointer is cleared
    // before lua_close(), so that it never points at a closed state.
    Director::destroyInstance();
    AutoreleasePool::getInstance()->clear();
    TouchDispatcher::destroyInstance();
    CLuaFun::s_luaState = nullptr;
    lua_close(L);
    // Only tests that called withGL() with success have a view. The caches are destroyed while it
    // still exists, and release() then pairs with the retain() made there.
    if (view) {
      TextureCache::destroyInstance();
      GLProgramCache::destroyInstance();
      view->release();
      AutoreleasePool::getInstance()->clear();
    }
  }

  // Labels draw their text into a texture: they need a GL context.
  bool withGL() {
    view = GLView::createHeadless(64, 64);
    if (!view) return false;
    // Keeps the view through the first clearing of the pool in TearDown, which comes before the GL
    // caches are destroyed.
    view->retain();
    Director::getInstance()->setOpenGLView(view);
    return true;
  }

  // Joins the recorded calls with spaces, in order, and empties the record, so each check sees
  // only what happened since the last one. No calls give an empty string.
  std::string takeCalls() {
    lua_getglobal(L, "calls");
    std::string out;
    for (int i = 1;; ++i) {
      lua_rawgeti(L, -1, i);
      if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        break;
      }
      // The text is copied before the pop, because Lua guarantees the pointer only while the value
      // is on the stack.
      out += (out.empty() ? "" : " ") + std::string(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    luaL_dostring(L, "calls = {}");
    return out;
  }

  // The layer serves as a template for size, position and anchor and is not itself added to the
  // scene; only the clip is.
  StoryTalkClip* clipOf(float width, float height, Vec2 position) {
    Layer* layer = Layer::create();
    layer->setContentSize(Size(width, height));
    layer->setPosition(position);
    StoryTalkClip* clip = StoryTalkClip::create(layer);
    scene->addChild(clip);
    return clip;
  }

  // Frames until the clip stops moving (at most 200).
  int settle(StoryTalkClip* clip, float dt = 0.05f) {
    int frames = 0;
    // The cap makes a clip that never arrives fail its test instead of hanging it. A clip already
    // at rest returns 0 without running a frame.
    while ((clip->IsOpening() || clip->IsClosing()) && frames < 200) {
      Director::getInstance()->mainLoop(dt);
      ++frames;
    }
    return frames;
  }

  // Calls a UI function with light userdata for objects; the results as text.
  std::string call(const char* code) {
    // Only an error comes back as text; success gives an empty string. Values a chunk returned
    // would stay on the Lua stack, so the chunks check their results with assert() instead.
    if (luaL_dostring(L, code) != 0) {
      std::string error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return "error: " + error;
    }
    return "";
  }
  void setGlobal(const char* name, Ref* object) {
    // Light userdata is a bare address: Lua neither owns the object nor keeps it alive, so it must
    // outlive the calls that use it.
    lua_pushlightuserdata(L, object);
    lua_setglobal(L, name);
  }

  Scene* scene = nullptr;
  lua_State* L = nullptr;
  GLView* view = nullptr;
};

TEST_F(StoryTalkClipTest, BarsFollowTheWidthAndStopAtTheirEnds) {
  StoryTalkClip* clip = clipOf(300, 80, Vec2(160, 100));
  Sprite* a = Sprite::create();
  Sprite* b = Sprite::create();
  a->setPosition(0, 40);
  clip->SetBarLayer(a, b);
  // Each bar's distance from the centre at 160 grows evenly from 12 at width 0 to 151 at width
  // 284. Width 142 is halfway, 81.5, which gives 78.5 and 241.5. Widths outside that range are
  // held at its ends: -28.4 would otherwise bring the bars closer than 12.
  struct Case {
    float width;
    bool opening;
    float ax, bx;
  } cases[] = {
      {0, true, 148, 172},        {142, true, 78.5f, 241.5f}, {284, true, 9, 311},
      {300, true, 9, 311},        {142, false, 78.5f, 241.5f}, {-10, false, 148, 172},
      // Both ends hold the bars whichever way the band moves: a wide band
      // that starts to close leaves them at the open ends.
      {-28.4f, true, 148, 172}, {312.4f, false, 9, 311}, {600, false, 9, 311},
  };
  for (const Case& c : cases) {
    clip->UpdateBarLayer(c.width, c.opening);
    EXPECT_NEAR(a->getPosition().x, c.ax, 1e-3) << c.width << (c.opening ? " opening" : " closing");
    EXPECT_NEAR(b->getPosition().x, c.bx, 1e-3) << c.width << (c.opening ? " opening" : " closing");
  }
  EXPECT_EQ(a->getPosition().y, 40) << "only x moves";
  clip->SetBarLayer(nullptr, b);
  clip->UpdateBarLayer(0, true);  // a missing bar is skipped
  // The last row left b at 311, so 172 shows that it still moves when the other bar is missing.
  EXPECT_NEAR(b->getPosition().x, 172, 1e-3);
}

TEST_F(StoryTalkClipTest, OpensAndClosesToTheExactWidthWithOneCallEach) {
  // The half in 299.5 tells the exact width, which the clip keeps, from the whole number used for
  // the drawn rectangle.
  StoryTalkClip* clip = clipOf(299.5f, 80, Vec2(333.5f, 100));
  clip->SetLuaModuleName("talk");
  EXPECT_EQ(clip->GetFullWidth(), 299.5f);
  EXPECT_EQ(clip->GetCurWidth(), 0.f);
  clip->PlayFadeIn();
  // Asking again while it is already opening must not lead to a second onFadeInEnd.
  clip->PlayFadeIn();
  // A steady quarter of the width per frame would finish in four frames, so more than five means
  // that the steps do not stay that large.
  EXPECT_GT(settle(clip), 5);
  EXPECT_EQ(clip->GetCurWidth(), 299.5f);
  EXPECT_EQ(takeCalls(), "onFadeInEnd/0");
  EXPECT_EQ(clip->GetBandRect().size.width, 299.f) << "cut to a whole number when drawn";
  Director::getInstance()->mainLoop(0.05f);
  EXPECT_EQ(takeCalls(), "") << "nothing more once open";

  clip->PlayFadeOut();
  Director::getInstance()->mainLoop(0.05f);
  const float turned = clip->GetCurWidth();
  clip->PlayFadeIn();  // reverses from where it is
  Director::getInstance()->mainLoop(0.05f);
  EXPECT_GT(clip->GetCurWidth(), turned);
  settle(clip);
  // The closing that was turned round never reached its end, so it reports nothing; only the
  // finished opening does.
  EXPECT_EQ(takeCalls(), "onFadeInEnd/0");
  clip->PlayFadeOut();
  settle(clip);
  EXPECT_EQ(clip->GetCurWidth(), 0.f);
  EXPECT_EQ(takeCalls(), "onFadeOutEnd/0");

  clip->SetLuaModuleName("");
  clip->PlayFadeIn();
  settle(clip);
  EXPECT_EQ(clip->GetCurWidth(), 299.5f) << "no module: it still opens";
  EXPECT_EQ(takeCalls(), "");
}

TEST_F(StoryTalkClipTest, BandIsCentredOnTheClipForAnyAnchor) {
  // The expected band is written for a width of 100. With anchor (0.5, 0.5) the clip's left edge
  // is 200 - 150 = 50 and its middle 200, so the band starts at 150. In the last row the corner
  // (220.5, 57.25) is cut to (220, 57) before the band is centred.
  struct Case {
    Vec2 anchor;
    Vec2 parent;
    Rect band;  // 100 wide, of a 300 x 80 clip at (200, 50)
  } cases[] = {
      {{0.5f, 0.5f}, {0, 0}, Rect(50 + 150 - 50, 10, 100, 80)},
      {{0, 0}, {0, 0}, Rect(200 + 150 - 50, 50, 100, 80)},
      {{1, 1}, {0, 0}, Rect(-100 + 150 - 50, -30, 100, 80)},
      {{0, 0}, {20.5f, 7.25f}, Rect(220 + 150 - 50, 57, 100, 80)},
  };
  for (const Case& c : cases) {
    Node* parent = Node::create();
    parent->setPosition(c.parent);
    scene->addChild(parent);
    Layer* layer = Layer::create();
    layer->setContentSize(Size(300, 80));
    layer->setAnchorPoint(c.anchor);
    layer->setPosition(200, 50);
    StoryTalkClip* clip = StoryTalkClip::create(layer);
    parent->addChild(clip);
    EXPECT_EQ(clip->getAnchorPoint(), c.anchor);
    EXPECT_EQ(clip->getPosition(), Vec2(200, 50));
    EXPECT_EQ(clip->GetBandRect().size.width, 0.f) << "closed at first";
    // No bars have been set on this clip, so the call must cope with both missing.
    clip->UpdateBarLayer(0, true);
    // One frame of opening: a quarter of 300 at dt 0.05.
    clip->PlayFadeIn();
    // Stepped directly rather than through the main loop, so exactly one step of 0.05 is applied.
    clip->UpdateTalkBar(0.05f);
    EXPECT_EQ(clip->GetCurWidth(), 75.f);
    const Rect band = clip->GetBandRect();
    // The band is 75 wide, not 100, so it starts (100 - 75) / 2 = 12.5 further right, at 162.5 in
    // the first row. That fraction is kept, unlike the one in the clip's corner.
    EXPECT_EQ(band.origin.x, c.band.origin.x + 12.5f) << "anchor " << c.anchor.x << "," << c.anchor.y;
    EXPECT_EQ(band.origin.y, c.band.origin.y);
    EXPECT_EQ(band.size.width, 75.f);
    EXPECT_EQ(band.size.height, c.band.size.height);
  }
}

TEST_F(StoryTalkClipTest, BarsAndClipOutliveWhatTheScriptLetsGo) {
  StoryTalkClip* clip = clipOf(300, 80, Vec2(160, 100));
  clip->SetBarLayer(Sprite::create(), Sprite::create());
  AutoreleasePool::getInstance()->clear();  // the bars' only other owner
  // Opening moves the bars on the way, which would touch freed sprites if the clip did not hold
  // them itself.
  clip->PlayFadeIn();
  settle(clip);
  clip->SetLuaModuleName("dropper");
  luaL_dostring(L, "dropper = {onFadeOutEnd = function() end}");
  clip->PlayFadeOut();
  Director::getInstance()->mainLoop(0.05f);
  clip->removeFromParent();  // released while closing: its update stops with it
  AutoreleasePool::getInstance()->clear();
  // This frame would run the update of a destroyed clip if it were still scheduled.
  Director::getInstance()->mainLoop(0.05f);
  EXPECT_EQ(StoryTalkClip::create(nullptr), nullptr);
}

TEST_F(StoryTalkClipTest, EditBoxAndLabelRows) {
  ASSERT_TRUE(withGL()) << "no headless EGL context";
  EditBox* box = EditBox::create(Size(100, 30));
  LabelTTF* label = LabelTTF::create("outlined", "", 20);
  ASSERT_NE(label, nullptr);
  // Neither object is retained or added to a scene, so the pool must not be cleared before the
  // last call that uses them.
  setGlobal("box", box);
  setGlobal("label", label);
  ASSERT_EQ(call("setTextfiledHidden(box, true) SetCanTouchDown(box, false) freshText(box, 'typed')"), "");
  EXPECT_TRUE(box->isTextFieldHidden());
  EXPECT_FALSE(box->canTouchDown());
  EXPECT_EQ(box->getText(), "typed");
  // Both switches are flipped back, so a function that ignores its argument cannot pass on one
  // value alone.
  ASSERT_EQ(call("setTextfiledHidden(box, false) SetCanTouchDown(box, true)"), "");
  EXPECT_FALSE(box->isTextFieldHidden());
  EXPECT_TRUE(box->canTouchDown());

  ASSERT_EQ(call("SetTTFStroke(label, nil, 3)"), "");
  EXPECT_FALSE(label->isStrokeEnabled()) << "no colour: nothing";
  // Measured before the outline is on, as the base for the width comparison at the end.
  const Size plain = label->getContentSize();
  // The colour as scripts make it, through the engine's own Color3B class.
  tolua_open(L);
  engine::registerEngineBindings(L);
  // A wrong return value makes assert() raise a Lua error, which call() hands back as text and the
  // comparison then shows.
  ASSERT_EQ(call("assert(SetTTFStroke(label, Color3B:new(200, 10, 20), 3) == 3)"), "");
  EXPECT_TRUE(label->isStrokeEnabled());
  EXPECT_EQ(label->getStrokeColor(), Color3B(200, 10, 20));
  EXPECT_EQ(label->getStrokeSize(), 3.f);
  EXPECT_GT(label->getContentSize().width, plain.width) << "the texture is redrawn with the outline at once";
}

TEST_F(StoryTalkClipTest, SubtreePausesAndResumes) {
  // A subtree three deep with an action and an update at every level.
  Node* root = Node::create();
  Node* child = Node::create();
  Node* grandchild = Node::create();
  root->addChild(child);
  child->addChild(grandchild);
  scene->addChild(root);
  std::vector<Node*> nodes = {root, child, grandchild};
  // Each node gets both an action and a scheduled update, since the pause has to reach both kinds
  // of work at each depth.
  for (Node* n : nodes) {
    n->runAction(MoveBy::create(10, Vec2(100, 0)));
    n->scheduleUpdate();
  }
  Node* sibling = Node::create();
  scene->addChild(sibling);
  // Runs the same move outside the subtree, which proves that the frames below do advance time and
  // that the pause stays local.
  sibling->runAction(MoveBy::create(10, Vec2(100, 0)));
  setGlobal("root", root);
  ASSERT_EQ(call("assert(SetSchedulerAndActionsState(root, true) == true)"), "");
  // Unpaused, the move covers 10 units a second, so five frames of 0.1 would clearly shift x away
  // from 0.
  for (int i = 0; i < 5; ++i) Director::getInstance()->mainLoop(0.1f);
  for (Node* n : nodes) {
    EXPECT_TRUE(Director::getInstance()->getScheduler()->isTargetPaused(n));
    EXPECT_EQ(n->getPosition().x, 0.f);
  }
  EXPECT_GT(sibling->getPosition().x, 0.f) << "outside the subtree nothing waits";
  ASSERT_EQ(call("SetSchedulerAndActionsState(root, false)"), "");
  // Two frames rather than one, because an action's first step may only start its clock and leave
  // x at 0.
  for (int i = 0; i < 2; ++i) Director::getInstance()->mainLoop(0.1f);
  for (Node* n : nodes) {
    EXPECT_FALSE(Director::getInstance()->getScheduler()->isTargetPaused(n));
    EXPECT_GT(n->getPosition().x, 0.f);
  }
}

}  // namespace
