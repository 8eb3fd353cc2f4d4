/*
 * Drives screen shakes frame by frame through the Director and checks where the shaken node lands.
 * Each test runs on a fresh scene with one child node, starts a shake either as an action on the
 * node or through the shared manager, then steps time with frame(). Positions are turned into
 * offsets and compared with a decay curve recomputed here, and the signs of an offset are turned
 * into an index in a cycle of four diagonals. The manager tests read the position itself as the
 * offset, which holds only because a managed shake is centred on (0, 0).
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "src/ui/ScreenShake.h"

using namespace engine;

namespace {

// The diagonals in the order the steps turn through them.
const Vec2 kCycle[4] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Only the signs matter: (3, -2) gives 1, because 3 * 1 and -2 * -1 are both positive. An offset
// of zero on either axis lies on no diagonal and gives -1.
int cycleIndex(const Vec2& offset) {
  for (int i = 0; i < 4; ++i)
    if (offset.x * kCycle[i].x > 0 && offset.y * kCycle[i].y > 0) return i;
  return -1;
}

// The clamp keeps the result between 1 and 0. Progress 0 is raised to 0.01, whose root 0.1 gives
// log10(10) = 1; progress 0.25 gives log10(2), about 0.301; progress 1 gives log10(1) = 0.
float decayAt(float r) { return std::log10(1.f / std::sqrt(std::min(1.f, std::max(0.01f, r)))); }

class ShakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    node = Node::create();
    scene->addChild(node);
  }
  void TearDown() override {
    Director::destroyInstance();
    AutoreleasePool::getInstance()->clear();
  }
  void frame(float dt) { Director::getInstance()->mainLoop(dt); }

  // Plain pointers that the fixture never retains, so they must not be used once TearDown has run.
  Scene* scene = nullptr;
  Node* node = nullptr;
};

struct MotionCase {
  float duration, strengthX, strengthY, dt;
  Vec2 start;
};

// Every step moves the target by half to all of the decayed strength on each
// axis, turning through the diagonals; the end puts it back where it began.
TEST_F(ShakeTest, StepsStayWithinTheDecayedStrengthAndTurnThroughTheDiagonals) {
  const MotionCase cases[] = {
      {1.f, 10.f, 10.f, 0.25f, {0, 0}},
      {0.5f, 4.f, 12.f, 0.05f, {30, -20}},
      {2.f, 25.f, 1.f, 1.f / 30, {-5, 7.5f}},
  };
  for (const MotionCase& c : cases) {
    SCOPED_TRACE(c.duration);
    node->setPosition(c.start);
    node->runAction(ShakeAction::createWithStrength(c.duration, c.strengthX, c.strengthY));
    // Reset for each case, since only the turn from one step to the next is checked, not the
    // diagonal a shake begins on.
    int previous = -1;
    // The first step starts the clock, so step i sees i dt of elapsed time.
    for (int i = 0;; ++i) {
      frame(c.dt);
      if (node->getNumberOfRunningActions() == 0) break;
      // In the first case the steps have progress 0, 0.25, 0.5 and 0.75, so the decay runs 1,
      // 0.301, 0.151, 0.062 and the x offset lies in 5 to 10, then 1.505 to 3.01, and so on.
      const float decay = decayAt(i * c.dt / c.duration);
      const Vec2 offset = node->getPosition() - c.start;
      const float tolerance = 1e-3f;
      EXPECT_GE(std::fabs(offset.x), 0.5f * decay * c.strengthX - tolerance) << "step " << i;
      EXPECT_LE(std::fabs(offset.x), decay * c.strengthX + tolerance) << "step " << i;
      EXPECT_GE(std::fabs(offset.y), 0.5f * decay * c.strengthY - tolerance) << "step " << i;
      EXPECT_LE(std::fabs(offset.y), decay * c.strengthY + tolerance) << "step " << i;
      // Close to the end the offset is so small that rounding against the start position could
      // lose its sign, so the diagonal is no longer read there. The sizes are still checked.
      if (decay > 0.01f) {
        const int index = cycleIndex(offset);
        ASSERT_NE(index, -1) << "step " << i;
        if (previous != -1) {
          EXPECT_EQ(index, (previous + 1) % 4) << "step " << i;
        }
        previous = index;
      }
      // A shake that never finishes would keep this loop going for ever. The longest case needs
      // only about 60 steps.
      ASSERT_LT(i, 1000) << "the shake never ended";
    }
    EXPECT_EQ(node->getPosition(), c.start);
  }
}

TEST_F(ShakeTest, AQuarterThroughTheOffsetsLieBetweenHalfAndAllOfLog2TimesTheStrength) {
  node->runAction(ShakeAction::create(1.f, 10.f));
  // Two frames are needed for a quarter of the second: the first one only starts the clock, the
  // second brings the elapsed time to 0.25.
  frame(0.25f);
  frame(0.25f);
  const Vec2 p = node->getPosition();
  for (float v : {p.x, p.y}) {
    EXPECT_GE(std::fabs(v), 1.505f - 1e-3f);
    EXPECT_LE(std::fabs(v), 3.0103f + 1e-3f);
  }
}

// x draws from the C library's generator first, then y.
TEST_F(ShakeTest, OffsetsComeFromTwoDrawsOfTheGenerator) {
  std::srand(7);
  const float ux = static_cast<float>(std::rand() / 2147483648.0);
  const float uy = static_cast<float>(std::rand() / 2147483648.0);
  // Seeding again rewinds the generator, so the shake draws the same two numbers. Another draw
  // before the step would shift them and break the match.
  std::srand(7);
  node->runAction(ShakeAction::createWithStrength(1.f, 8.f, 6.f));
  frame(0.1f);
  // The first step has decay 1, so a draw of 0 gives 4 and a draw near 1 gives almost 8. The sign
  // comes from the diagonal, hence the absolute value.
  EXPECT_NEAR(std::fabs(node->getPosition().x), 8.f * (0.5f + 0.5f * ux), 1e-4);
  EXPECT_NEAR(std::fabs(node->getPosition().y), 6.f * (0.5f + 0.5f * uy), 1e-4);
}

TEST_F(ShakeTest, ZeroDurationEndsAtItsFirstStepWithoutMoving) {
  node->setPosition(3, 4);
  node->runAction(ShakeAction::create(0.f, 10.f));
  frame(0.1f);
  EXPECT_EQ(node->getPosition(), Vec2(3, 4));
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ShakeTest, ValuesThatAreNoFiniteNumbersMakeNoShake) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(ShakeAction::create(nan, 1.f), nullptr);
  EXPECT_EQ(ShakeAction::create(inf, 1.f), nullptr);
  EXPECT_EQ(ShakeAction::createWithStrength(1.f, 1.f, nan), nullptr);
  // A negative strength is accepted, since the rule asks for finite values, not positive ones.
  EXPECT_NE(ShakeAction::create(1.f, -3.f), nullptr);
}

TEST_F(ShakeTest, TheManagerShakesTheSceneAboutTheOrigin) {
  scene->setPosition(50, 20);
  ScreenShakeMgr::ms_pInstance->StartShake(0.5f, 6.f, scene);
  // Starting the shake moves the scene at once, before a frame has run, and (50, 20) is not
  // restored at the end.
  EXPECT_EQ(scene->getPosition(), Vec2(0, 0));
  frame(0.1f);
  const Vec2 p = scene->getPosition();
  EXPECT_GE(std::fabs(p.x), 3.f);
  EXPECT_LE(std::fabs(p.x), 6.f);
  // The first frame left the clock at 0, so six more reach 0.6 and pass the duration of 0.5 with
  // room for rounding.
  for (int i = 0; i < 6; ++i) frame(0.1f);
  EXPECT_EQ(scene->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(scene->getPosition(), Vec2(0, 0));
}

// A second shake stops the first (which puts its scene back) and starts anew
// from the origin; the diagonals go on from where the first one left them.
TEST_F(ShakeTest, ASecondShakeReplacesTheFirstAndContinuesItsTurn) {
  Scene* other = Scene::create();
  node->addChild(other);  // a running node to shake, like a second scene
  ScreenShakeMgr* mgr = ScreenShakeMgr::ms_pInstance;
  mgr->StartShake(10.f, 5.f, scene);
  int last = -1;
  for (int i = 0; i < 3; ++i) {
    frame(0.1f);
    last = cycleIndex(scene->getPosition());
    ASSERT_NE(last, -1);
  }
  // Away from the origin on purpose: a shake of strength 5 about (9, 9) would stay positive on
  // both axes and read as diagonal 0 at each step.
  other->setPosition(9, 9);
  mgr->StartShake(10.f, 5.f, other);
  EXPECT_EQ(scene->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(scene->getPosition(), Vec2(0, 0));
  frame(0.1f);
  EXPECT_EQ(cycleIndex(other->getPosition()), (last + 1) % 4);

  // Started again on the same scene: one shake runs, about the origin.
  mgr->StartShake(1.f, 2.f, other);
  EXPECT_EQ(other->getNumberOfRunningActions(), 1u);
  EXPECT_EQ(other->getPosition(), Vec2(0, 0));
  frame(0.1f);
  // The new strength of 2 allows 1 to 2 on the first step, while the replaced shake of strength 5
  // would still move by 2.5 or more.
  EXPECT_LE(std::fabs(other->getPosition().x), 2.f);
  EXPECT_GE(std::fabs(other->getPosition().x), 1.f);
}

TEST_F(ShakeTest, AShakeThatCannotBeMadeStillStopsTheRunningOne) {
  ScreenShakeMgr::ms_pInstance->StartShake(5.f, 5.f, scene);
  frame(0.1f);
  // No action can be made from a NaN duration, yet the old shake must already be stopped and its
  // scene put back.
  ScreenShakeMgr::ms_pInstance->StartShake(std::numeric_limits<float>::quiet_NaN(), 5.f, scene);
  EXPECT_EQ(scene->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(scene->getPosition(), Vec2(0, 0));
  // A null scene must be tolerated as well, and leave the earlier scene where it is.
  ScreenShakeMgr::ms_pInstance->StartShake(1.f, 1.f, nullptr);
  frame(0.1f);
  EXPECT_EQ(scene->getPosition(), Vec2(0, 0));
}

}  // namespace
