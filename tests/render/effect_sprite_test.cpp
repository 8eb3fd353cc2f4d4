// The multi-effect sprite on the headless GL view: every module combination
// builds a working program, and each module's colour rule, texture units and
// timing show in the drawn pixels and the program's uniforms.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefPtr.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "src/effects/EffectModules.h"
#include "src/effects/MultiEffectSprite.h"
#include "tests/render/FrameReadback.h"

using namespace engine;

namespace {

struct Rgb {
  double r, g, b;
};

// A frame size, and the folder whose soul.png the noise modules load.
class EffectSpriteTest : public ::testing::Test {
 protected:
  void start(float width, float height, const char* noise = "flat") {
    view = GLView::createHeadless(width, height);
    ASSERT_NE(view, nullptr) << "no headless EGL context";
    view->retain();
    Director::getInstance()->setOpenGLView(view);
    FileUtils::getInstance()->setSearchPaths({std::string(EFFECT_FIXTURES) + "/" + noise + "/"});
    scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
  }
  void stop() {
    if (!view) return;
    Director::destroyInstance();
    for (Texture2D* t : textures) t->release();
    textures.clear();
    AutoreleasePool::getInstance()->clear();
    TextureCache::destroyInstance();
    GLProgramCache::destroyInstance();
    FileUtils::destroyInstance();
    view->release();
    view = nullptr;
    AutoreleasePool::getInstance()->clear();
  }
  void TearDown() override { stop(); }

  // A w x h picture, each pixel from colour(x, y), y counted from the top.
  template <typename F>
  Texture2D* picture(int w, int h, F colour) {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Color4B c = colour(x, y);
        rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
      }
    Texture2D* t = Texture2D::create();
    EXPECT_TRUE(t->initWithRGBA(rgba.data(), w, h));
    t->retain();
    textures.push_back(t);
    return t;
  }
  Texture2D* solid(Color4B c, int w = 16, int h = 16) {
    return picture(w, h, [c](int, int) { return c; });
  }

  // An effect sprite of the texture with its bottom left corner at (x, y).
  MultiEffectSprite* place(Texture2D* texture, int flags, float x = 0, float y = 0) {
    Sprite* source = Sprite::createWithTexture(texture);
    MultiEffectSprite* sprite = MultiEffectSprite::create(source, flags);
    EXPECT_NE(sprite, nullptr);
    if (!sprite) return nullptr;
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(x, y);
    scene->addChild(sprite);
    return sprite;
  }

  Frame frame(float dt = 1.f / 60) { return drawFrame(view, dt); }

  GLView* view = nullptr;
  Scene* scene = nullptr;
  std::vector<Texture2D*> textures;
};

Color4B toColor(const Rgb& c) {
  auto byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return Color4B(byte(c.r), byte(c.g), byte(c.b), 255);
}

Rgb unit(const Color4B& c) { return {c.r / 255.0, c.g / 255.0, c.b / 255.0}; }

// The sampler and float uniforms as the program holds them after a draw.
GLint samplerUnit(GLProgram* program, const char* name) {
  GLint value = -1;
  glGetUniformiv(program->getProgram(), program->getUniformLocation(name), &value);
  return value;
}
float uniformFloat(GLProgram* program, const char* name) {
  GLfloat value = -1;
  glGetUniformfv(program->getProgram(), program->getUniformLocation(name), &value);
  return value;
}

// Every combination of modules, on a small and a large frame, where the
// modules' texts differ.
TEST_F(EffectSpriteTest, EveryMaskBuildsAProgramOnBothFrameSizes) {
  for (float width : {480.f, 1334.f}) {
    SCOPED_TRACE(width);
    start(width, 320, "noise");
    Texture2D* texture = solid(Color4B(255, 255, 255, 255));
    std::vector<int> failed;
    for (int mask = 0; mask < 256; ++mask) {
      MultiEffectSprite* sprite = MultiEffectSprite::create(Sprite::createWithTexture(texture), mask);
      if (!sprite || !sprite->getShaderProgram()) failed.push_back(mask);
      AutoreleasePool::getInstance()->clear();
    }
    EXPECT_TRUE(failed.empty()) << failed.size() << " masks fail, the first " << failed.front();
    stop();
  }
}

TEST_F(EffectSpriteTest, OneModuleJoinsItsTextsAtTheirPlaces) {
  start(64, 32);
  MultiEffectSprite* sprite = place(solid(Color4B(255, 255, 255, 255)), 0x80);
  const std::string vert = sprite->combineVertShader();
  const size_t header = vert.find("#endif\n");
  const size_t define = vert.find("uniform mat4 mask_matrix;");
  const size_t mainHead = vert.find("void main()");
  const size_t texCoord = vert.find("v_texCoord = a_texCoord;");
  const size_t statements = vert.find("vec4 maskPos = CC_MVPMatrix * (mask_matrix * a_position);");
  ASSERT_NE(statements, std::string::npos);
  EXPECT_LT(header, define);
  EXPECT_LT(define, mainHead);
  EXPECT_LT(texCoord, statements);
  EXPECT_EQ(vert.substr(vert.size() - 3), "\n}\n");

  // Without modules: the plain textured, vertex-coloured sprite shader.
  MultiEffectSprite* plain = place(solid(Color4B(255, 255, 255, 255)), 0);
  EXPECT_EQ(plain->combineFragShader().find("u_"), plain->combineFragShader().find("u_texture"));
  EXPECT_EQ(plain->combineVertShader().find("mask"), std::string::npos);
}

TEST_F(EffectSpriteTest, SlotsFollowTheMask) {
  start(64, 32);
  MultiEffectSprite* sprite = place(solid(Color4B(255, 255, 255, 255)), 0x184);
  EXPECT_EQ(sprite->GetEffectFlags(), 0x184);
  EXPECT_NE(dynamic_cast<EffectGrayFading*>(sprite->GetEffectPtr(EFFECT_GRAY_FADING)), nullptr);
  EXPECT_NE(dynamic_cast<EffectMask*>(sprite->GetEffectPtr(EFFECT_MASK)), nullptr);
  for (int empty : {0, 1, 3, 4, 5, 6, 8, -1, 200})
    EXPECT_EQ(sprite->GetEffectPtr(static_cast<EFFECT_TYPE>(empty)), nullptr) << empty;
  auto* both = place(solid(Color4B(255, 255, 255, 255)), 0x60);
  EXPECT_EQ(static_cast<EffectBkgEffect*>(both->GetEffectPtr(EFFECT_BKG_SOUL_COLOR))->GetColorType(),
            EffectBkgEffect::COLOR_SOUL);
  EXPECT_EQ(static_cast<EffectBkgEffect*>(both->GetEffectPtr(EFFECT_BKG_NO_COLOR))->GetColorType(),
            EffectBkgEffect::COLOR_NONE);
}

TEST_F(EffectSpriteTest, NoModulesDrawLikeAPlainSprite) {
  start(64, 32);
  // Four opaque colours, so orientation and texture coordinates count too.
  Texture2D* texture = picture(8, 8, [](int x, int y) {
    return Color4B(x < 4 ? 250 : 10, y < 4 ? 200 : 40, uint8_t(30 * (x % 4) + 7 * y), 255);
  });
  Sprite* plain = Sprite::createWithTexture(texture);
  plain->setAnchorPoint(Vec2(0, 0));
  plain->setPosition(4, 4);
  plain->setColor(Color3B(200, 255, 128));
  scene->addChild(plain);
  MultiEffectSprite* effect = place(texture, 0, 36, 4);
  effect->setColor(Color3B(200, 255, 128));
  const Frame f = frame();
  for (int y = 4; y < 12; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_TRUE(nearWithin(f.at(36 + x, y), f.at(4 + x, y), 0)) << x << "," << y;
  // The effect sprite adds its one draw call to the frame's count.
  const unsigned withEffect = Director::getInstance()->getDrawCallsLastFrame();
  effect->setVisible(false);
  frame();
  EXPECT_EQ(Director::getInstance()->getDrawCallsLastFrame() + 1, withEffect);
}

// Add colour, grey and multiply at factor 0, 0.5 and 1 on the way up (a
// two-second fade over one-second frames) and back down.
TEST_F(EffectSpriteTest, FadesFollowTheirColourRules) {
  start(64, 32);
  const Color4B base(200, 100, 50, 255);
  const Rgb c = unit(base);
  const Rgb add = {40 / 255.0, 200 / 255.0, 1.0}, mul = {128 / 255.0, 1.0, 64 / 255.0};
  struct Case {
    EFFECT_TYPE type;
    Rgb (*rule)(const Rgb& c, const Rgb& add, const Rgb& mul, double f);
  };
  const Case cases[] = {
      {EFFECT_ADD_COLOR_FADING,
       [](const Rgb& c, const Rgb& a, const Rgb&, double f) {
         auto screen = [f](double x, double t) { return 1 - (1 - x) * (1 - t * f); };
         return Rgb{screen(c.r, a.r), screen(c.g, a.g), screen(c.b, a.b)};
       }},
      {EFFECT_GRAY_FADING,
       [](const Rgb& c, const Rgb&, const Rgb&, double f) {
         const double g = c.r * 0.299 + c.g * 0.587 + c.b * 0.114;
         return Rgb{g * f + c.r * (1 - f), g * f + c.g * (1 - f), g * f + c.b * (1 - f)};
       }},
      {EFFECT_MUL_COLOR_FADING,
       [](const Rgb& c, const Rgb&, const Rgb& m, double f) {
         return Rgb{c.r + (c.r * m.r - c.r) * f, c.g + (c.g * m.g - c.g) * f, c.b + (c.b * m.b - c.b) * f};
       }},
  };
  std::vector<MultiEffectSprite*> sprites;
  for (size_t i = 0; i < 3; ++i) {
    MultiEffectSprite* s = place(solid(base, 8, 8), 1 << cases[i].type, 4 + 12 * float(i), 4);
    sprites.push_back(s);
  }
  static_cast<EffectAddColorFading*>(sprites[0]->GetEffectPtr(EFFECT_ADD_COLOR_FADING))
      ->SetAddColor(Color3B(40, 200, 255));
  static_cast<EffectMulColorFading*>(sprites[2]->GetEffectPtr(EFFECT_MUL_COLOR_FADING))
      ->SetMulColor(Color3B(128, 255, 64));
  auto fading = [&](size_t i) { return static_cast<EffectFadingBase*>(sprites[i]->GetEffectPtr(cases[i].type)); };
  auto check = [&](double factor, const Frame& f) {
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(fading(i)->GetFactor(), float(factor)) << i;
      EXPECT_TRUE(nearWithin(f.at(8 + 12 * int(i), 8), toColor(cases[i].rule(c, add, mul, factor)), 2))
          << "module " << cases[i].type << " factor " << factor;
    }
  };
  check(0, frame());
  for (size_t i = 0; i < 3; ++i) fading(i)->StartFading(2);
  check(0.5, frame(1));
  check(1, frame(1));
  // Landing on 1 exactly keeps the rate for one more update, which stops it.
  EXPECT_TRUE(fading(0)->IsFading());
  check(1, frame(1));
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(fading(i)->IsFading());
  for (size_t i = 0; i < 3; ++i) fading(i)->RecoveryFading(2);
  check(0.5, frame(1));
  check(0, frame(1));
}

// Flat noise of pure blue: the tint is at full strength and the distortion
// moves a solid picture onto itself, so the colour can be worked out.
Rgb soulRule(const Rgb& c, bool small, double* alpha) {
  const Rgb soul = {0.5, 1, 1};
  Rgb t = {1 - (1 - c.r) * (1 - soul.r), 1 - (1 - c.g) * (1 - soul.g), 1 - (1 - c.b) * (1 - soul.b)};
  const double lift = small ? t.r : c.r;
  t = {t.r * 0.9 + 0.5 * soul.r * lift, t.g * 0.9 + 0.5 * soul.g * lift, t.b * 0.9 + 0.5 * soul.b * lift};
  *alpha = std::min(1.0, 0.1 + 0.9 * t.r);
  return t;
}

TEST_F(EffectSpriteTest, SoulAndBackgroundTintsOnBothFrameSizes) {
  for (float width : {480.f, 640.f}) {
    SCOPED_TRACE(width);
    start(width, 32);
    const bool small = width <= 480;
    const Color4B base(51, 102, 25, 255);
    const Rgb c = unit(base);
    MultiEffectSprite* soul = place(solid(base), 0x01, 0, 0);
    place(solid(base), 0x20, 20, 0);
    place(solid(base), 0x40, 40, 0);
    static_cast<EffectSoul*>(soul->GetEffectPtr(EFFECT_SOUL))->StartFading(0);
    const Frame f = frame();

    // The soul's colour and alpha, blended by source alpha over black.
    double alpha = 0;
    const Rgb s = soulRule(c, small, &alpha);
    auto over = [alpha](double v) { return std::min(1.0, v) * alpha; };
    EXPECT_TRUE(nearWithin(Color4B(f.at(8, 8).r, f.at(8, 8).g, f.at(8, 8).b, 255),
                           toColor({over(s.r), over(s.g), over(s.b)}), 2));
    // The background tint keeps the alpha; its lift reads the tinted red.
    Rgb t = {1 - (1 - c.r) * 0.5, 1, 1};
    t = {t.r * 0.9 + 0.25 * t.r, t.g * 0.9 + 0.5 * t.r, t.b * 0.9 + 0.5 * t.r};
    EXPECT_TRUE(nearWithin(f.at(28, 8), toColor(t), 2));
    // Distortion only: a solid picture stays as it is.
    EXPECT_TRUE(nearWithin(f.at(48, 8), base, 2));
    stop();
  }
}

// The noise times as the uniforms carry them, frame by frame.
TEST_F(EffectSpriteTest, NoiseModulesScrollAndTwistGrows) {
  start(640, 32);
  // One sprite each: in one program the background's distortion would
  // overwrite the others' colour and their uniforms would be unused.
  GLProgram* soul = place(solid(Color4B(255, 255, 255, 255)), 0x01)->getShaderProgram();
  GLProgram* twist = place(solid(Color4B(255, 255, 255, 255)), 0x10)->getShaderProgram();
  GLProgram* bkg = place(solid(Color4B(255, 255, 255, 255)), 0x20)->getShaderProgram();
  struct Step {
    float dt;
    float twistFactor, scroll;
  };
  const Step steps[] = {{1.f, 0.02f, 1.f / 30}, {1.5f, 0.05f, 2.5f / 30}, {10.f, 0.05f, 12.5f / 30},
                        {17.5f, 0.05f, 0.f}};
  for (const Step& step : steps) {
    frame(step.dt);
    EXPECT_NEAR(uniformFloat(twist, "u_twistFadingFactor"), step.twistFactor, 1e-5);
    EXPECT_NEAR(std::fmod(uniformFloat(twist, "u_twistFadingParam") + 1e-5f, 1.f), step.scroll, 1e-4);
    EXPECT_NEAR(std::fmod(uniformFloat(soul, "u_soulFactor") + 1e-5f, 1.f), step.scroll, 1e-4);
    EXPECT_NEAR(std::fmod(uniformFloat(bkg, "u_bkgEffectFactor") + 1e-5f, 1.f), step.scroll, 1e-4);
  }
}

// The mask is stretched over the frame, top row at the top: black on the
// left half and along the top quarter, white elsewhere.
TEST_F(EffectSpriteTest, MaskHalvesThePictureAndFollowsItsNode) {
  start(64, 32);
  Texture2D* maskPicture =
      picture(16, 8, [](int x, int y) { return x < 8 || y < 2 ? Color4B(0, 0, 0, 255) : Color4B(255, 255, 255, 255); });
  const Color4B base(60, 180, 240, 255);
  MultiEffectSprite* sprite = place(solid(base, 64, 32), 0x80);
  auto* module = static_cast<EffectMask*>(sprite->GetEffectPtr(EFFECT_MASK));
  const Color4B black(0, 0, 0, 255);

  // Nothing bound yet: the colour is unchanged.
  Frame f = frame();
  EXPECT_TRUE(nearWithin(f.at(10, 10), base, 2));

  // Held by the module alone once the frame has drained the pool.
  Sprite* mask = Sprite::createWithTexture(maskPicture);
  module->BindMask(mask);
  module->BindMask(nullptr);
  EXPECT_EQ(module->GetMaskSprite(), mask);
  f = frame();
  EXPECT_TRUE(nearWithin(f.at(10, 10), black, 2));
  EXPECT_TRUE(nearWithin(f.at(40, 10), base, 2));
  EXPECT_TRUE(nearWithin(f.at(40, 30), black, 2));

  // A follow node at world (16, 0) under a moved parent: the mask's edge moves
  // right by 16 pixels.
  Node* parent = Node::create();
  parent->setPosition(6, 0);
  Node* follow = Node::create();
  follow->setPosition(10, 0);
  parent->addChild(follow);
  scene->addChild(parent);
  module->SetMaskMoveRelate(follow);
  EXPECT_EQ(module->GetMaskOffset(), Vec2(16, 0));
  f = frame();
  EXPECT_TRUE(nearWithin(f.at(40, 10), black, 2));
  EXPECT_TRUE(nearWithin(f.at(52, 10), base, 2));

  // A follow node that dies counts as none, also once a new node takes its
  // address.
  const void* followAddress = follow;
  parent->removeFromParent();
  AutoreleasePool::getInstance()->clear();
  EXPECT_EQ(module->GetFollowNode(), nullptr);
  std::vector<RefPtr<Node>> newcomers;
  for (int i = 0; i < 64 && (newcomers.empty() || newcomers.back().get() != followAddress); ++i)
    newcomers.emplace_back(Node::create());
  EXPECT_EQ(module->GetFollowNode(), nullptr);
  f = frame();
  EXPECT_TRUE(nearWithin(f.at(40, 10), base, 2));

  module->m_enabled = false;
  f = frame();
  EXPECT_TRUE(nearWithin(f.at(10, 10), base, 2));
}

TEST_F(EffectSpriteTest, SoulTakesUnitOneAndMaskUnitTwo) {
  start(640, 32);
  Texture2D* maskTexture = solid(Color4B(255, 255, 255, 255));
  MultiEffectSprite* sprite = place(solid(Color4B(90, 90, 90, 255)), 0x81);
  auto* mask = static_cast<EffectMask*>(sprite->GetEffectPtr(EFFECT_MASK));
  mask->BindMask(Sprite::createWithTexture(maskTexture));
  auto* soul = static_cast<EffectSoul*>(sprite->GetEffectPtr(EFFECT_SOUL));
  ASSERT_NE(soul->GetNoiseSprite(), nullptr);
  frame();
  GLProgram* program = sprite->getShaderProgram();
  EXPECT_EQ(samplerUnit(program, "u_texture"), 0);
  EXPECT_EQ(samplerUnit(program, "u_soulTex"), 1);
  EXPECT_EQ(samplerUnit(program, "u_maskTex"), 2);
  EXPECT_EQ(GLStateCache::boundTexture(0), sprite->getTexture()->getName());
  EXPECT_EQ(GLStateCache::boundTexture(1), soul->GetNoiseSprite()->getTexture()->getName());
  EXPECT_EQ(GLStateCache::boundTexture(2), maskTexture->getName());
  const TexParams& noise = soul->GetNoiseSprite()->getTexture()->getTexParameters();
  EXPECT_EQ(noise.wrapS, GLenum(GL_REPEAT));
  EXPECT_EQ(noise.wrapT, GLenum(GL_REPEAT));
}

// A blend function set on the sprite does not change how it is drawn.
TEST_F(EffectSpriteTest, SpriteBlendSettingIsIgnored) {
  start(64, 32);
  const Color4B base(120, 60, 200, 255);
  MultiEffectSprite* sprite = place(solid(base), 0x04);
  sprite->setBlendFunc(BlendFunc{GL_ZERO, GL_ONE});
  EXPECT_TRUE(nearWithin(frame().at(8, 8), base, 2));
}

// Without a picture, without a texture, or re-initialised from a file.
TEST_F(EffectSpriteTest, CreationAndReinitialisation) {
  start(64, 32);
  EXPECT_EQ(MultiEffectSprite::create(static_cast<const char*>(nullptr), 0), nullptr);
  EXPECT_EQ(MultiEffectSprite::create("missing.png", 0x04), nullptr);
  EXPECT_EQ(MultiEffectSprite::create(static_cast<Sprite*>(nullptr), 0x04), nullptr);

  // A source without a texture gives a sprite that has no program and draws nothing.
  Sprite* bare = Sprite::createWithTexture(nullptr, Rect(0, 0, 8, 8));
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->getTexture(), nullptr);
  MultiEffectSprite* empty = MultiEffectSprite::create(bare, 0x04);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->getShaderProgram(), nullptr);
  scene->addChild(empty);
  EXPECT_TRUE(nearWithin(frame().at(4, 4), Color4B(0, 0, 0, 255), 0));
  EXPECT_EQ(Director::getInstance()->getDrawCallsLastFrame(), 0u);

  // From a file: the engine's file initialiser reaches the override, and the
  // program, then and after a new file, is the one of its kind.
  MultiEffectSprite* fromFile = MultiEffectSprite::create("soul.png", 0x04);
  ASSERT_NE(fromFile, nullptr);
  GLProgram* grey = place(solid(Color4B(255, 255, 255, 255)), 0x04)->getShaderProgram();
  EXPECT_EQ(fromFile->getShaderProgram(), grey);
  EXPECT_NE(grey, GLProgramCache::getInstance()->getProgram(GLProgramCache::kPositionTextureColor));
  EXPECT_GE(grey->getUniformLocation("u_grayFactor"), 0);
  EXPECT_TRUE(fromFile->initWithFile("soul.png"));
  EXPECT_EQ(fromFile->getShaderProgram(), grey);

  // Updates run from initialisation on, before the sprite is in a scene.
  static_cast<EffectFadingBase*>(fromFile->GetEffectPtr(EFFECT_GRAY_FADING))->StartFading(2);
  fromFile->retain();
  frame(1);
  EXPECT_FLOAT_EQ(static_cast<EffectFadingBase*>(fromFile->GetEffectPtr(EFFECT_GRAY_FADING))->GetFactor(), 0.5f);
  fromFile->release();
}

// One program per kind of sprite (its modules), shared by every sprite of
// that kind, each drawn with its own values.
TEST_F(EffectSpriteTest, SpritesOfOneKindShareAProgramAndDrawTheirOwnValues) {
  start(128, 32);
  std::vector<GLProgram*> kinds;
  for (int mask : {0x00, 0x04, 0x0E, 0x81, 0x104}) {
    GLProgram* first = place(solid(Color4B(255, 255, 255, 255)), mask)->getShaderProgram();
    ASSERT_NE(first, nullptr) << mask;
    EXPECT_EQ(place(solid(Color4B(9, 9, 9, 255)), mask)->getShaderProgram(), first) << mask;
    kinds.push_back(first);
  }
  // Bits above the modules' make no other kind.
  EXPECT_EQ(kinds[4], kinds[1]);
  kinds.pop_back();
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(std::unique(kinds.begin(), kinds.end()), kinds.end());
  scene->removeAllChildren();

  // Grey at factors 0, 0.5 and 1, the last one scaled and turned a quarter
  // about its centre, and two masked sprites, one with the mask off.
  const Color4B base(200, 100, 50, 255);
  const double g = (200 * 0.299 + 100 * 0.587 + 50 * 0.114) / 255;
  const Rgb c = unit(base);
  auto greyAt = [&](double f) {
    return toColor({g * f + c.r * (1 - f), g * f + c.g * (1 - f), g * f + c.b * (1 - f)});
  };
  // Drawn before them, off their places: a plain sprite queued in the batch
  // when the soul binds its noise on unit 1.
  Sprite* plain = Sprite::createWithTexture(solid(base, 4, 4));
  plain->setPosition(100, 28);
  scene->addChild(plain);
  place(solid(base, 4, 4), 0x01, 110, 26);
  MultiEffectSprite* greys[3];
  for (int i = 0; i < 3; ++i) greys[i] = place(solid(base, 8, 8), 0x04, 4 + 12 * float(i), 4);
  auto fading = [&](int i) { return static_cast<EffectFadingBase*>(greys[i]->GetEffectPtr(EFFECT_GRAY_FADING)); };
  fading(1)->StartFading(2);
  fading(2)->StartFading(0);
  greys[2]->setAnchorPoint(Vec2(0.5f, 0.5f));
  greys[2]->setPosition(40, 16);
  greys[2]->setScale(2);
  greys[2]->setRotation(90);
  Texture2D* black = solid(Color4B(0, 0, 0, 255));
  MultiEffectSprite* masked[2];
  for (int i = 0; i < 2; ++i) {
    masked[i] = place(solid(base, 8, 8), 0x80, 64 + 12 * float(i), 4);
    static_cast<EffectMask*>(masked[i]->GetEffectPtr(EFFECT_MASK))->BindMask(Sprite::createWithTexture(black));
  }
  static_cast<EffectMask*>(masked[1]->GetEffectPtr(EFFECT_MASK))->m_enabled = false;
  while (glGetError() != GL_NO_ERROR) {
  }
  const Frame f = frame(1);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_TRUE(nearWithin(f.at(100, 28), base, 2));
  EXPECT_TRUE(nearWithin(f.at(8, 8), greyAt(0), 2));
  EXPECT_TRUE(nearWithin(f.at(20, 8), greyAt(0.5), 2));
  // 16 by 16 about (40, 16): its corners in, the frame's beyond them black.
  for (auto [x, y] : {std::pair{32, 8}, {47, 8}, {32, 23}, {47, 23}, {40, 16}})
    EXPECT_TRUE(nearWithin(f.at(x, y), greyAt(1), 2)) << x << "," << y;
  for (auto [x, y] : {std::pair{30, 16}, {49, 16}, {40, 6}, {40, 25}})
    EXPECT_TRUE(nearWithin(f.at(x, y), Color4B(0, 0, 0, 255), 2)) << x << "," << y;
  EXPECT_TRUE(nearWithin(f.at(68, 8), Color4B(0, 0, 0, 255), 2));
  EXPECT_TRUE(nearWithin(f.at(80, 8), base, 2));
}

}  // namespace
