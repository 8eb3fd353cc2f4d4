// Scene services without drawing: touch dispatch, actions, widgets' touch
// behaviour and the named caches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/render/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Action.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/BMFontConfiguration.h"
#include "engine/scene/ControlButton.h"
#include "engine/scene/Director.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/KeyboardDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TouchDispatcher.h"

using namespace engine;

namespace {

// Writes what it receives into a shared log, as "name:event".
struct Recorder : TouchDelegate {
  // Keeps only a pointer to the log, so the vector must outlive the recorder. Several recorders
  // given the same log show the order in which they were called.
  Recorder(std::vector<std::string>* log, std::string name, bool claims)
      : log(log), name(std::move(name)), claims(claims) {}
  // The entry is written before the answer is given, so a began that is not claimed still shows in
  // the log. For a targeted delegate the answer decides whether moves and the end of that touch
  // follow.
  bool ccTouchBegan(Touch*) override {
    log->push_back(name + ":began");
    return claims;
  }
  void ccTouchMoved(Touch*) override { log->push_back(name + ":moved"); }
  void ccTouchEnded(Touch*) override { log->push_back(name + ":ended"); }
  void ccTouchCancelled(Touch*) override { log->push_back(name + ":cancelled"); }
  // The standard callbacks take the touches of one event together. The size goes into the entry,
  // so one touch reads "s:all-began1" and stays distinct from the targeted "s:began".
  void ccTouchesBegan(const std::vector<Touch*>& t) override { log->push_back(name + ":all-began" + std::to_string(t.size())); }
  void ccTouchesEnded(const std::vector<Touch*>& t) override { log->push_back(name + ":all-ended" + std::to_string(t.size())); }
  std::vector<std::string>* log;
  std::string name;
  bool claims;
};

// Gives each test a running scene of its own. Director, pool, dispatcher and the registered
// listeners are process-wide, so whatever one test leaves in them would reach the next unless
// TearDown removes it.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = Scene::create();
    // The scene has to be running before a test adds nodes: layers and buttons receive touches
    // only while they are part of the running scene.
    Director::getInstance()->runWithScene(scene);
  }
  void TearDown() override {
    // The order matters. The director lets go of the scene first, then the pool drops what was
    // only autoreleased, and the dispatcher goes last, so that nodes leaving the scene can still
    // take themselves out of it.
    Director::destroyInstance();
    AutoreleasePool::getInstance()->clear();
    TouchDispatcher::destroyInstance();
    // These listeners are registered per class, not per node, so they outlast the scene. Some of
    // them point at vectors on a test's stack and must not be called after that test.
    ControlButton::unregisterListener();
    MenuItem::unregisterListener();
    Layer::unregisterListener();
  }
  // Calls with the default id belong to the same touch, so a Began, Moved, Ended series needs no
  // id. Pass another id for a separate finger.
  void touch(TouchPhase phase, float x, float y, int id = 1) {
    // Frame pixels, origin top left; with no view they are the points turned upright.
    TouchDispatcher::getInstance()->handleDeviceTouch(phase, id, x, y);
  }
  void tap(float x, float y) {
    touch(TouchPhase::Began, x, y);
    touch(TouchPhase::Ended, x, y);
  }
  // Not retained here: the director holds it while it is the running scene. It is valid until
  // TearDown destroys the director.
  Scene* scene = nullptr;
};

// Runs one began, moved, ended series against two targeted delegates for each row. Three things
// decide the log: priority sets who is asked first, the claim decides who gets the rest of the
// touch, and a swallowing claim keeps it from those behind.
TEST_F(SceneTest, TargetedHandlersByPriorityClaimAndSwallow) {
  struct Case {
    const char* name;
    // Smaller values are served first, so with 5 and -5 it is b that sees the touch and swallows
    // it before a is asked.
    int priorityA, priorityB;
    // There is no swallow flag for b, because b is always registered as swallowing. That only
    // shows in the row where b comes first.
    bool claimsA, swallowsA, claimsB;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"swallowing claim stops the later handler", 0, 1, true, true, true,
       {"a:began", "a:moved", "a:ended"}},
      {"lower priority value goes first", 5, -5, true, true, true, {"b:began", "b:moved", "b:ended"}},
      {"non-swallowing claim lets the touch on", 0, 1, true, false, true,
       {"a:began", "b:began", "a:moved", "b:moved", "a:ended", "b:ended"}},
      {"no claim, no moves or end", 0, 1, false, true, true,
       {"a:began", "b:began", "b:moved", "b:ended"}},
      {"equal priorities keep registration order", 0, 0, true, false, false, {"a:began", "b:began", "a:moved", "a:ended"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    // Both recorders live for one pass of the loop while the dispatcher lives on, which is why
    // each pass ends by removing all delegates.
    Recorder a(&log, "a", c.claimsA), b(&log, "b", c.claimsB);
    TouchDispatcher* d = TouchDispatcher::getInstance();
    d->addTargetedDelegate(&a, c.priorityA, c.swallowsA);
    d->addTargetedDelegate(&b, c.priorityB, true);
    touch(TouchPhase::Began, 1, 1);
    touch(TouchPhase::Moved, 2, 2);
    touch(TouchPhase::Ended, 2, 2);
    EXPECT_EQ(log, c.want);
    d->removeAllDelegates();
  }
}

// A targeted delegate that swallows hides the touch from standard ones. The flag is read anew for
// each event, so turning it off between began and ended lets the standard delegate hear an end
// whose beginning it never saw.
TEST_F(SceneTest, SwallowingChangedMidTouchAndStandardHandlersGetTheRest) {
  std::vector<std::string> log;
  Recorder a(&log, "a", true), s(&log, "s", false);
  TouchDispatcher* d = TouchDispatcher::getInstance();
  d->addTargetedDelegate(&a, 0, true);
  d->addStandardDelegate(&s, 0);
  // The lookup covers targeted delegates only. Null here does not mean that s is unregistered.
  EXPECT_EQ(d->findHandler(&s), nullptr);
  TargetedTouchHandler* handler = d->findHandler(&a);
  ASSERT_NE(handler, nullptr);
  EXPECT_TRUE(handler->isSwallowsTouches());

  touch(TouchPhase::Began, 1, 1);
  // The handler is the dispatcher's own entry, not a copy, so the change counts from the next
  // event of the touch already in progress.
  handler->setSwallowsTouches(false);
  touch(TouchPhase::Ended, 1, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "a:ended", "s:all-ended1"}));

  // A delegate that goes away is not called again; a second registration is refused.
  log.clear();
  // s is already registered as a standard delegate, so this call changes nothing: the tap below
  // still arrives through the all-touches callbacks and not as "s:began".
  d->addTargetedDelegate(&s, 0, true);
  // With a gone nobody swallows the tap, so s now gets the began as well as the end.
  d->removeDelegate(&a);
  tap(1, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"s:all-began1", "s:all-ended1"}));
}

// A removal and an addition made inside a callback behave differently. The removed delegate is
// skipped at once, even in the event being delivered, while the added one is first asked at the
// next event.
TEST_F(SceneTest, HandlersChangedDuringDispatchWaitForTheNextEvent) {
  std::vector<std::string> log;
  struct Remover : Recorder {
    using Recorder::Recorder;
    // Changes the delegate list while the dispatcher is walking it. The late delegate gets
    // priority -10, ahead of everyone, so an addition that took effect too early would be noticed.
    bool ccTouchBegan(Touch* t) override {
      TouchDispatcher::getInstance()->removeDelegate(victim);
      TouchDispatcher::getInstance()->addTargetedDelegate(late, -10, true);
      return Recorder::ccTouchBegan(t);
    }
    // Both pointers are used without a check, so they must be set before the first touch is
    // dispatched.
    TouchDelegate* victim = nullptr;
    TouchDelegate* late = nullptr;
  };
  // It does not claim, so the touch would go on to the victim next. The victim's absence from the
  // log is therefore due to the removal alone.
  Remover first(&log, "first", false);
  Recorder victim(&log, "victim", true), late(&log, "late", true);
  first.victim = &victim;
  first.late = &late;
  TouchDispatcher::getInstance()->addTargetedDelegate(&first, 0, false);
  TouchDispatcher::getInstance()->addTargetedDelegate(&victim, 1, true);
  touch(TouchPhase::Began, 1, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"first:began"}));
  TouchDispatcher::getInstance()->removeDelegate(&first);
  log.clear();
  // Touch 1 was never ended, so a new id is used to begin a separate touch. Now the late delegate
  // comes first, claims and swallows.
  touch(TouchPhase::Began, 1, 1, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"late:began"}));
}

TEST_F(SceneTest, DeviceTouchesBecomePointsThroughTheDesignResolution) {
  GLView* view = GLView::createHeadless(64, 32);
  ASSERT_NE(view, nullptr);
  Director::getInstance()->setOpenGLView(view);
  // A frame of 64x32 pixels shows 32x16 points, so both axes are divided by 2. The y axis is
  // turned over as well, since points count from the bottom.
  view->setDesignResolutionSize(32, 16, ResolutionPolicy::EXACT_FIT);
  struct Probe : TouchDelegate {
    // Must claim the touch, or the move that sets delta would never arrive.
    bool ccTouchBegan(Touch* t) override {
      began = t->getLocation();
      return true;
    }
    void ccTouchMoved(Touch* t) override { delta = t->getDelta(); }
    Vec2 began, delta;
  } probe;
  TouchDispatcher::getInstance()->addTargetedDelegate(&probe, 0, true);
  touch(TouchPhase::Began, 10, 4);
  touch(TouchPhase::Moved, 14, 8);
  // Pixel (10, 4) becomes x = 10 / 2 = 5 and y = 16 - 4 / 2 = 14.
  EXPECT_EQ(probe.began, Vec2(5, 14));
  // Pixel (14, 8) is point (7, 12), and (7, 12) - (5, 14) = (2, -2). Moving down the frame lowers
  // y in points.
  EXPECT_EQ(probe.delta, Vec2(2, -2));
  // An end for an unknown id is dropped.
  touch(TouchPhase::Ended, 1, 1, 99);
  touch(TouchPhase::Ended, 14, 8);
}

// Collects the tag of each selected button in order, so a test sees both who was selected and how
// often.
struct CountingButtonListener : ControlButtonListener {
  explicit CountingButtonListener(std::vector<int>* tags) : tags(tags) {}
  void OnMenuSelect(ControlButton* b) override { tags->push_back(b->getTag()); }
  std::vector<int>* tags;
};

// Follows three presses: released inside, released outside, and begun outside. The class listener
// hears only the first, while the button's own handler also reports the press and the release
// outside.
TEST_F(SceneTest, ControlButtonTellsTheListenerOnlyWhenReleasedInside) {
  std::vector<int> selected;
  ControlButton::registerListener(new CountingButtonListener(&selected));
  ControlButton* button = ControlButton::create();
  button->setContentSize(Size(20, 10));
  button->setPosition(50, 50);  // anchor in the middle: (40, 45)-(60, 55)
  // The last argument is the tag, which is what the listener writes down.
  scene->addChild(button, 0, 3);
  std::vector<unsigned> events;
  // The events are bits, so one handler can be registered for several at once. Each call passes
  // the single event that occurred, not the whole mask.
  button->addHandler(kControlEventTouchUpInside | kControlEventTouchUpOutside | kControlEventTouchDown,
                     [&](ControlButton*, ControlEvent e) { events.push_back(e); });
  // Goes straight to dispatch with a position in points, so none of the pixel conversion in
  // touch() applies. The new Touch starts with one reference, which is given back after the call.
  auto send = [](TouchPhase phase, Vec2 p) {
    Touch* t = new Touch(7, p);
    TouchDispatcher::getInstance()->dispatch(phase, {t});
    t->release();
  };
  // The same Touch object serves two presses, with moveTo changing its position between events.
  // The test owns its reference until the release further down.
  Touch* t = new Touch(1, Vec2(45, 50));
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Began, {t});
  EXPECT_TRUE(button->isHighlighted());
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Ended, {t});
  EXPECT_EQ(selected, (std::vector<int>{3}));

  // Pressed inside, released outside: no listener call.
  t->moveTo(Vec2(45, 50));
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Began, {t});
  // Only the position changes; no Moved is dispatched. The button has to judge the release by
  // where the touch is when it ends.
  t->moveTo(Vec2(100, 100));
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Ended, {t});
  EXPECT_EQ(selected, (std::vector<int>{3}));
  // Begun outside: not claimed at all.
  send(TouchPhase::Began, Vec2(10, 10));
  // The end lies inside the button, but its began at (10, 10) was not claimed, so the button is
  // not told of it.
  send(TouchPhase::Ended, Vec2(45, 50));
  EXPECT_EQ(selected, (std::vector<int>{3}));
  // Two claimed presses give two pairs of events. The press begun outside adds none.
  EXPECT_EQ(events, (std::vector<unsigned>{kControlEventTouchDown, kControlEventTouchUpInside, kControlEventTouchDown,
                                           kControlEventTouchUpOutside}));
  t->release();

  // Out of the running scene it hears nothing.
  button->removeFromParent();
  send(TouchPhase::Began, Vec2(45, 50));
  send(TouchPhase::Ended, Vec2(45, 50));
  EXPECT_EQ(selected.size(), 1u);
}

struct CountingItemListener : MenuItemListener {
  explicit CountingItemListener(std::vector<int>* tags) : tags(tags) {}
  void OnMenuSelect(MenuItem* item) override { tags->push_back(item->getTag()); }
  std::vector<int>* tags;
};

// The menu's class listener is called on the press already, unlike that of ControlButton, which
// waits for the release. The item's own callback runs on the release.
TEST_F(SceneTest, MenuSelectsOnPressAndActivatesOnRelease) {
  std::vector<int> selected;
  MenuItem::registerListener(new CountingItemListener(&selected));
  Menu* menu = Menu::create();
  scene->addChild(menu);
  int activations = 0;
  MenuItem* item = MenuItem::create([&](MenuItem*) { ++activations; });
  item->setContentSize(Size(10, 10));
  item->setPosition(20, 20);
  menu->addChild(item, 0, 0);
  Touch* t = new Touch(1, Vec2(21, 21));
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Began, {t});
  // Checked before any end is dispatched. The 0 is the tag given in addChild.
  EXPECT_EQ(selected, (std::vector<int>{0}));
  EXPECT_TRUE(item->isSelected());
  EXPECT_EQ(activations, 0);
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Ended, {t});
  EXPECT_FALSE(item->isSelected());
  EXPECT_EQ(activations, 1);
  t->release();
}

// A layer is registered with the dispatcher exactly when touch is enabled and it is in the running
// scene. The test changes each condition in turn.
TEST_F(SceneTest, LayerTouchesOnlyWhileEnabledAndRunningAndTheListenerHearsEnds) {
  struct Listener : LayerListener {
    void OnLayerSelect(Layer*) override { ++count; }
    int count = 0;
  };
  // The pointer is kept beside the registration so the test can read the count. The listener is
  // registered for the class, and TearDown unregisters it.
  auto* listener = new Listener();
  Layer::registerListener(listener);
  Layer* layer = Layer::create();
  scene->addChild(layer);
  TouchDispatcher* d = TouchDispatcher::getInstance();
  EXPECT_FALSE(d->isRegistered(layer));
  layer->setTouchEnabled(true);
  EXPECT_TRUE(d->isRegistered(layer));
  EXPECT_EQ(d->findHandler(layer), nullptr);  // standard by default
  tap(1, 1);
  // A tap is a began and an end, yet the count is one.
  EXPECT_EQ(listener->count, 1);
  // Changing the mode of an enabled layer registers it anew at once: it turns from a standard into
  // a targeted, swallowing delegate.
  layer->setTouchMode(TouchMode::OneByOne);
  ASSERT_NE(d->findHandler(layer), nullptr);
  EXPECT_TRUE(d->findHandler(layer)->isSwallowsTouches());
  // Removal gives up the parent's reference. This one keeps the layer valid until the scene holds
  // it again.
  layer->retain();
  layer->removeFromParent();
  EXPECT_FALSE(d->isRegistered(layer));
  scene->addChild(layer);
  // The enabled setting survives leaving the scene, so adding the layer again is enough to
  // register it.
  EXPECT_TRUE(d->isRegistered(layer));
  layer->release();
}

TEST_F(SceneTest, EditBoxKeepsTextAndReportsItsSwitches) {
  EditBox* box = EditBox::create(Size(40, 10));
  box->setPosition(50, 50);
  scene->addChild(box);
  box->freshText("hello");
  EXPECT_EQ(box->getText(), "hello");
  // The limit applies to the text set afterwards: of the six letters in "abcdef" the first three
  // stay.
  box->setMaxLength(3);
  box->setText("abcdef");
  EXPECT_EQ(box->getText(), "abc");
  box->setTextFieldHidden(true);
  EXPECT_TRUE(box->isTextFieldHidden());
  // The box is centred on (50, 50), so this touch lands inside. The text field is still hidden
  // here, which does not keep editing from starting.
  Touch* t = new Touch(1, Vec2(50, 50));
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Began, {t});
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Ended, {t});
  EXPECT_EQ(box->getEditingStarts(), 1);
  box->setCanTouchDown(false);
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Began, {t});
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Ended, {t});
  // The count stays at 1: with touching down switched off, a second tap starts no editing.
  EXPECT_EQ(box->getEditingStarts(), 1);
  t->release();
}

// Content 300 high in a view 100 high leaves vertical offsets from 100 - 300 = -200, where the top
// of the content shows, up to 0, where the bottom shows.
TEST_F(SceneTest, ScrollViewDragsItsContainerWithinLimits) {
  Node* content = Node::create();
  content->setContentSize(Size(100, 300));
  ScrollView* view = ScrollView::create(Size(100, 100), content);
  scene->addChild(view);
  view->setTouchEnabled(true);
  EXPECT_EQ(view->getContainer(), content);
  EXPECT_EQ(view->getViewSize(), Size(100, 100));
  view->setContentOffset(Vec2(0, 100 - 300));
  EXPECT_EQ(view->getContentOffset(), Vec2(0, -200));
  view->setDirection(ScrollViewDirection::Vertical);
  Touch* t = new Touch(1, Vec2(50, 50));
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Began, {t});
  // The finger moves by (10, 30). A vertical view ignores the 10, and -200 + 30 gives -170.
  t->moveTo(Vec2(60, 80));
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Moved, {t});
  EXPECT_EQ(view->getContentOffset(), Vec2(0, -170));
  // A further 420 points would lead to 250, so the offset is held at the upper limit 0.
  t->moveTo(Vec2(60, 500));
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Moved, {t});
  EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
  TouchDispatcher::getInstance()->dispatch(TouchPhase::Ended, {t});
  t->release();
  // Animated: there after the action's time.
  view->setContentOffset(Vec2(0, -50), true);
  // Twelve frames make 0.4 seconds. The first step only starts an action's clock, so the animation
  // has to finish in the remaining 11 / 30, about 0.37 seconds.
  for (int i = 0; i < 12; ++i) Director::getInstance()->mainLoop(1.f / 30);
  EXPECT_EQ(view->getContentOffset(), Vec2(0, -50));
}

TEST_F(SceneTest, ActionsStepWithTheFramesWhileTheNodeRuns) {
  Node* node = Node::create();
  node->retain();  // checked after it leaves the scene
  scene->addChild(node);
  node->runAction(MoveTo::create(1.f, Vec2(100, 0)));
  Director* d = Director::getInstance();
  d->mainLoop(0.25f);  // the first step starts the clock
  EXPECT_EQ(node->getPosition(), Vec2(0, 0));
  d->mainLoop(0.25f);
  // One quarter of the one second has passed, so the node is a quarter of the way to x = 100.
  EXPECT_NEAR(node->getPosition().x, 25.f, 1e-4);
  node->pause();
  // Time that passes while the node is paused is not made up later.
  d->mainLoop(0.25f);
  EXPECT_NEAR(node->getPosition().x, 25.f, 1e-4);
  node->resume();
  // This brings the action's time to 0.25 + 4 * 0.25 = 1.25 seconds. The step past the end stops
  // exactly at the target, and the finished action is removed.
  for (int i = 0; i < 4; ++i) d->mainLoop(0.25f);
  EXPECT_EQ(node->getPosition(), Vec2(100, 0));
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

  // A sequence ends its first part exactly, then calls back once.
  int calls = 0;
  node->runAction(Sequence::create(ScaleTo::create(0.5f, 2.f), CallFunc::create([&] { ++calls; })));
  // The first frame starts the clock and the next two complete the 0.5 seconds. The frames left
  // over would expose a second call.
  for (int i = 0; i < 5; ++i) d->mainLoop(0.25f);
  EXPECT_EQ(node->getScaleX(), 2.f);
  EXPECT_EQ(calls, 1);

  // Repeating for ever until the node is cleaned up.
  Action* spin = node->runAction(RepeatForever::create(RotateBy::create(1.f, 90.f)));
  spin->setTag(5);
  EXPECT_EQ(node->getActionByTag(5), spin);
  // Nine frames are one to start the clock and eight of 0.25 seconds, so 2 seconds at 90 degrees
  // each. Starting the second round must lose no time, or the angle falls short of 180.
  for (int i = 0; i < 9; ++i) d->mainLoop(0.25f);
  EXPECT_NEAR(node->getRotation(), 180.f, 1e-3);
  node->removeFromParent();
  // Leaving the scene ends even an endless action. Only the test's own reference keeps the node
  // readable here.
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
  node->release();
}

TEST_F(SceneTest, CachesHoldByNameUntilPurged) {
  EXPECT_EQ(SpriteFrame::createWithTexture(nullptr, Rect()), nullptr);
  Animation* animation = Animation::create({}, 0.1f);
  AnimationCache::getInstance()->addAnimation(animation, "walk");
  EXPECT_EQ(AnimationCache::getInstance()->getAnimation("walk"), animation);
  // The entries go with the instance. The next getInstance makes a new, empty cache, so the name
  // is unknown. The animation pointer is not used after this.
  AnimationCache::destroyInstance();
  EXPECT_EQ(AnimationCache::getInstance()->getAnimation("walk"), nullptr);

  const char* fnt =
      "info face=\"Test\" size=16\n"
      "common lineHeight=18 base=14 scaleW=64 scaleH=64 pages=1\n"
      "page id=0 file=\"test.png\"\n"
      "chars count=1\n"
      "char id=65 x=2 y=3 width=10 height=12 xoffset=1 yoffset=2 xadvance=11 page=0\n";
  BMFontConfiguration* config = BMFontConfiguration::createWithText(fnt, "fonts/");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->getLineHeight(), 18);
  // The page's file name is joined to the folder passed to createWithText.
  EXPECT_EQ(config->getAtlasName(), "fonts/test.png");
  ASSERT_NE(config->glyph(65), nullptr);
  // The rectangle is taken as written in the char line: x, y, width, height. Id 66 has no such
  // line and gives null.
  EXPECT_EQ(config->glyph(65)->rect, Rect(2, 3, 10, 12));
  EXPECT_EQ(config->glyph(65)->xAdvance, 11);
  EXPECT_EQ(config->glyph(66), nullptr);
  // Text without font data and a file that cannot be read both give null, not an empty
  // configuration.
  EXPECT_EQ(BMFontConfiguration::createWithText("nothing here", ""), nullptr);
  EXPECT_EQ(BMFontConfiguration::create("/nonexistent.fnt"), nullptr);
  BMFontConfiguration::purgeCachedData();
  EXPECT_EQ(BMFontConfiguration::cachedCount(), 0u);
}

}  // namespace

namespace {

// Writes "NAME+key" and "NAME-key"; may remove another recorder or itself.
struct KeyRecorder : KeyDelegate {
  KeyRecorder(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}
  void onKeyPressed(KeyCode k) override {
    // Logs before removing, so the recorder's own entry is there even when it removes itself.
    log->push_back(name + "+" + keyName(k));
    if (removeOnPress) KeyboardDispatcher::getInstance()->removeDelegate(removeOnPress);
  }
  void onKeyReleased(KeyCode k) override { log->push_back(name + "-" + keyName(k)); }
  std::string name;
  std::vector<std::string>* log;
  KeyDelegate* removeOnPress = nullptr;
};

}  // namespace

// Uses the shared dispatcher without a fixture. The recorders are locals, so both must be
// unregistered by the end; the last expectation checks that.
TEST(KeyboardDispatcherTest, KeysReachDelegatesInOrderAndChangesWaitForTheNextKey) {
  KeyboardDispatcher* keys = KeyboardDispatcher::getInstance();
  std::vector<std::string> log;
  KeyRecorder first("1", &log), second("2", &log);
  keys->addDelegate(&first);
  keys->addDelegate(&second);
  keys->addDelegate(&first);  // once only

  keys->dispatchKey(KeyCode::Back, true);
  keys->dispatchKey(KeyCode::Back, true);  // the keyboard's repeat
  keys->dispatchKey(KeyCode::Back, false);
  keys->dispatchKey(KeyCode::Back, false);  // not down: dropped
  keys->dispatchKey(KeyCode::Unknown, true);
  EXPECT_EQ(log, (std::vector<std::string>{"1+back", "2+back", "1+back", "2+back", "1-back", "2-back"}));

  // The first removes the second while a key is delivered: the second misses
  // that key already, and is gone for the next.
  log.clear();
  first.removeOnPress = &second;
  // F5 is never released, and neither is the A below, so both are still down when releaseAll runs.
  keys->dispatchKey(KeyCode::F5, true);
  first.removeOnPress = nullptr;
  keys->dispatchKey(KeyCode::A, true);
  EXPECT_EQ(log, (std::vector<std::string>{"1+f5", "1+a"}));

  // Losing the keyboard releases what is down.
  log.clear();
  keys->releaseAll();
  EXPECT_FALSE(keys->isKeyPressed(KeyCode::A));
  EXPECT_EQ(log, (std::vector<std::string>{"1-f5", "1-a"}));
  keys->removeDelegate(&first);
  EXPECT_FALSE(keys->hasDelegates());
}

TEST(KeyboardDispatcherTest, KeyNamesRoundTrip) {
  // Relies on the codes from Back to Z being consecutive. A key added outside that range is not
  // checked here.
  for (int code = static_cast<int>(KeyCode::Back); code <= static_cast<int>(KeyCode::Z); ++code) {
    const char* name = keyName(static_cast<KeyCode>(code));
    EXPECT_EQ(static_cast<int>(keyFromName(name)), code) << name;
  }
  EXPECT_STREQ(keyName(KeyCode::Unknown), "unknown");
  EXPECT_EQ(keyFromName("escape"), KeyCode::Unknown);
}

namespace {

// A trimmed frame draws its rectangle where it lay in the untrimmed picture,
// mirrored with the sprite; a plain rectangle afterwards sits at the origin.
TEST(TrimmedFrameTest, KeepsItsPlaceAlsoWhenFlipped) {
  Texture2D* texture = Texture2D::create();
  SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 2));
  // The 4x2 rectangle sits at (5, 1), counted from the bottom left of a 10x8 picture, so it
  // reaches from 5,1 to 9,3.
  frame->setUntrimmed(Size(10, 8), Vec2(5, 1));
  Sprite* sprite = Sprite::createWithSpriteFrame(frame);
  ASSERT_NE(sprite, nullptr);
  // Gives "left,bottom right,top" in whole points.
  auto corners = [&] {
    const V3F_C4B_T2F_Quad& q = sprite->getQuad();
    return std::to_string(int(q.bl.x)) + "," + std::to_string(int(q.bl.y)) + " " + std::to_string(int(q.tr.x)) +
           "," + std::to_string(int(q.tr.y));
  };
  // The sprite measures as the untrimmed picture, not as the 4x2 piece it draws.
  EXPECT_EQ(sprite->getContentSize().width, 10);
  EXPECT_EQ(sprite->getContentSize().height, 8);
  EXPECT_EQ(corners(), "5,1 9,3");
  sprite->setFlipX(true);
  // Mirrored inside the width of 10, the left edge is 10 - 5 - 4 = 1.
  EXPECT_EQ(corners(), "1,1 5,3");
  sprite->setFlipY(true);
  // Mirrored inside the height of 8, the bottom edge is 8 - 1 - 2 = 5. The flip in x is still on.
  EXPECT_EQ(corners(), "1,5 5,7");
  // A plain rectangle drops the trim offset. Both flips stay set but no longer move the quad.
  sprite->setTextureRect(Rect(0, 0, 4, 2));
  EXPECT_EQ(corners(), "0,0 4,2");
  AutoreleasePool::getInstance()->clear();
}

}  // namespace
