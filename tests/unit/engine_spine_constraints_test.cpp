// Skeleton constraints on small skeletons made here: IK legs and aims,
// transform constraints in each mode, paths open and closed in each spacing
// and rotate mode, a pendulum under gravity and wind, their keys, mixes,
// order and skins, checked against hand-computed numbers (physics by how it
// moves: it lags, settles and stays calm).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/spine/AnimationState.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonJson.h"

using namespace engine::spine;

namespace {

constexpr float kRadDeg = 180.f / 3.14159265358979323846f;

std::unique_ptr<SkeletonData> read(const std::string& json) {
  SkeletonJson reader(nullptr);
  auto data = reader.readSkeletonData(json, "test.json");
  EXPECT_NE(data, nullptr) << reader.getError();
  return data;
}

const Bone& bone(const Skeleton& s, const char* name) { return s.bones()[s.findBone(name)]; }

// The tip of a bone: its origin plus its length along its world x axis.
void tip(const Bone& b, float* x, float* y) { b.localToWorld(b.data->length, 0, x, y); }

float worldRotation(const Bone& b) { return std::atan2(b.c, b.a) * kRadDeg; }

std::string f(float v) { return std::to_string(v); }

}  // namespace

TEST(SpineIk, TwoBoneLegOnBothSidesOfItsReach) {
  // Thigh and shin of 50 each hanging from the hip at the origin.
  const struct {
    float tx, ty, softness;
    bool stretch, bendPositive;
    float tipX, tipY;
  } cases[] = {
      {30, -60, 0, false, true, 30, -60},       // within reach: the tip is on the target
      {30, -60, 0, false, false, 30, -60},      // the knee on the other side
      {-20, 10, 0, false, true, -20, 10},       // folded up past the hip
      {0, -150, 0, false, true, 0, -100},       // beyond reach: straight toward it
      {0, -150, 0, true, true, 0, -150},        // stretched to reach it
      {0, -95, 10, false, true, 0, -94.375f},   // softness eases the last 10 units
      {0, -150, 10, true, true, 0, -150},       // stretch wins beyond reach
      {0, -60, 10, false, true, 0, -60},        // softness leaves targets well within reach alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(f(c.tx) + ", " + f(c.ty) + " softness " + f(c.softness) + (c.stretch ? " stretch" : "") +
                 (c.bendPositive ? "" : " bent back"));
    auto data = read(R"({ "skeleton": { "spine": "4.2.00" }, "bones": [ { "name": "root" },
      { "name": "thigh", "parent": "root", "rotation": -90, "length": 50 },
      { "name": "shin", "parent": "thigh", "x": 50, "length": 50 },
      { "name": "foot", "parent": "shin", "x": 50 },
      { "name": "target", "parent": "root", "x": )" + f(c.tx) + R"(, "y": )" + f(c.ty) + R"( } ],
      "ik": [ { "name": "leg", "bones": [ "thigh", "shin" ], "target": "target", "softness": )" +
                     f(c.softness) + R"(, "stretch": )" + (c.stretch ? "true" : "false") +
                     R"(, "bendPositive": )" + (c.bendPositive ? "true" : "false") + R"( } ] })");
    Skeleton s(data.get());
    s.updateWorldTransform();
    float x, y;
    tip(bone(s, "shin"), &x, &y);
    EXPECT_NEAR(x, c.tipX, 0.01);
    EXPECT_NEAR(y, c.tipY, 0.01);
    // A skeleton turned to face the other way mirrors the whole pose.
    Skeleton mirrored(data.get());
    mirrored.scaleX = -1;
    mirrored.updateWorldTransform();
    float mx, my;
    tip(bone(mirrored, "shin"), &mx, &my);
    EXPECT_NEAR(mx, -c.tipX, 0.01);
    EXPECT_NEAR(my, c.tipY, 0.01);
    // The foot follows the moved shin.
    EXPECT_NEAR(bone(s, "foot").worldX, x, 1e-3);
    EXPECT_NEAR(bone(s, "foot").worldY, y, 1e-3);
    const Bone& knee = bone(s, "shin");
    const float side = knee.worldX * c.ty - knee.worldY * c.tx;
    if (std::hypot(c.tx, c.ty) < 99) {
      EXPECT_EQ(side > 0, c.bendPositive) << side;
    }
  }
}

TEST(SpineIk, ANonUniformParentStillReachesTheTarget) {
  auto data = read(R"({ "skeleton": { "spine": "4.2.00" }, "bones": [ { "name": "root" },
    { "name": "a", "parent": "root", "rotation": -90, "scaleY": 0.5, "length": 50 },
    { "name": "c", "parent": "a", "x": 50, "length": 50 },
    { "name": "t", "parent": "root", "x": 25, "y": -50 } ],
    "ik": [ { "name": "leg", "bones": [ "a", "c" ], "target": "t" } ] })");
  Skeleton s(data.get());
  s.updateWorldTransform();
  float x, y;
  tip(bone(s, "c"), &x, &y);
  EXPECT_NEAR(x, 25, 0.01);
  EXPECT_NEAR(y, -50, 0.01);
}

TEST(SpineIk, OneBoneAimMixStretchAndCompress) {
  // A gun of 20 at (10, 5) under a parent turned 30 degrees; the target straight above the gun.
  const struct {
    float mix, targetDistance;
    const char* options;
    float rotation, scaleX;
  } cases[] = {
      {1, 40, "", 90, 1},
      {0.5f, 40, "", 60, 1},  // half way from its own 30 degrees
      {0, 40, "", 30, 1},
      {1, 40, R"(, "stretch": true)", 90, 2},
      {1, 10, R"(, "stretch": true)", 90, 1},
      {1, 10, R"(, "compress": true)", 90, 0.5f},
      {0.5f, 40, R"(, "stretch": true)", 60, 1.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(f(c.mix) + " " + f(c.targetDistance) + c.options);
    auto data = read(std::string(R"({ "skeleton": { "spine": "4.2.00" }, "bones": [ { "name": "root" },
      { "name": "arm", "parent": "root", "x": 10, "y": 5, "rotation": 30 },
      { "name": "gun", "parent": "arm", "length": 20 },
      { "name": "aim", "parent": "root", "x": 10, "y": )") + f(5 + c.targetDistance) + R"( } ],
      "ik": [ { "name": "aim", "bones": [ "gun" ], "target": "aim", "mix": )" + f(c.mix) + c.options + " } ] }");
    Skeleton s(data.get());
    s.updateWorldTransform();
    const Bone& gun = bone(s, "gun");
    EXPECT_NEAR(worldRotation(gun), c.rotation, 1e-3);
    EXPECT_NEAR(gun.worldScaleX(), c.scaleX, 1e-4);
    // Constraints act on the applied values only: the pose itself is untouched.
    EXPECT_FLOAT_EQ(gun.rotation, 0);
  }
}

TEST(SpineTransform, EveryModeWithPositiveAndNegativeMixes) {
  // Target at (20, 10) turned 60 at scale 2; the bone at (5, 0) turned 10 at
  // scale 3, with a child 10 along it.
  enum Part { kRotate, kTranslate, kScale };
  const struct {
    bool local, relative;
    Part part;
    float mix;
    float x, y, rotation, scale;  // expected world values of the bone
  } cases[] = {
      {false, false, kRotate, 1, 5, 0, 60, 3},     {false, true, kRotate, 1, 5, 0, 70, 3},
      {false, false, kRotate, -1, 5, 0, -40, 3},   {false, true, kRotate, -1, 5, 0, -50, 3},
      {true, false, kRotate, 1, 5, 0, 60, 3},      {true, true, kRotate, 1, 5, 0, 70, 3},
      {true, false, kRotate, -1, 5, 0, -40, 3},    {true, true, kRotate, -1, 5, 0, -50, 3},
      {false, false, kTranslate, 1, 20, 10, 10, 3}, {false, true, kTranslate, 1, 25, 10, 10, 3},
      {false, false, kTranslate, -1, -10, -10, 10, 3}, {false, true, kTranslate, -1, -15, -10, 10, 3},
      {true, false, kTranslate, 1, 20, 10, 10, 3}, {true, true, kTranslate, 1, 25, 10, 10, 3},
      {true, false, kTranslate, -1, -10, -10, 10, 3}, {true, true, kTranslate, -1, -15, -10, 10, 3},
      {false, false, kScale, 0.5f, 5, 0, 10, 2.5f}, {false, true, kScale, 0.5f, 5, 0, 10, 4.5f},
      {false, false, kScale, -0.5f, 5, 0, 10, 3.5f}, {false, true, kScale, -0.5f, 5, 0, 10, 1.5f},
      {true, false, kScale, 0.5f, 5, 0, 10, 2.5f}, {true, true, kScale, 0.5f, 5, 0, 10, 4.5f},
      {true, false, kScale, -0.5f, 5, 0, 10, 3.5f}, {true, true, kScale, -0.5f, 5, 0, 10, 1.5f},
  };
  for (const auto& c : cases) {
    const std::string m = f(c.mix);
    const std::string mixes = c.part == kRotate    ? R"("mixRotate": )" + m + R"(, "mixX": 0, "mixScaleX": 0, "mixShearY": 0)"
                              : c.part == kTranslate ? R"("mixRotate": 0, "mixX": )" + m + R"(, "mixScaleX": 0, "mixShearY": 0)"
                                                     : R"("mixRotate": 0, "mixX": 0, "mixScaleX": )" + m + R"(, "mixShearY": 0)";
    SCOPED_TRACE(std::string(c.local ? "local" : "world") + (c.relative ? " relative " : " absolute ") + mixes);
    auto data = read(R"({ "skeleton": { "spine": "4.2.00" }, "bones": [ { "name": "root" },
      { "name": "t", "parent": "root", "x": 20, "y": 10, "rotation": 60, "scaleX": 2, "scaleY": 2 },
      { "name": "b", "parent": "root", "x": 5, "rotation": 10, "scaleX": 3, "scaleY": 3 },
      { "name": "child", "parent": "b", "x": 10 } ],
      "transform": [ { "name": "follow", "bones": [ "b" ], "target": "t", "local": )" +
                     std::string(c.local ? "true" : "false") + R"(, "relative": )" + (c.relative ? "true" : "false") +
                     ", " + mixes + " } ] }");
    Skeleton s(data.get());
    s.updateWorldTransform();
    const Bone& b = bone(s, "b");
    EXPECT_NEAR(b.worldX, c.x, 1e-3);
    EXPECT_NEAR(b.worldY, c.y, 1e-3);
    EXPECT_NEAR(worldRotation(b), c.rotation, 1e-3);
    EXPECT_NEAR(b.worldScaleX(), c.scale, 1e-4);
    // The applied values agree with the world matrix, and the child follows.
    EXPECT_NEAR(b.arotation, c.rotation, 1e-3);
    float x, y;
    b.localToWorld(10, 0, &x, &y);
    EXPECT_NEAR(bone(s, "child").worldX, x, 1e-3);
    EXPECT_NEAR(bone(s, "child").worldY, y, 1e-3);
  }
}

TEST(SpineTransform, OffsetsAndShearInWorldSpace) {
  // Absolute world mode with offsets: rotation 60 + 15, position at the
  // target's (5, 0) turned by its 60 degrees, the target's shear taken on.
  auto data = read(R"({ "skeleton": { "spine": "4.2.00" }, "bones": [ { "name": "root" },
    { "name": "t", "parent": "root", "rotation": 60, "shearY": 20 },
    { "name": "b", "parent": "root", "x": 3 } ],
    "transform": [ { "name": "c", "bones": [ "b" ], "target": "t", "rotation": 15, "x": 5 } ] })");
  Skeleton s(data.get());
  s.updateWorldTransform();
  const Bone& b = bone(s, "b");
  EXPECT_NEAR(worldRotation(b), 75, 1e-3);
  EXPECT_NEAR(b.worldX, 5 * std::cos(60 / kRadDeg), 1e-4);
  EXPECT_NEAR(b.worldY, 5 * std::sin(60 / kRadDeg), 1e-4);
  // The angle from the x axis to the y axis is the target's 90 + 20.
  const float between = std::atan2(b.d, b.b) - std::atan2(b.c, b.a);
  EXPECT_NEAR(std::remainder(between * kRadDeg, 360.f), 110, 1e-3);
  EXPECT_NEAR(b.ashearY, 20, 1e-3);
  // Mirrored, the offsets turn the other way with the reflected target.
  Skeleton m(data.get());
  m.scaleX = -1;
  m.updateWorldTransform();
  const Bone& mb = bone(m, "b");
  EXPECT_NEAR(worldRotation(mb), 180 - 75, 1e-3);
  EXPECT_NEAR(mb.worldX, -5 * std::cos(60 / kRadDeg), 1e-4);
  EXPECT_NEAR(mb.worldY, 5 * std::sin(60 / kRadDeg), 1e-4);
}

namespace {

// A path with its points as (in-handle, point, out-handle) triples, and a
// chain of bones of the given lengths, each the child of the one before.
std::string pathSkeleton(const std::string& vertices, int vertexCount, bool closed, const std::string& options,
                         const float* lengths, int boneCount) {
  std::string bones = R"({ "name": "root" })", names;
  for (int i = 0; i < boneCount; ++i) {
    const std::string n = "b" + std::to_string(i);
    bones += R"(, { "name": ")" + n + R"(", "parent": ")" + (i ? "b" + std::to_string(i - 1) : "root") +
             R"(", "length": )" + f(lengths[i]) + (i ? R"(, "x": )" + f(lengths[i - 1]) : "") + " }";
    names += std::string(i ? ", " : "") + "\"" + n + "\"";
  }
  return R"({ "skeleton": { "spine": "4.2.00" }, "bones": [ )" + bones + R"( ],
    "slots": [ { "name": "track", "bone": "root", "attachment": "line" } ],
    "skins": [ { "name": "default", "attachments": { "track": { "line": { "type": "path", "closed": )" +
         (closed ? "true" : "false") + R"(, "vertexCount": )" + std::to_string(vertexCount) + R"(, "vertices": [ )" +
         vertices + R"( ] } } } } ],
    "path": [ { "name": "follow", "bones": [ )" + names + R"( ], "target": "track")" + options + " } ] }";
}

// A straight open path from (0, 0) to (100, 0), handles on the line.
const char* const kLine = "-10, 0, 0, 0, 33.333333, 0, 66.666667, 0, 100, 0, 110, 0";
// A closed square of side 100, counter-clockwise from the origin.
const char* const kSquare =
    "0, 33.333333, 0, 0, 33.333333, 0,  66.666667, 0, 100, 0, 100, 33.333333,  "
    "100, 66.666667, 100, 100, 66.666667, 100,  33.333333, 100, 0, 100, 0, 66.666667";

}  // namespace

TEST(SpinePath, SpacingAndPositionModesAlongOpenAndClosedPaths) {
  const float lengths[] = {10, 20, 30};
  const struct {
    const char* path;
    bool closed;
    const char* options;
    float x[3], y[3];
  } cases[] = {
      {kLine, false, R"(, "position": 0.1, "spacing": 5)", {10, 25, 50}, {0, 0, 0}},
      {kLine, false, R"(, "position": 10, "positionMode": "fixed", "spacingMode": "fixed", "spacing": 30)",
       {10, 40, 70}, {0, 0, 0}},
      {kLine, false, R"(, "position": 0.1, "spacingMode": "percent", "spacing": 0.2)", {10, 30, 50}, {0, 0, 0}},
      {kLine, false, R"(, "position": 0.1, "spacingMode": "proportional", "spacing": 0.6)", {10, 20, 40}, {0, 0, 0}},
      // Past the end of an open path the bones go on along its end tangent, before its start too.
      {kLine, false, R"(, "position": 0.9, "spacingMode": "fixed", "spacing": 30)", {90, 120, 150}, {0, 0, 0}},
      {kLine, false, R"(, "position": -0.2, "spacingMode": "fixed", "spacing": 15)", {-20, -5, 10}, {0, 0, 0}},
      // A closed path wraps: 380 is 80 down the left edge, then 410 and 440 wrap to 10 and 40.
      {kSquare, true, R"(, "position": 0.95, "spacingMode": "fixed", "spacing": 30)", {0, 10, 40}, {20, 0, 0}},
      {kSquare, true, R"(, "position": -20, "positionMode": "fixed", "spacingMode": "fixed", "spacing": 30)",
       {0, 10, 40}, {20, 0, 0}},
      {kSquare, true, R"(, "position": 0.24, "spacingMode": "percent", "spacing": 0.025)", {96, 100, 100}, {0, 6, 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.closed ? "closed" : "open") + c.options);
    auto data = read(pathSkeleton(c.path, c.closed ? 12 : 6, c.closed, std::string(c.options) + R"(, "mixRotate": 0)",
                                  lengths, 3));
    Skeleton s(data.get());
    s.updateWorldTransform();
    for (int i = 0; i < 3; ++i) {
      const Bone& b = s.bones()[1 + i];
      EXPECT_NEAR(b.worldX, c.x[i], 0.01) << "bone " << i;
      EXPECT_NEAR(b.worldY, c.y[i], 0.01) << "bone " << i;
    }
  }
}

TEST(SpinePath, RotateModesAndTheChainThatStaysJoined) {
  // Two bones of 10 on the closed square: the first at (0, 20) on the left
  // edge going down, the second 30 further along, at (10, 0) on the bottom.
  const float lengths[] = {10, 10};
  const float toNext = std::atan2(-20.f, 10.f) * kRadDeg;  // from (0, 20) to (10, 0)
  const float reach = std::hypot(10.f, 20.f);
  const struct {
    const char* options;
    float rotation0, scale0, x1, y1;
  } cases[] = {
      {R"(, "rotateMode": "tangent")", -90, 1, 10, 0},
      // Chain: aimed at the next point; the next bone starts at this one's tip.
      {R"(, "rotateMode": "chain")", toNext, 1, 10 * std::cos(toNext / kRadDeg), 20 + 10 * std::sin(toNext / kRadDeg)},
      // Chain scale: stretched to reach the next point, which the next bone keeps.
      {R"(, "rotateMode": "chainScale")", toNext, reach / 10, 10, 0},
      // An offset turns the bone further (and the chain is then not re-joined).
      {R"(, "rotateMode": "chain", "rotation": 30)", toNext + 30, 1, 10, 0},
      {R"(, "rotateMode": "tangent", "mixRotate": 0.5)", -45, 1, 10, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    auto data = read(pathSkeleton(
        kSquare, 12, true, std::string(R"(, "position": 0.95, "spacingMode": "fixed", "spacing": 30)") + c.options,
        lengths, 2));
    Skeleton s(data.get());
    s.updateWorldTransform();
    const Bone& b0 = s.bones()[1];
    const Bone& b1 = s.bones()[2];
    EXPECT_NEAR(b0.worldX, 0, 0.01);
    EXPECT_NEAR(b0.worldY, 20, 0.01);
    EXPECT_NEAR(worldRotation(b0), c.rotation0, 0.01);
    EXPECT_NEAR(b0.worldScaleX(), c.scale0, 1e-3);
    EXPECT_NEAR(b1.worldX, c.x1, 0.01);
    EXPECT_NEAR(b1.worldY, c.y1, 0.01);
    // Mirrored, the same picture mirrored (the offset turning the other way).
    Skeleton m(data.get());
    m.scaleX = -1;
    m.updateWorldTransform();
    EXPECT_NEAR(std::remainder(worldRotation(m.bones()[1]) - (180 - c.rotation0), 360.f), 0, 0.01);
    EXPECT_NEAR(m.bones()[2].worldX, -c.x1, 0.01);
    EXPECT_NEAR(m.bones()[2].worldY, c.y1, 0.01);
  }
}

TEST(SpinePath, ACurveMeasuredFromItsLiveVerticesWithAndWithoutConstantSpeed) {
  // An arch from (0, 0) up via (0, 100) and (100, 100) down to (100, 0): by
  // symmetry its middle, at half its length, is the curve at t = 0.5, (50, 75),
  // where it runs level. The root moved by 7 moves the path and the bone.
  for (const char* speed : {"true", "false"}) {
    SCOPED_TRACE(speed);
    const float lengths[] = {10};
    std::string json = pathSkeleton("0, -20, 0, 0, 0, 100,  100, 100, 100, 0, 100, -20", 6, false,
                                    R"(, "position": 0.5)", lengths, 1);
    json.replace(json.find(R"("closed")"), 0, std::string(R"("constantSpeed": )") + speed + ", ");
    json.replace(json.find(R"({ "name": "root" })"), 18, R"({ "name": "root", "x": 7 })");
    auto data = read(json);
    Skeleton s(data.get());
    s.updateWorldTransform();
    const Bone& b = s.bones()[1];
    EXPECT_NEAR(b.worldX, 57, 0.01);
    EXPECT_NEAR(b.worldY, 75, 0.01);
    EXPECT_NEAR(worldRotation(b), 0, 0.01);
  }
}

namespace {

// A 50 long part on the root with a physics constraint; the root can be moved.
std::string pendulum(float rotation, const std::string& physics, const std::string& animations = "{}") {
  return R"({ "skeleton": { "spine": "4.2.00" }, "bones": [ { "name": "root" },
    { "name": "hair", "parent": "root", "rotation": )" +
         f(rotation) + R"(, "length": 50 } ],
    "physics": [ { "name": "sway", "bone": "hair", )" +
         physics + R"( } ], "animations": )" + animations + " }";
}

// Runs the skeleton for `seconds` in frames of `frame`, returning the
// smallest and the last world rotation of the bone.
void run(Skeleton& s, float seconds, float frame, float* lowest, float* last) {
  *lowest = 1e9f;
  for (float t = 0; t < seconds; t += frame) {
    s.update(frame);
    s.updateWorldTransform();
    *last = worldRotation(s.bones()[1]);
    *lowest = std::fmin(*lowest, *last);
  }
}

}  // namespace

TEST(SpinePhysics, APendulumSagsUnderGravityOvershootsAndSettles) {
  auto data = read(pendulum(0, R"("rotate": 1, "gravity": 100, "damping": 0.95)"));
  Skeleton s(data.get());
  float lowest, last;
  run(s, 10, 1.f / 60, &lowest, &last);
  // At rest the spring's pull balances gravity's turn: 100 r = -50 cos r.
  float r = -0.45f;
  for (int i = 0; i < 20; ++i) r = -0.5f * std::cos(r);
  EXPECT_NEAR(last, r * kRadDeg, 0.5);
  EXPECT_LT(lowest, last - 1) << "it swings past its resting angle before settling";
  // Frames of any length reach the same rest: the steps are fixed.
  Skeleton slow(data.get());
  run(slow, 10, 1.f / 20, &lowest, &last);
  EXPECT_NEAR(last, r * kRadDeg, 0.5);
}

TEST(SpinePhysics, WindInertiaLongFramesAndResets) {
  // Wind pushes an upright part toward +x.
  auto windy = read(pendulum(90, R"("rotate": 1, "wind": 60, "damping": 0.95)"));
  Skeleton w(windy.get());
  float lowest, last;
  run(w, 5, 1.f / 60, &lowest, &last);
  EXPECT_LT(last, 85);
  EXPECT_GT(last, 45);

  // A part that follows the root's position lags behind when the root jumps
  // right, then comes back.
  auto follower = read(pendulum(0, R"("x": 1, "damping": 0.8)"));
  Skeleton s(follower.get());
  s.update(1.f / 60);
  s.updateWorldTransform();
  s.bones()[0].x = 10;
  s.update(1.f / 60);
  s.updateWorldTransform();
  EXPECT_LT(s.bones()[1].worldX, 5);
  run(s, 5, 1.f / 60, &lowest, &last);
  EXPECT_NEAR(s.bones()[1].worldX, 10, 0.1);

  // A hitch of ten seconds takes a bounded number of steps and stays finite.
  Skeleton hitch(follower.get());
  hitch.update(1.f / 60);
  hitch.updateWorldTransform();
  hitch.bones()[0].x = 1000;
  hitch.update(10);
  hitch.updateWorldTransform();
  EXPECT_TRUE(std::isfinite(hitch.bones()[1].worldX));
  EXPECT_LE(std::fabs(hitch.bones()[1].worldX - 1000), 1000);

  // Reset: back on the pose at once, from rest.
  s.bones()[0].x = 30;
  s.update(1.f / 60);
  s.updateWorldTransform();
  EXPECT_LT(s.bones()[1].worldX, 25);
  s.resetPhysics();
  s.update(1.f / 60);
  s.updateWorldTransform();
  EXPECT_FLOAT_EQ(s.bones()[1].worldX, 30);
  // Without time passing the offsets stay as they are.
  s.bones()[0].x = 60;
  s.updateWorldTransform();
  EXPECT_FLOAT_EQ(s.bones()[1].worldX, 60);
}

TEST(SpinePhysics, ResetKeysAndKeysOfEveryGlobalConstraint) {
  // "" keys the constraints whose gravity is global; the reset key at 0.467
  // is the animation's last key, so it sets the duration.
  auto data = read(pendulum(0, R"("rotate": 1, "gravityGlobal": true, "damping": 0.5)",
                            R"({ "fall": { "physics": { "": { "gravity": [ { "value": 100 } ] },
                                 "sway": { "reset": [ { "time": 0.467 } ] } } } })"));
  const Animation* fall = data->findAnimation("fall");
  ASSERT_NE(fall, nullptr);
  EXPECT_FLOAT_EQ(fall->duration, 0.467f);
  Skeleton s(data.get());
  AnimationStateData mixes(data.get());
  AnimationState state(&mixes);
  state.setAnimation(0, "fall", true);
  float before = 0;
  for (int frame = 0; frame < 28; ++frame) {  // up to 0.4667 s, just before the reset key
    state.update(1.f / 60);
    state.apply(s);
    s.update(1.f / 60);
    s.updateWorldTransform();
    before = worldRotation(s.bones()[1]);
  }
  EXPECT_LT(before, -5) << "gravity keyed for every global constraint";
  state.update(1.f / 60);
  state.apply(s);
  s.update(1.f / 60);
  s.updateWorldTransform();
  EXPECT_FLOAT_EQ(worldRotation(s.bones()[1]), 0) << "the reset key restarts from the pose";
}

TEST(SpineConstraints, DefaultsOfBothLayoutsOrderSkinsAndKeys) {
  // mixY follows mixX and mixScaleY mixScaleX unless given; older files name them otherwise.
  auto v4 = read(R"({ "skeleton": { "spine": "4.2.00" }, "bones": [ { "name": "r" }, { "name": "b", "parent": "r" } ],
    "transform": [ { "name": "t", "bones": [ "b" ], "target": "r", "mixX": 0.3, "mixScaleX": 0.2 },
                   { "name": "u", "bones": [ "b" ], "target": "r", "mixX": 0.3, "mixY": 0.7 } ],
    "path": [ ], "animations": { "a": { "transform": { "t": [ { "mixX": 0.25, "mixScaleX": 0.5 } ] } } } })");
  const TransformConstraintData& t = v4->transformConstraints[0];
  EXPECT_FLOAT_EQ(t.mixY, 0.3f);
  EXPECT_FLOAT_EQ(t.mixScaleY, 0.2f);
  EXPECT_FLOAT_EQ(t.mixRotate, 1);
  EXPECT_FLOAT_EQ(v4->transformConstraints[1].mixY, 0.7f);
  Skeleton keyed(v4.get());
  v4->findAnimation("a")->apply(keyed, -1, 0, false, nullptr);
  const TransformConstraint& tc = keyed.transformConstraints()[0];
  EXPECT_FLOAT_EQ(tc.mixY, 0.25f);
  EXPECT_FLOAT_EQ(tc.mixScaleY, 0.5f);
  EXPECT_FLOAT_EQ(tc.mixShearY, 1);
  auto v3 = read(R"({ "skeleton": { "spine": "3.8.99" }, "bones": [ { "name": "r" }, { "name": "b", "parent": "r" } ],
    "transform": [ { "name": "t", "bones": [ "b" ], "target": "r", "translateMix": 0.4, "scaleMix": 0.6,
                     "rotateMix": 0.1 } ] })");
  EXPECT_FLOAT_EQ(v3->transformConstraints[0].mixY, 0.4f);
  EXPECT_FLOAT_EQ(v3->transformConstraints[0].mixScaleY, 0.6f);
  EXPECT_FLOAT_EQ(v3->transformConstraints[0].mixRotate, 0.1f);
  // Older path keys name their value after the timeline, and their mixes rotateMix and translateMix.
  auto v3path = read(R"({ "skeleton": { "spine": "3.8.99" }, "bones": [ { "name": "r" }, { "name": "b", "parent": "r" } ],
    "slots": [ { "name": "s", "bone": "r" } ], "path": [ { "name": "p", "bones": [ "b" ], "target": "s" } ],
    "animations": { "a": { "path": { "p": { "position": [ { "position": 0.25 } ], "spacing": [ { "spacing": 3 } ],
                                            "mix": [ { "rotateMix": 0.5, "translateMix": 0.75 } ] } } } } })");
  Skeleton old(v3path.get());
  v3path->findAnimation("a")->apply(old, -1, 0, false, nullptr);
  const PathConstraint& pc = old.pathConstraints()[0];
  EXPECT_FLOAT_EQ(pc.position, 0.25f);
  EXPECT_FLOAT_EQ(pc.spacing, 3);
  EXPECT_FLOAT_EQ(pc.mixRotate, 0.5f);
  EXPECT_FLOAT_EQ(pc.mixX, 0.75f);
  EXPECT_FLOAT_EQ(pc.mixY, 0.75f);

  // Order: the aim runs after the transform that moves its target, whichever
  // comes first in the file; a skin-bound aim acts only with its skin.
  auto data = read(R"({ "skeleton": { "spine": "4.2.00" }, "bones": [ { "name": "root" },
    { "name": "gun", "parent": "root", "length": 10 }, { "name": "aim", "parent": "root", "x": 10 },
    { "name": "high", "parent": "root", "y": 10 } ],
    "ik": [ { "name": "point", "order": 2, "bones": [ "gun" ], "target": "aim", "skin": true } ],
    "transform": [ { "name": "lift", "order": 1, "bones": [ "aim" ], "target": "high", "mixRotate": 0 } ],
    "skins": [ { "name": "default" }, { "name": "armed", "ik": [ "point" ] } ] })");
  Skeleton s(data.get());
  s.updateWorldTransform();
  EXPECT_NEAR(worldRotation(bone(s, "gun")), 0, 1e-4) << "without its skin the aim does nothing";
  ASSERT_TRUE(s.setSkin("armed"));
  s.updateWorldTransform();
  EXPECT_NEAR(worldRotation(bone(s, "gun")), 90, 1e-3);
  ASSERT_TRUE(s.setSkin("default"));
  s.updateWorldTransform();
  EXPECT_NEAR(worldRotation(bone(s, "gun")), 0, 1e-4);
}

TEST(SpineConstraints, KeysAndCrossfadesMoveTheMixes) {
  // The aim is keyed off in "rest" and on in "aim"; a half-done cross-fade
  // aims half way, and the switches of a key hold until the next.
  auto data = read(R"({ "skeleton": { "spine": "4.2.00" }, "bones": [ { "name": "root" },
    { "name": "gun", "parent": "root", "length": 10 }, { "name": "aim", "parent": "root", "y": 10 } ],
    "ik": [ { "name": "point", "bones": [ "gun" ], "target": "aim" } ],
    "animations": { "rest": { "ik": { "point": [ { "mix": 0 } ] } },
                    "aim": { "ik": { "point": [ { "mix": 1, "stretch": true }, { "time": 1, "mix": 0.5 } ] } } } })");
  Skeleton s(data.get());
  AnimationStateData mixes(data.get());
  mixes.setMix("rest", "aim", 1);
  AnimationState state(&mixes);
  state.setAnimation(0, "rest", true);
  state.update(0);
  state.apply(s);
  s.updateWorldTransform();
  EXPECT_NEAR(worldRotation(bone(s, "gun")), 0, 1e-4);
  state.setAnimation(0, "aim", false);
  state.update(0.5f);
  state.apply(s);
  s.updateWorldTransform();
  // Half way in: the aim's own mix is 0.75 at 0.5 s, mixed half way from 0.
  EXPECT_NEAR(s.ikConstraints()[0].mix, 0.375f, 1e-4);
  EXPECT_TRUE(s.ikConstraints()[0].stretch);
  EXPECT_NEAR(worldRotation(bone(s, "gun")), 90 * 0.375f, 1e-3);
}

TEST(SpineConstraints, BrokenConstraintsGiveNoDataAndSayWhy) {
  const std::string bones = R"("bones": [ { "name": "r" }, { "name": "a", "parent": "r" }, { "name": "b", "parent": "a" },
    { "name": "c", "parent": "r" } ], "slots": [ { "name": "s", "bone": "r" } ])";
  const struct {
    const char* body;
    const char* error;
  } cases[] = {
      {R"("ik": [ { "name": "k", "bones": [ "a", "b", "c" ], "target": "r" } ])", "ik constraint k has more than two bones"},
      {R"("ik": [ { "name": "k", "bones": [ "a", "c" ], "target": "r" } ])",
       "ik constraint k: its second bone is no child of the first"},
      {R"("ik": [ { "name": "k", "bones": [ ], "target": "r" } ])", "ik constraint k without bones"},
      {R"("ik": [ { "name": "k", "bones": [ "a" ], "target": "r" }, { "name": "k", "bones": [ "a" ], "target": "r" } ])",
       "ik constraint k is defined twice"},
      {R"("transform": [ { "name": "t", "bones": [ "a" ], "target": "nope" } ])",
       "transform constraint t: bone nope is not defined"},
      {R"("transform": [ { "name": "t", "bones": [ "a", 3 ], "target": "r" } ])",
       "transform constraint t lists an unknown bone"},
      {R"("path": [ { "name": "p", "bones": [ "a" ], "target": "nope" } ])", "path constraint p: slot nope is not defined"},
      {R"("physics": [ { "name": "f", "bone": "a", "fps": 0 } ])", "physics constraint f: fps is not a number above 0"},
      {R"("physics": [ { "name": "f", "bone": "a", "fps": 1e39 } ])",
       "physics constraint f: fps is not a number above 0"},
      {R"("skins": [ { "name": "x", "path": [ "p" ] } ])", "skin x lists an unknown path constraint"},
      {R"("animations": { "run": { "ik": { "k": [ { } ] } } })", "animation run: ik constraint k is not defined"},
  };
  for (const auto& c : cases) {
    SkeletonJson reader(nullptr);
    EXPECT_EQ(reader.readSkeletonData("{ " + bones + ", " + c.body + " }", "broken.json"), nullptr) << c.body;
    EXPECT_EQ(reader.getError(), c.error);
  }
  // A mode of a later editor is no damage: the default stands in for it.
  auto later = read("{ " + bones + R"(, "path": [ { "name": "p", "bones": [ "a" ], "target": "s", "rotateMode": "spin",
    "spacingMode": "fixed" } ] })");
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->pathConstraints[0].rotateMode, PathConstraintData::RotateMode::Tangent);
  EXPECT_EQ(later->pathConstraints[0].spacingMode, PathConstraintData::SpacingMode::Fixed);
}

TEST(SpinePhysics, AChainOfSwayingBonesStaysCalm) {
  // Ten hair bones of 6, each with its own rotation spring, on a root that
  // turns back and forth: each bone lags its own motion, and the lags of the
  // chain do not pump each other up into a curl.
  std::string bones = R"({ "name": "root" })", physics;
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    bones += R"(, { "name": "h)" + n + R"(", "parent": ")" + (i ? "h" + std::to_string(i - 1) : "root") +
             R"(", "length": 6)" + (i ? R"(, "x": 6)" : R"(, "rotation": -90)") + " }";
    physics += std::string(i ? ", " : "") + R"({ "name": "p)" + n + R"(", "bone": "h)" + n +
               R"(", "rotate": 1, "damping": 0.9 })";
  }
  auto data = read(R"({ "skeleton": { "spine": "4.2.00" }, "bones": [ )" + bones + R"( ], "physics": [ )" + physics +
                   " ] }");
  Skeleton s(data.get());
  float sway = 0, bend = 0;
  for (int frame = 0; frame < 600; ++frame) {
    const float turn = 20 * std::sin(frame * 0.2f);
    s.bones()[0].rotation = turn;
    s.update(1.f / 60);
    s.updateWorldTransform();
    sway = std::fmax(sway, std::fabs(worldRotation(s.bones()[1]) - (turn - 90)));
    for (int i = 2; i <= 10; ++i) bend = std::fmax(bend, std::fabs(s.bones()[i].arotation));
  }
  EXPECT_GT(sway, 5) << "the chain lags behind the turns";
  EXPECT_LT(sway, 60);
  EXPECT_LT(bend, 60) << "no bone bends far from the one before";
}
