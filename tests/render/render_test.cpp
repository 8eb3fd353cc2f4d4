/*
 * Draws small scenes through the engine and checks the pixels read back, along with the state of
 * the texture, program, glyph and GL caches. The fixture opens a 64x32 stage before each test and
 * closes it afterwards; a test hangs nodes under the scene, draws a frame and samples chosen
 * points of it. Frame coordinates start at the lower left corner, so row 0 of a picture ends up at
 * the highest y of its sprite. Tests of raw GL state skip the scene and read the framebuffer
 * themselves. Label tests count inked pixels instead, since exact glyph shapes depend on the font.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/render/DrawPrimitives.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/GLView.h"
#include "engine/render/GlyphCache.h"
#include "engine/render/MatrixStack.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/BMFontConfiguration.h"
#include "engine/scene/Director.h"
#include "engine/scene/LabelBMFont.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayoutReader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "src/ui/DebugRectNode.h"
#include "src/ui/DuckScrollView.h"
#include "src/ui/UnpagedScrollView.h"
#include "tests/render/FrameReadback.h"

using namespace engine;

namespace {

// Black doubles as the background: where a test expects kBlack, nothing may have been drawn.
constexpr Color4B kRed(255, 0, 0, 255);
constexpr Color4B kGreen(0, 255, 0, 255);
constexpr Color4B kBlue(0, 0, 255, 255);
constexpr Color4B kBlack(0, 0, 0, 255);

::testing::AssertionResult near(const Color4B& got, const Color4B& want, int tolerance = 2) {
  // The default tolerance of 2 leaves room for rounding in blending: 0.6 * 0.5 * 255 is 76.5,
  // which may be stored as 76 or 77.
  return nearWithin(got, want, tolerance);
}


// The stage state used here (view, scene, textures) comes from the base class. A test that needs
// another frame size has to close this stage and open its own, as the glyph quad test does.
class RenderTest : public HeadlessSceneTest {
 protected:
  void SetUp() override {
    // A fatal failure while opening the stage also ends SetUp, and googletest then skips the test
    // body, so no test runs with a half-opened view.
    ASSERT_NO_FATAL_FAILURE(openStage(64, 32));
  }
  void TearDown() override {
    closeStage();
  }

  // The leading :: is needed: inside the class the member's name hides the free function that
  // takes a view.
  Frame drawFrame() { return ::drawFrame(view); }

  // The data must hold w * h * 4 bytes, as only a bare pointer is passed on with the size. The
  // checks are EXPECT and not ASSERT because a function that returns a value cannot use
  // googletest's fatal assertions.
  Texture2D* texture(int w, int h, const std::vector<unsigned char>& rgba) {
    Texture2D* t = Texture2D::create();
    EXPECT_TRUE(t->initWithRGBA(rgba.data(), w, h));
    // Frames drain the autorelease pool; the test keeps its textures.
    t->retain();
    textures.push_back(t);
    return t;
  }

};

TEST_F(RenderTest, SpriteFromFileLandsOnItsPixels) {
  // Left half red, right half green, top row blue: orientation and place at once.
  const std::string path = writePng("halves.png", 8, 4, pixels(8, 4, [](int x, int y) {
                                      return y == 0 ? kBlue : (x < 4 ? kRed : kGreen);
                                    }));
  Sprite* sprite = Sprite::create(path);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->getContentSize(), Size(8, 4));
  // With the anchor in the lower left corner the 8x4 picture covers exactly x 20..27 and y 10..13,
  // which the samples below rely on.
  sprite->setAnchorPoint(Vec2(0, 0));
  sprite->setPosition(20, 10);
  scene->addChild(sprite);

  const Frame f = drawFrame();
  EXPECT_TRUE(near(f.at(20, 10), kRed));
  EXPECT_TRUE(near(f.at(23, 12), kRed));
  EXPECT_TRUE(near(f.at(24, 10), kGreen));
  EXPECT_TRUE(near(f.at(27, 12), kGreen));
  // y 13 is the sprite's highest row, so blue here shows that the picture is not upside down. The
  // four black samples after it each lie one pixel outside a different side.
  EXPECT_TRUE(near(f.at(22, 13), kBlue));
  EXPECT_TRUE(near(f.at(19, 10), kBlack));
  EXPECT_TRUE(near(f.at(28, 10), kBlack));
  EXPECT_TRUE(near(f.at(22, 9), kBlack));
  EXPECT_TRUE(near(f.at(22, 14), kBlack));
}

TEST_F(RenderTest, MissingPictureGivesNoSprite) {
  EXPECT_EQ(Sprite::create("/nonexistent/picture.png"), nullptr);
  // A failed load must not leave an entry behind under the missing path.
  EXPECT_EQ(TextureCache::getInstance()->size(), 0u);
}

TEST_F(RenderTest, ColourOpacityAndBlending) {
  Texture2D* white = texture(4, 4, pixels(4, 4, [](int, int) { return Color4B(255, 255, 255, 255); }));
  struct Case {
    const char* name;
    Color3B under, over;
    uint8_t opacity;
    BlendFunc blend;
    Color4B want;
  };
  // The expected values follow from colours multiplied by their opacity before blending. At
  // opacity 128 red arrives as (128, 0, 0, 128); with ONE, ONE_MINUS_SRC_ALPHA the blue below
  // keeps 255 * 127 / 255 = 127, giving (128, 0, 127, 255). With ONE, ZERO the source replaces the
  // ground, so its own alpha of 128 stays in the frame.
  const Case cases[] = {
      {"opaque covers", {0, 0, 255}, {255, 0, 0}, 255, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, kRed},
      {"half opacity mixes", {0, 0, 255}, {255, 0, 0}, 128, {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, {128, 0, 127, 255}},
      {"additive adds", {0, 0, 255}, {255, 0, 0}, 255, {GL_ONE, GL_ONE}, {255, 0, 255, 255}},
      {"blending off replaces", {0, 0, 255}, {0, 255, 0}, 128, {GL_ONE, GL_ZERO}, {0, 128, 0, 128}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the sprites of earlier cases would stay below and show through the translucent
    // ones.
    scene->removeAllChildren();
    Sprite* under = Sprite::createWithTexture(white);
    under->setColor(c.under);
    under->setPosition(10, 10);
    Sprite* over = Sprite::createWithTexture(white);
    over->setColor(c.over);
    over->setOpacity(c.opacity);
    over->setBlendFunc(c.blend);
    over->setPosition(10, 10);
    scene->addChild(under);
    scene->addChild(over);
    EXPECT_TRUE(near(drawFrame().at(10, 10), c.want));
  }
}

TEST_F(RenderTest, PlainSpriteShowsItsColourAndTextureRectPicksPixels) {
  Sprite* plain = Sprite::create();
  // With no picture to take a size from, the rect gives the sprite its 6x6 points. Centred on (5,
  // 5) it covers 2..7 both ways, so (2, 2) is its corner pixel and (1, 1) is just outside.
  plain->setTextureRect(Rect(0, 0, 6, 6));
  plain->setColor(Color3B(0, 255, 0));
  plain->setPosition(5, 5);
  scene->addChild(plain);
  // A 4x1 strip; the rect takes its third pixel only.
  const Color4B strip[4] = {kRed, kRed, kBlue, kRed};
  Texture2D* t = texture(4, 1, pixels(4, 1, [&](int x, int) { return strip[x]; }));
  t->setAliasTexParameters();  // no bleeding from the neighbours when scaled up
  Sprite* part = Sprite::createWithTexture(t, Rect(2, 0, 1, 1));
  // One texel becomes 6x6 pixels around (40, 10): x 37..42 and y 7..12. The samples test near two
  // opposite corners and one pixel to the left.
  part->setScale(6);
  part->setPosition(40, 10);
  scene->addChild(part);

  const Frame f = drawFrame();
  EXPECT_TRUE(near(f.at(5, 5), kGreen));
  EXPECT_TRUE(near(f.at(2, 2), kGreen));
  EXPECT_TRUE(near(f.at(1, 1), kBlack));
  EXPECT_TRUE(near(f.at(38, 8), kBlue));
  EXPECT_TRUE(near(f.at(42, 12), kBlue));
  EXPECT_TRUE(near(f.at(36, 10), kBlack));
}

TEST_F(RenderTest, ChildrenDrawThroughTheirParentsTransforms) {
  Texture2D* white = texture(2, 2, pixels(2, 2, [](int, int) { return Color4B(255, 255, 255, 255); }));
  Node* parent = Node::create();
  parent->setPosition(30, 4);
  parent->setScale(2);
  scene->addChild(parent);
  Sprite* child = Sprite::createWithTexture(white);
  child->setAnchorPoint(Vec2(0, 0));
  // The parent's scale applies to the offset as well as to the size: 30 + 3 * 2 = 36, 4 + 2 * 2 =
  // 8, and 2 * 2 = 4 pixels a side.
  child->setPosition(3, 2);  // (36, 8) in the frame, 4x4 pixels
  child->setColor(Color3B(255, 0, 0));
  parent->addChild(child);
  Sprite* turned = Sprite::createWithTexture(white);
  turned->setAnchorPoint(Vec2(0, 0));
  turned->setRotation(90);  // clockwise: the 2x2 square hangs below its position
  turned->setPosition(10, 20);
  turned->setColor(Color3B(0, 0, 255));
  scene->addChild(turned);

  const Frame f = drawFrame();
  EXPECT_TRUE(near(f.at(36, 8), kRed));
  EXPECT_TRUE(near(f.at(39, 11), kRed));
  EXPECT_TRUE(near(f.at(40, 12), kBlack));
  EXPECT_TRUE(near(f.at(35, 7), kBlack));
  // Turned about its lower left corner, the square covers x 10..11 and y 18..19, so its own
  // position (10, 20) is already outside it.
  EXPECT_TRUE(near(f.at(10, 18), kBlue));
  EXPECT_TRUE(near(f.at(11, 19), kBlue));
  EXPECT_TRUE(near(f.at(10, 20), kBlack));
  // Drawing nested nodes has to pop as often as it pushes; a leftover matrix would shift what is
  // drawn next.
  EXPECT_EQ(MatrixStack::depth(MatrixMode::ModelView), 1u);
}

TEST_F(RenderTest, NotificationNodeDrawsOverTheScene) {
  Texture2D* white = texture(2, 2, pixels(2, 2, [](int, int) { return Color4B(255, 255, 255, 255); }));
  Sprite* below = Sprite::createWithTexture(white);
  below->setColor(Color3B(255, 0, 0));
  below->setPosition(10, 10);
  scene->addChild(below);
  Sprite* above = Sprite::createWithTexture(white);
  above->setColor(Color3B(0, 255, 0));
  above->setPosition(10, 10);
  // The node is handed to the Director and not added to the scene. Both sprites have the same size
  // and place, so only the drawing order decides which colour is seen.
  Director::getInstance()->setNotificationNode(above);
  EXPECT_TRUE(near(drawFrame().at(10, 10), kGreen));
}

TEST_F(RenderTest, BatchNodeDrawsItsSpritesFromTheAtlas) {
  Texture2D* t = texture(2, 1, pixels(2, 1, [](int x, int) { return x == 0 ? kRed : kGreen; }));
  t->setAliasTexParameters();
  SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(t);
  batch->setPosition(10, 0);
  scene->addChild(batch);
  Sprite* left = Sprite::createWithTexture(t, Rect(0, 0, 1, 1));
  left->setScale(4);
  left->setPosition(4, 10);  // frame (14, 10)
  Sprite* right = Sprite::createWithTexture(t, Rect(1, 0, 1, 1));
  right->setScale(4);
  right->setPosition(20, 10);  // frame (30, 10)
  batch->addChild(left);
  batch->addChild(right);
  // A batch draws from a single texture, so a sprite with another one is refused: the count below
  // stays at 2.
  Sprite* stranger = Sprite::createWithTexture(texture(1, 1, {255, 255, 255, 255}));
  batch->addChild(stranger);
  EXPECT_EQ(batch->getChildrenCount(), 2u);

  const Frame f = drawFrame();
  // One quad for each accepted child; the refused sprite must not take a place in the atlas.
  EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2u);
  EXPECT_TRUE(near(f.at(14, 10), kRed));
  EXPECT_TRUE(near(f.at(30, 10), kGreen));
  EXPECT_TRUE(near(f.at(22, 10), kBlack));
  // The atlas follows a moved child at the next frame.
  right->setPosition(40, 20);
  const Frame g = drawFrame();
  EXPECT_TRUE(near(g.at(30, 10), kBlack));
  EXPECT_TRUE(near(g.at(50, 20), kGreen));
}

TEST_F(RenderTest, BatchedChildSpritesFollowTheirParentAndItsVisibility) {
  Texture2D* t = texture(2, 1, pixels(2, 1, [](int x, int) { return x == 0 ? kRed : kGreen; }));
  t->setAliasTexParameters();
  SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(t);
  scene->addChild(batch);
  Sprite* parent = Sprite::createWithTexture(t, Rect(0, 0, 1, 1));
  parent->setAnchorPoint(Vec2(0, 0));
  parent->setPosition(10, 10);
  parent->setScale(4);  // frame (10, 10)-(14, 14)
  batch->addChild(parent);
  Sprite* child = Sprite::createWithTexture(t, Rect(1, 0, 1, 1));
  child->setAnchorPoint(Vec2(0, 0));
  // The parent's scale of 4 gives 10 + 3 * 4 = 22 for the left edge. The gap from 14 to 22 is
  // sampled at x 18.
  child->setPosition(3, 0);  // in the parent's space: frame (22, 10)-(26, 14)
  parent->addChild(child);
  EXPECT_EQ(child->getBatchNode(), batch);
  // The rule of one texture also holds further down the tree: a batched sprite refuses a child
  // whose texture is not the batch's.
  parent->addChild(Sprite::createWithTexture(texture(1, 1, {255, 255, 255, 255})));
  EXPECT_EQ(parent->getChildrenCount(), 1u);

  const Frame f = drawFrame();
  EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2u);
  // The child's quad comes after its parent's, which puts it on top where they overlap.
  EXPECT_EQ(child->getAtlasIndex(), 1u);
  EXPECT_TRUE(near(f.at(11, 11), kRed));
  EXPECT_TRUE(near(f.at(23, 11), kGreen));
  EXPECT_TRUE(near(f.at(18, 11), kBlack));

  // Only the parent's flag changes. Batched sprites are not drawn by walking the tree, so the
  // child has to learn from its parent that it is hidden.
  parent->setVisible(false);
  const Frame g = drawFrame();
  EXPECT_TRUE(child->shouldBeHidden());
  EXPECT_TRUE(near(g.at(11, 11), kBlack));
  EXPECT_TRUE(near(g.at(23, 11), kBlack));
}

TEST_F(RenderTest, ScissorInPointsUnderEachPolicy) {
  struct Case {
    const char* name;
    Size design;
    ResolutionPolicy policy;
    Rect points;
    Rect pixels;  // expected box in frame pixels
  };
  // Each box is points * scale + offset in the 64x32 frame. Exact fit: scale 2 both ways, so (2,
  // 2, 8, 4) doubles. Show all: the lesser scale, 32 / 32 = 1, with bars of (64 - 32) / 2 = 16, so
  // x is 18. No border: the greater scale, 64 / 64 = 1, and 32 of the 64 rows cut, 16 at the
  // bottom, so y is 20 - 16 = 4.
  const Case cases[] = {
      {"exact fit", {32, 16}, ResolutionPolicy::EXACT_FIT, {2, 2, 8, 4}, {4, 4, 16, 8}},
      {"show all", {32, 32}, ResolutionPolicy::SHOW_ALL, {2, 2, 8, 4}, {18, 2, 8, 4}},
      {"no border", {64, 64}, ResolutionPolicy::NO_BORDER, {2, 20, 8, 4}, {2, 4, 8, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
    // The clear to black comes before the scissor test is enabled, because glClear honours the
    // scissor and would otherwise leave the rest of the frame as the last case had it.
    view->clear(Color4F(0, 0, 0, 1));
    glEnable(GL_SCISSOR_TEST);
    view->setScissorInPoints(c.points.origin.x, c.points.origin.y, c.points.size.width, c.points.size.height);
    // The rectangle reads back in the points it was given, whatever the policy's scale and offset.
    EXPECT_EQ(view->getScissorRect(), c.points);
    glClearColor(1, 0, 0, 1);
    // Clearing to red under the scissor paints exactly the clipped box, so no geometry is needed
    // to see it.
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    Frame f;
    f.width = 64;
    f.height = 32;
    f.rgba.resize(64 * 32 * 4);
    // Read directly, since drawing a frame of the scene would replace the pixels under test.
    glReadPixels(0, 0, 64, 32, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
    const Rect& p = c.pixels;
    // The largest coordinates are exclusive, hence the - 1 for the last pixel inside. The black
    // samples lie one pixel past the left, right and upper sides.
    EXPECT_TRUE(near(f.at(int(p.getMinX()), int(p.getMinY())), kRed));
    EXPECT_TRUE(near(f.at(int(p.getMaxX()) - 1, int(p.getMaxY()) - 1), kRed));
    EXPECT_TRUE(near(f.at(int(p.getMinX()) - 1, int(p.getMinY())), kBlack));
    EXPECT_TRUE(near(f.at(int(p.getMaxX()), int(p.getMaxY()) - 1), kBlack));
    EXPECT_TRUE(near(f.at(int(p.getMinX()), int(p.getMaxY())), kBlack));
  }
}

TEST_F(RenderTest, MatrixStackPushPop) {
  MatrixStack::reset();
  const MatrixMode mv = MatrixMode::ModelView;
  MatrixStack::multiply(mv, Mat4::translation(5, 0));
  MatrixStack::push(mv);
  EXPECT_EQ(MatrixStack::depth(mv), 2u);
  EXPECT_EQ(MatrixStack::top(mv), Mat4::translation(5, 0));
  MatrixStack::multiply(mv, Mat4::scaling(2, 2));
  // A multiplied matrix acts on the point before those already on the stack: (1, 1) is scaled to
  // (2, 2), then moved by 5 to (7, 2). The other order would give (12, 2).
  EXPECT_EQ(MatrixStack::top(mv).transformPoint(Vec2(1, 1)), Vec2(7, 2));
  MatrixStack::pop(mv);
  EXPECT_EQ(MatrixStack::top(mv), Mat4::translation(5, 0));
  MatrixStack::pop(mv);  // the bottom stays
  EXPECT_EQ(MatrixStack::depth(mv), 1u);
  EXPECT_EQ(MatrixStack::depth(MatrixMode::Projection), 1u);

  // A drawing between push and pop moves; after the pop it does not.
  Director::getInstance()->runWithScene(Scene::create());
  view->clear(Color4F(0, 0, 0, 1));
  MatrixStack::reset();
  // One unit equals one pixel of the 64x32 frame under this projection, so the rectangles below
  // can be given in frame coordinates.
  MatrixStack::load(MatrixMode::Projection, MatrixStack::ortho(0, 64, 0, 32));
  MatrixStack::push(mv);
  MatrixStack::multiply(mv, Mat4::translation(30, 0));
  // Moved by 30, the red square covers x 30..33 at the bottom. (1, 1) would be red if the matrix
  // were ignored, and (31, 21) would be blue if the pop had not restored the old one.
  DrawPrimitives::drawSolidRect(Vec2(0, 0), Vec2(4, 4), Color4F(1, 0, 0, 1));
  MatrixStack::pop(mv);
  DrawPrimitives::drawSolidRect(Vec2(0, 20), Vec2(4, 24), Color4F(0, 0, 1, 1));
  Frame f;
  f.width = 64;
  f.height = 32;
  f.rgba.resize(64 * 32 * 4);
  glReadPixels(0, 0, 64, 32, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
  EXPECT_TRUE(near(f.at(31, 1), kRed));
  EXPECT_TRUE(near(f.at(1, 1), kBlack));
  EXPECT_TRUE(near(f.at(1, 21), kBlue));
  EXPECT_TRUE(near(f.at(31, 21), kBlack));
}

TEST_F(RenderTest, ShaderProgramsCompileAfterTheHeaderAndReportErrors) {
  // The sources lean on the header: the vertex shader uses CC_MVPMatrix without declaring it, and
  // the fragment shader names no float precision, for which GLSL ES has no default in that stage.
  GLProgram* program = GLProgram::createWithByteArrays(
      "attribute vec4 a_position; void main() { gl_Position = CC_MVPMatrix * a_position; }",
      "uniform vec4 u_tint; void main() { gl_FragColor = u_tint; }");
  ASSERT_NE(program, nullptr);
  EXPECT_GE(program->getUniformLocation("CC_MVPMatrix"), 0);
  EXPECT_GE(program->getUniformLocation("u_tint"), 0);
  // An unknown uniform gives -1, as in GL itself, where setting location -1 is silently ignored.
  EXPECT_EQ(program->getUniformLocation("u_missing"), -1);
  // Position has to sit in its fixed slot, because vertex data is set up by slot number and not by
  // asking each program.
  EXPECT_EQ(program->getAttribLocation("a_position"), GLint(GLProgram::kVertexAttribPosition));
  program->use();
  // The program must become current through the state cache; otherwise the cache would go on
  // believing in the old one and skip a needed switch later.
  EXPECT_EQ(GLStateCache::currentProgram(), program->getProgram());

  // A shader that does not compile gives null and no half-made program, so callers have one thing
  // to check.
  EXPECT_EQ(GLProgram::createWithByteArrays("void main() { gl_Position = undefined_thing; }",
                                            "void main() { gl_FragColor = vec4(1.0); }"),
            nullptr);

  GLProgramCache* cache = GLProgramCache::getInstance();
  GLProgram* builtIn = cache->getProgram(GLProgramCache::kPositionTextureColor);
  ASSERT_NE(builtIn, nullptr);
  // The same pointer the second time means that the program was compiled once and kept.
  EXPECT_EQ(cache->getProgram(GLProgramCache::kPositionTextureColor), builtIn);
  EXPECT_EQ(cache->getProgram("no such program"), nullptr);
  cache->addProgram(program, "tint");
  EXPECT_EQ(cache->getProgram("tint"), program);
  GLProgramCache::destroyInstance();
  // The new instance starts empty: built-in programs are made when they are first asked for, and
  // the added "tint" went with the old cache.
  EXPECT_EQ(GLProgramCache::getInstance()->size(), 0u);
}

TEST_F(RenderTest, StateCacheSkipsRepeatsAndResetsBlending) {
  GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE);
  // Code that sets GL directly...
  glBlendFunc(GL_ZERO, GL_ZERO);
  GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE);  // cached: no GL call
  GLint src = 0;
  glGetIntegerv(GL_BLEND_SRC_RGB, &src);
  // GL still has the value set behind the cache's back, which proves that the repeated call above
  // never reached it. This is why code that calls GL directly must be followed by a reset.
  EXPECT_EQ(src, GL_ZERO);
  // ...is undone by the reset to the cache.
  GLStateCache::blendResetToCache();
  glGetIntegerv(GL_BLEND_SRC_RGB, &src);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  GLStateCache::blendFunc(GL_ONE, GL_ZERO);
  // ONE, ZERO means the source simply replaces the ground, so the cache turns blending off for
  // that pair.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  GLuint names[2];
  glGenTextures(2, names);
  GLStateCache::bindTexture2DN(1, names[1]);
  GLStateCache::bindTexture2DN(0, names[0]);
  EXPECT_EQ(GLStateCache::boundTexture(1), names[1]);
  EXPECT_EQ(GLStateCache::boundTexture(0), names[0]);
  // Deleting has to clear the unit that holds the name. GL may hand out the same name again, and a
  // stale entry would make the cache skip binding the new texture.
  GLStateCache::deleteTexture(names[1]);
  EXPECT_EQ(GLStateCache::boundTexture(1), 0u);
  GLStateCache::deleteTexture(names[0]);

  GLStateCache::enableVertexAttribs(GLStateCache::kVertexAttribFlagPosition | GLStateCache::kVertexAttribFlagColor);
  GLint enabled = 0;
  glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 1);
  // The flags are the whole wanted set and not an addition to it: leaving colour out switches
  // attribute 1 off again, so no later draw reads from an old colour array.
  GLStateCache::enableVertexAttribs(GLStateCache::kVertexAttribFlagPosition);
  glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  EXPECT_EQ(enabled, 0);
}

// Keeps the keys in the order they were reported, so that one comparison covers order, repeats and
// omissions.
struct RecordingWatcher : TextureCacheListener {
  std::vector<std::string> keys;
  void OnTextureCached(Texture2D*, const std::string& key) override { keys.push_back(key); }
};

TEST_F(RenderTest, TextureCacheLoadsOnceTellsItsWatcherAndDropsUnused) {
  const std::string a = writePng("a.png", 2, 2, pixels(2, 2, [](int, int) { return kRed; }));
  const std::string b = writePng("b.png", 4, 2, pixels(4, 2, [](int, int) { return kGreen; }));
  TextureCache* cache = TextureCache::getInstance();
  RecordingWatcher watcher;
  cache->setListener(&watcher);
  Texture2D* ta = cache->addImage(a);
  ASSERT_NE(ta, nullptr);
  EXPECT_EQ(cache->addImage(a), ta);
  Texture2D* tb = cache->addImage(b);
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(tb->getPixelsWide(), 4);
  // Three successful calls but two reports: the repeated one for the first picture was served from
  // the cache and told the watcher nothing.
  EXPECT_EQ(watcher.keys, (std::vector<std::string>{a, b}));
  EXPECT_EQ(cache->addImage("/nonexistent.png"), nullptr);

  Sprite* user = Sprite::createWithTexture(tb);
  user->retain();
  // Objects made by the create calls are still held by the pool. Clearing it leaves the sprite,
  // retained above, as the user of the second texture, while the first has no holder but the
  // cache.
  AutoreleasePool::getInstance()->clear();
  cache->removeUnusedTextures();
  EXPECT_EQ(cache->getTextureForKey(a), nullptr);
  EXPECT_EQ(cache->getTextureForKey(b), tb);
  user->release();
  // With the sprite gone the second texture is unused too, and the cache must end up empty.
  cache->removeUnusedTextures();
  EXPECT_EQ(cache->size(), 0u);
  // The watcher lives on the stack and the cache is shared, so the pointer is taken back before
  // the function returns.
  cache->setListener(nullptr);
}

TEST_F(RenderTest, TextureParametersAndRepeatWrap) {
  Texture2D* odd = texture(3, 2, pixels(3, 2, [](int, int) { return kRed; }));
  TexParams repeat;
  repeat.wrapS = repeat.wrapT = GL_REPEAT;
  // OpenGL ES 2 allows repeat wrapping only for sides that are powers of two. A width of 3 is
  // refused, and the old clamping parameters stay in force as a whole.
  EXPECT_FALSE(odd->setTexParameters(repeat));
  EXPECT_EQ(odd->getTexParameters().wrapS, GLenum(GL_CLAMP_TO_EDGE));
  // A 2x1 red|green texture repeated over a sprite rect twice its width.
  Texture2D* t = texture(2, 1, pixels(2, 1, [](int x, int) { return x == 0 ? kRed : kGreen; }));
  EXPECT_TRUE(t->setTexParameters(repeat));
  t->setAliasTexParameters();
  EXPECT_EQ(t->getTexParameters().magFilter, GLenum(GL_NEAREST));
  EXPECT_EQ(t->getTexParameters().wrapS, GLenum(GL_REPEAT));
  Sprite* s = Sprite::createWithTexture(t, Rect(0, 0, 4, 1));
  s->setAnchorPoint(Vec2(0, 0));
  s->setScaleX(4);
  s->setScaleY(4);
  s->setPosition(0, 0);
  scene->addChild(s);
  const Frame f = drawFrame();
  const Color4B want[4] = {kRed, kGreen, kRed, kGreen};
  // Each texel is 4 pixels wide, so x = 2, 6, 10 and 14 fall in the middle of the four stripes.
  // Clamping would show green for the last three.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(near(f.at(i * 4 + 2, 2), want[i])) << i;
}

// A tally of a frame drawn on black, used to compare labels without knowing the exact shape of the
// glyphs.
struct Counts {
  int fill = 0, outline = 0, other = 0;
  Rect inked;  // frame pixels with anything drawn
};

// White counts as fill, pure red as outline; blends of the two and the edges are "other".
Counts countInk(const Frame& f) {
  Counts c;
  // The bounds start inside out, so the first inked pixel sets all four, and a maxX still at -1
  // afterwards means an empty frame.
  int minX = f.width, minY = f.height, maxX = -1, maxY = -1;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const Color4B p = f.at(x, y);
      if (p.r < 8 && p.g < 8 && p.b < 8) continue;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      if (p.r > 240 && p.g > 240 && p.b > 240)
        ++c.fill;
      else if (p.r > 240 && p.g < 16 && p.b < 16)
        ++c.outline;
      else
        ++c.other;
    }
  // Both ends are inclusive, hence the + 1: ink in columns 3 to 5 is 3 wide. For an empty frame
  // the rectangle keeps its default.
  if (maxX >= 0) c.inked = Rect(float(minX), float(minY), float(maxX - minX + 1), float(maxY - minY + 1));
  return c;
}

TEST_F(RenderTest, LabelWithAndWithoutOutline) {
  LabelTTF* label = LabelTTF::create("HI", "no-such-font.ttf", 20);
  ASSERT_NE(label, nullptr) << "the fallback font is missing";
  label->setPosition(32, 16);
  scene->addChild(label);
  const Size plainSize = label->getContentSize();
  EXPECT_GT(plainSize.width, 10.f);
  const Counts plain = countInk(drawFrame());
  // A loose lower bound, as the exact number of pixels depends on the font and on how its edges
  // are smoothed.
  EXPECT_GT(plain.fill, 40);
  EXPECT_EQ(plain.outline, 0);
  // Centred on its position.
  EXPECT_NEAR(plain.inked.getMidX(), 32, 2);

  label->enableStroke(Color3B(255, 0, 0), 2);
  EXPECT_TRUE(label->isStrokeEnabled());
  // A stroke of 2 widens the label on both sides: 2 + 2 = 4.
  EXPECT_EQ(label->getContentSize().width, plainSize.width + 4);
  const Counts outlined = countInk(drawFrame());
  EXPECT_GT(outlined.outline, 40);
  EXPECT_GT(outlined.fill, plain.fill / 2);
  EXPECT_GT(outlined.inked.size.width, plain.inked.size.width + 2);

  label->disableStroke();
  const Counts again = countInk(drawFrame());
  EXPECT_EQ(again.outline, 0);
  // Taking the stroke away has to bring back the very same glyph pixels, with nothing left of the
  // outlined version.
  EXPECT_EQ(again.fill, plain.fill);

  label->setString("HIHI");
  EXPECT_GT(label->getContentSize().width, plainSize.width * 1.5f);
  EXPECT_EQ(label->getString(), "HIHI");
}

// Labels drawn as quads from their glyph atlas show the pixels of the
// label's own painted texture (what the label draws with batching off), over
// a coloured ground, in every layout; labels of one size take one call.
TEST_F(RenderTest, GlyphQuadsShowTheLabelsOwnTexture) {
  // The fixture has already opened its 64x32 stage, which is too small for these layouts, so it is
  // closed before the larger one opens.
  closeStage();
  ASSERT_NO_FATAL_FAILURE(openStage(320, 200));
  // One white pixel stretched to 320x200 and tinted. Against a ground that is not black, wrong
  // alpha at the glyph edges shows as a difference.
  Sprite* ground = Sprite::createWithTexture(texture(1, 1, {255, 255, 255, 255}), Rect(0, 0, 1, 1));
  ground->setAnchorPoint(Vec2(0, 0));
  ground->setScaleX(320);
  ground->setScaleY(200);
  ground->setColor(Color3B(40, 80, 120));
  scene->addChild(ground);
  struct Case {
    const char* text;
    float size;
    Vec2 position;
    void (*setUp)(LabelTTF*);
  };
  // The cases cover plain text, kerned pairs with a stroke, line breaks, wrapping in a box, and
  // rotation with scale. The positions with .5 and .25 force the sampler to work between pixels.
  const Case cases[] = {
      {"Hello, World", 16, {80, 20}, [](LabelTTF*) {}},
      {"AVAWAY To", 20, {80, 50.5f}, [](LabelTTF* l) { l->enableStroke(Color3B(255, 0, 0), 2); }},
      {"one\ntwo lines\nthree", 14, {240, 40},
       [](LabelTTF* l) {
         l->setHorizontalAlignment(TextHAlignment::RIGHT);
         l->setDimensions(Size(120, 0));
       }},
      {"a text long enough to wrap in its box", 12, {240.25f, 130},
       [](LabelTTF* l) {
         l->setDimensions(Size(150, 60));
         l->setVerticalAlignment(TextVAlignment::CENTER);
         l->setFontFillColor(Color3B(255, 200, 0));
       }},
      {"Colour", 18, {80, 120},
       [](LabelTTF* l) {
         l->setColor(Color3B(200, 120, 255));
         l->enableStroke(Color3B(0, 40, 0), 1.5f);
         l->setRotation(30);
         l->setScale(1.5f);
       }},
      // A colour given without a new layout shows from the next one on.
      {"Later", 14, {150, 180}, [](LabelTTF* l) { l->setFontFillColor(Color3B(255, 0, 0), false); }},
      {"Wg", 40, {280, 175}, [](LabelTTF*) {}},
  };
  std::vector<LabelTTF*> labels;
  for (const Case& c : cases) {
    LabelTTF* label = LabelTTF::create(c.text, "", c.size);
    ASSERT_NE(label, nullptr);
    label->setPosition(c.position);
    c.setUp(label);
    scene->addChild(label);
    labels.push_back(label);
  }
  const Frame quads = drawFrame();
  // The same scene is drawn again with only the batching changed, so differences come from the way
  // the labels are drawn. It is switched on again at once because the setting outlives this frame
  // and the draw call count below needs it.
  SpriteBatcher::setEnabled(false);
  const Frame own = drawFrame();
  SpriteBatcher::setEnabled(true);
  // Three tallies: pixels that are not exactly the ground, pixels more than 2 apart between the
  // two frames, and pixels more than 10 apart.
  int inked = 0, differ = 0, far = 0;
  for (int y = 0; y < own.height; ++y)
    for (int x = 0; x < own.width; ++x) {
      if (!near(own.at(x, y), Color4B(40, 80, 120, 255), 0)) ++inked;
      if (!near(quads.at(x, y), own.at(x, y), 2)) ++differ;
      if (!near(quads.at(x, y), own.at(x, y), 10)) ++far;
    }
  // At a fraction of a pixel, where two glyphs' bitmaps touch (outlines
  // mostly), each quad's bilinear sample differs a little from the sample of
  // the pair painted together.
  EXPECT_GT(inked, 1500);
  // One inked pixel in a hundred may differ slightly, for example 15 of 1500; none may differ by
  // more than 10.
  EXPECT_LE(differ, inked / 100);
  EXPECT_EQ(far, 0);

  // The texture asked for is the label's own, of its size.
  const Texture2D* painted = labels[0]->getTexture();
  ASSERT_NE(painted, nullptr);
  EXPECT_EQ(painted->getContentSize(), labels[0]->getContentSize());

  // Twenty labels of one font and size: one call.
  scene->removeAllChildren();
  for (int i = 0; i < 20; ++i) {
    LabelTTF* label = LabelTTF::create("score " + std::to_string(i * 37), "", 16);
    // A grid of four columns and five rows, the last label at (280, 160), so all twenty lie inside
    // the 320x200 frame.
    label->setPosition(float(40 + 80 * (i % 4)), float(20 + 35 * (i / 4)));
    scene->addChild(label);
  }
  drawFrame();
  // The ground went with the other children, so the single call is for the labels alone.
  EXPECT_EQ(Director::getInstance()->getDrawCallsLastFrame(), 1u);
}

// Where the glyph cache cannot hold a label's glyphs (one larger than the
// atlas, a font size past the caches there may be) the label renders on its own.
TEST_F(RenderTest, LabelsTheGlyphCacheCannotHoldDrawThemselves) {
  struct Case {
    const char* name;
    const char* text;
    float size, stroke;
    // How many labels of other sizes are made first, to use up the caches before the label under
    // test asks for one.
    size_t sizesBefore;
  } cases[] = {
      {"a glyph larger than the atlas", "W", LabelTTF::kMaxFontSize, LabelTTF::kMaxStrokeSize, 0},
      {"every cache taken", "HI", 20, 0, GlyphCache::kMaxCaches},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sizes 30, 31, 32 and so on are all different, and none equals the 20 tested afterwards,
    // so that label cannot share a cache already there.
    for (size_t i = 0; i < c.sizesBefore; ++i) ASSERT_NE(LabelTTF::create("x", "", 30.f + float(i)), nullptr);
    LabelTTF* label = LabelTTF::create(c.text, "", c.size);
    ASSERT_NE(label, nullptr);
    label->enableStroke(Color3B(255, 0, 0), c.stroke);
    ASSERT_NE(label->getTexture(), nullptr);
    // Brings a wide label down to 60 points so that it fits the 64 pixel frame; min with 1 keeps a
    // small one from being enlarged.
    label->setScale(std::min(1.f, 60 / label->getContentSize().width));
    label->setPosition(32, 16);
    scene->addChild(label);
    EXPECT_GT(countInk(drawFrame()).fill, 40);
    label->removeFromParent();
  }
}

// Sizes and texts as a hostile server could send them: each label is made
// within the texture bounds and the process stays far from the gigabytes
// these once took.
TEST_F(RenderTest, LabelsOfHugeSizesAndTextsStayWithinTheTextureBounds) {
  // Whichever is smaller counts: what the GL driver accepts or what the label allows itself.
  const int side = std::min(Texture2D::getMaxTextureSize(), LabelTTF::kMaxTextureSide);
  const std::string longLine(100000, 'W');
  std::string manyLines;
  for (int i = 0; i < 50000; ++i) manyLines += "ab\n";
  struct Case {
    const char* name;
    std::string text;
    float size;
    float stroke;
  } cases[] = {
      {"font size 10000", "HI", 10000, 0},
      {"infinite font size", "HI", std::numeric_limits<float>::infinity(), 0},
      {"not a number", "HI", std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()},
      {"stroke 1e9", "HI", 20, 1e9f},
      {"100000 characters in a line", longLine, 20, 2},
      {"50000 lines", manyLines, 20, 0},
      {"long text at the largest size", longLine, 10000, 1e9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LabelTTF* label = LabelTTF::create(c.text, "", c.size);
    ASSERT_NE(label, nullptr);
    label->enableStroke(Color3B(255, 0, 0), c.stroke);
    const Texture2D* texture = label->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_LE(texture->getPixelsWide(), side);
    EXPECT_LE(texture->getPixelsHigh(), side);
    // The cast comes before the multiplication so that the product is computed in 64 bits even if
    // the sides were far too large.
    EXPECT_LE(static_cast<long long>(texture->getPixelsWide()) * texture->getPixelsHigh(), LabelTTF::kMaxTexturePixels);
    // This also catches a size that stayed NaN, because a comparison with NaN is false and the
    // check would fail.
    EXPECT_LE(label->getFontSize(), LabelTTF::kMaxFontSize);
    EXPECT_LE(label->getStrokeSize(), LabelTTF::kMaxStrokeSize);
    // Frees the label and its texture before the next case, so that the peak measured below
    // reflects single labels and not their sum.
    AutoreleasePool::getInstance()->clear();
  }
  // ru_maxrss is the highest value the process has reached, so tests run earlier in the same
  // process count too. On Linux it is in KiB, which makes 1L << 20 one GiB. A build with
  // AddressSanitizer needs more memory for itself and is allowed three.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
#if defined(__SANITIZE_ADDRESS__)
  const long limitKb = 3L << 20;
#else
  const long limitKb = 1L << 20;
#endif
  EXPECT_LT(usage.ru_maxrss, limitKb) << "peak resident memory in KiB";
}

TEST_F(RenderTest, AFontThatIsNoRegularFileIsRefusedAtOnce) {
  // A FIFO named as a font once held the main thread in the font loader
  // until a writer came; here one comes after a few seconds, so a loader
  // that waits shows as slow instead of hanging the test.
  char folder[] = "/tmp/vantor-font-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string fifo = std::string(folder) + "/slow.ttf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::function<Node*()> make;
  } cases[] = {
      {"a label", [&] { return LabelTTF::create("HI", fifo, 20); }},
      {"a layout's label",
       [&] {
         std::string error;
         Node* node = LayoutReader::loadFromText(
             "{\"type\": \"Label\", \"text\": \"HI\", \"font\": \"" + fifo + "\"}", &error);
         EXPECT_EQ(error, "");
         return node;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> done{false};
    std::thread writer([&] {
      // Up to 300 naps of 10 ms make about 3 seconds, longer than the 2 seconds allowed below. A
      // loader that blocks on the FIFO is therefore certain to fail the check, while a quick one
      // ends this loop early through the flag.
      for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (done) return;
      const int fd = open(fifo.c_str(), O_WRONLY);  // lets a waiting reader go on
      if (fd >= 0) close(fd);
    });
    const auto start = std::chrono::steady_clock::now();
    Node* node = c.make();
    // Taken before the join, so the time the writer needs to finish is not charged to the loader.
    const auto waited = std::chrono::steady_clock::now() - start;
    done = true;
    writer.join();
    EXPECT_NE(node, nullptr) << "the fallback font stands in";
    EXPECT_LT(waited, std::chrono::seconds(2)) << "the font loader waited for the FIFO";
  }
  // The FIFO has to go first, since rmdir removes only an empty folder.
  unlink(fifo.c_str());
  rmdir(folder);
}

// Labels each within their own bounds, but many of them: the layout's budget
// holds the whole, and the labels past it stay empty.
TEST_F(RenderTest, ALayoutOfManyLargeLabelsStaysWithinItsPixelBudget) {
  // Each label asks for 4000 x 2000 = 8 million pixels, so eight of them ask for 64 million, more
  // than the layout may spend.
  const int labels = 8;
  std::string layout = R"({"children": [)";
  for (int i = 0; i < labels; ++i)
    layout += std::string(i ? "," : "") + R"({"type": "Label", "name": "l)" + std::to_string(i) +
              R"(", "text": "x", "fontSize": 999, "dimensions": [4000, 2000]})";
  layout += "]}";
  std::string error;
  Node* root = LayoutReader::loadFromText(layout, &error);
  ASSERT_NE(root, nullptr) << error;
  long long pixels = 0;
  int withText = 0;
  for (Node* child : root->getChildren()) {
    // The cast is unchecked and relies on the layout above containing nothing but labels.
    auto* label = static_cast<LabelTTF*>(child);
    EXPECT_LE(label->getFontSize(), LabelTTF::kMaxFontSize);
    const Texture2D* texture = label->getTexture();
    ASSERT_NE(texture, nullptr);
    pixels += static_cast<long long>(texture->getPixelsWide()) * texture->getPixelsHigh();
    if (!label->getString().empty()) ++withText;
  }
  EXPECT_LE(pixels, LayoutReader::kMaxLabelPixels);
  // Some labels must have text and some must not: none would mean the budget refuses everything,
  // and all eight would mean it was never reached.
  EXPECT_GE(withText, 1);
  EXPECT_LT(withText, labels);
  EXPECT_EQ(static_cast<LabelTTF*>(root->getChildren().front())->getString(), "x") << "the first labels keep their text";
  AutoreleasePool::getInstance()->clear();
}

TEST_F(RenderTest, BitmapFontLabelPlacesItsGlyphsByLine) {
  // Page: "A" a red 4x4 square at (0, 0), "B" a green one at (4, 0).
  const std::string page = writePng("font.png", 8, 4, pixels(8, 4, [](int x, int) { return x < 4 ? kRed : kGreen; }));
  // The font file names its page without a folder and is written next to it, so the loader has to
  // look for the page beside the font. The process id in the font's name keeps test runs at the
  // same time apart.
  const std::string pageName = page.substr(page.rfind('/') + 1);
  const std::string fnt = page.substr(0, page.rfind('/') + 1) + "vantor_font_" + std::to_string(getpid()) + ".fnt";
  FILE* f = std::fopen(fnt.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f,
               "common lineHeight=4 base=4\npage id=0 file=\"%s\"\n"
               "char id=65 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5\n"
               "char id=66 x=4 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5\n",
               pageName.c_str());
  // Closing flushes the text to disk; before that the loader could read an empty or partial file.
  std::fclose(f);

  LabelBMFont* label = LabelBMFont::create("AB\nBZ", fnt);  // no "Z" in the font
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(BMFontConfiguration::cachedCount(), 1u);
  label->getTexture()->setAliasTexParameters();
  // The wider line "AB" takes two advances of 5, which is 10, and two lines of height 4 make 8.
  // The missing "Z" has no sprite, which leaves three children.
  EXPECT_EQ(label->getContentSize(), Size(10, 8));
  EXPECT_EQ(label->getChildrenCount(), 3u);
  label->setAnchorPoint(Vec2(0, 0));
  label->setPosition(10, 10);
  scene->addChild(label);

  // The first line is the upper one: "A" covers x 10..13 and y 14..17, then comes one empty column
  // from the advance of 5, and "B" starts at x 15. The second line covers y 10..13.
  const Frame fr = drawFrame();
  EXPECT_TRUE(near(fr.at(11, 15), kRed));    // "A", first line
  EXPECT_TRUE(near(fr.at(16, 15), kGreen));  // "B", first line
  EXPECT_TRUE(near(fr.at(11, 11), kGreen));  // "B", second line
  EXPECT_TRUE(near(fr.at(16, 11), kBlack));  // nothing for "Z"
  EXPECT_TRUE(near(fr.at(14, 15), kBlack));  // the gap of the advance

  // The label keeps its font through a purge of the cache.
  BMFontConfiguration::purgeCachedData();
  // Both glyphs have to be looked up again here, so this works only if the label still holds the
  // font data itself. One line is left, hence the height of 4.
  label->setString("BA");
  EXPECT_EQ(label->getContentSize(), Size(10, 4));
  std::remove(fnt.c_str());
}

}  // namespace

// Translucent green (0, 0.6, 0, alpha 0.5) in the node's space, each
// rectangle blended over what is below, the one drawn before included.
TEST_F(RenderTest, DebugRectanglesDrawTranslucentGreenInTheNodesSpace) {
  DebugRectNode* rects = DebugRectNode::create();
  ASSERT_NE(rects, nullptr);
  rects->setPosition(10, 8);
  rects->AddRect(Rect(0, 0, 12, 8));  // frame 10..22 x 8..16
  rects->AddRect(Rect(8, 4, 12, 8));  // frame 18..30 x 12..20
  scene->addChild(rects);

  // One layer over black gives 0.6 * 0.5 * 255 = 76.5, about 77. A second adds the same to half of
  // what is there: 76.5 + 38.25 = 114.75, about 115.
  const Color4B once(0, 77, 0, 255);
  const Color4B twice(0, 115, 0, 255);
  Frame f = drawFrame();
  EXPECT_TRUE(near(f.at(12, 10), once));
  // The rectangles overlap in x 18..21 and y 12..15, and this is the upper right pixel of that
  // area.
  EXPECT_TRUE(near(f.at(21, 15), twice));
  EXPECT_TRUE(near(f.at(28, 18), once));
  EXPECT_TRUE(near(f.at(9, 10), kBlack));
  EXPECT_TRUE(near(f.at(12, 17), kBlack));
  EXPECT_TRUE(near(f.at(31, 18), kBlack));

  // Cleared, then given one rectangle: only that one shows.
  rects->Clear();
  rects->AddRect(Rect(30, 0, 4, 4));  // frame 40..44 x 8..12
  f = drawFrame();
  EXPECT_TRUE(near(f.at(42, 10), once));
  EXPECT_TRUE(near(f.at(12, 10), kBlack));
  EXPECT_TRUE(near(f.at(21, 15), kBlack));

  rects->Clear();
  // A node with no rectangles left must draw nothing, not the last ones again.
  EXPECT_TRUE(near(drawFrame().at(42, 10), kBlack));
}

namespace {

// A content node of one item that reaches down from its position.
Node* oneItem(Node* item) {
  Node* content = Node::create();
  // The anchor counts for placing the item only while it is not ignored. At (0, 1) the item's
  // upper left corner sits on the content's position.
  item->setIgnoreAnchorPointForPosition(false);
  item->setAnchorPoint(Vec2(0, 1));
  content->addChild(item);
  return content;
}

}  // namespace

// The clip is cut to whole points; a list inside another shows only the
// overlap, and what is drawn after the lists is not clipped. The items are
// batched sprites, drawn with the clip they were queued in.
TEST_F(RenderTest, ListsClipToTheirRectangleAndNestedListsToTheOverlap) {
  // As large as the whole frame, so a black pixel in the checks comes from the clip and not from
  // the end of the item.
  Sprite* red = Sprite::createWithTexture(texture(64, 32, pixels(64, 32, [](int, int) { return kRed; })));
  DuckScrollView* paged = DuckScrollView::CreateDuckScrollView(oneItem(red), 1, 0, 32, 0,
                                                               SCROLL_VIEW_VERTICAL, 1, 0);
  ASSERT_NE(paged, nullptr);
  // Origin and size are cut separately: 8.7 becomes 8 and 20.9 becomes 20, so the first column
  // outside is 28, although 8.7 + 20.9 = 29.6.
  paged->SetClipTouchView(Rect(8.7f, 4.2f, 20.9f, 10.5f));  // x 8 .. 27, y 4 .. 13
  scene->addChild(paged);
  Sprite* after = Sprite::createWithTexture(texture(4, 4, pixels(4, 4, [](int, int) { return kGreen; })));
  // Far outside the clip and added after the list, so green here shows that the clip is lifted
  // once the list is done.
  after->setPosition(62, 30);
  scene->addChild(after);
  Frame f = drawFrame();
  EXPECT_TRUE(near(f.at(8, 4), kRed));
  EXPECT_TRUE(near(f.at(27, 13), kRed));
  EXPECT_TRUE(near(f.at(28, 6), kBlack));
  EXPECT_TRUE(near(f.at(10, 14), kBlack));
  EXPECT_TRUE(near(f.at(7, 6), kBlack));
  EXPECT_TRUE(near(f.at(61, 29), kGreen));

  Sprite* blue = Sprite::createWithTexture(texture(64, 32, pixels(64, 32, [](int, int) { return kBlue; })));
  UnpagedScrollView* inner = UnpagedScrollView::CreateUnpagedScrollView(oneItem(blue), 1, 0, 32, 0,
                                                                        SCROLL_VIEW_VERTICAL, 0);
  ASSERT_NE(inner, nullptr);
  // Taller and reaching further right than the outer clip, so the overlap is x 20..27 and y 4..13.
  // The samples (30, 6) and (22, 20) lie in the inner rectangle alone and must stay black; (10, 6)
  // lies in the outer one alone and stays red.
  inner->SetClipTouchView(Rect(20, 0, 30, 32), Rect(20, 0, 30, 32));
  paged->addChild(inner, 1);
  f = drawFrame();
  EXPECT_TRUE(near(f.at(22, 6), kBlue));
  EXPECT_TRUE(near(f.at(30, 6), kBlack));
  EXPECT_TRUE(near(f.at(22, 20), kBlack));
  EXPECT_TRUE(near(f.at(10, 6), kRed));
  EXPECT_TRUE(near(f.at(61, 29), kGreen));
}

// A long list draws the rows its scroll position brings into the clip, and
// a row that a script moves between frames is drawn where it now is, above
// the rows that came before it.
TEST_F(RenderTest, LongListsDrawTheRowsInTheClipAfterScrollsAndScriptMoves) {
  // Makes a 16x8 texture of one colour. Rows 8 high mean that four of the forty fit in the 32
  // pixel frame at a time.
  auto solid = [&](Color4B c) { return texture(16, 8, pixels(16, 8, [c](int, int) { return c; })); };
  Texture2D* red = solid(kRed);
  Node* content = Node::create();
  std::vector<Sprite*> rows;
  for (int i = 0; i < 40; ++i) {
    // Rows 6 and 30 have colours of their own so that the samples can tell which row is seen. Both
    // start outside the visible part.
    Sprite* row = Sprite::createWithTexture(i == 30 ? solid(kBlue) : i == 6 ? solid(kGreen) : red);
    row->setIgnoreAnchorPointForPosition(false);
    row->setAnchorPoint(Vec2(0, 1));
    content->addChild(row);
    rows.push_back(row);
  }
  UnpagedScrollView* list = UnpagedScrollView::CreateUnpagedScrollView(content, 1, 0, 32, 0, SCROLL_VIEW_VERTICAL, 0);
  ASSERT_NE(list, nullptr);
  list->SetClipTouchView(Rect(0, 0, 64, 32), Rect(0, 0, 64, 32));
  scene->addChild(list);
  Frame f = drawFrame();
  EXPECT_TRUE(near(f.at(4, 28), kRed));
  EXPECT_TRUE(near(f.at(20, 28), kBlack));

  // The position is set on the row itself, without telling the list, so a list that relied on the
  // places it laid out would go on skipping this row. It comes later among the children than row 0
  // and must cover it.
  rows[30]->setPosition(rows[0]->getPosition());
  list->SetToPos(0);
  f = drawFrame();
  EXPECT_TRUE(near(f.at(4, 28), kBlue));

  // Moves the blue row well out of the visible part, so that it cannot cover the rows checked
  // next.
  rows[30]->setPosition(0, -200);
  // Row 6 starts 6 * 8 = 48 below the top at 32, so its upper edge is at -16; scrolling by 40
  // lifts it to 24. Row 5 then fills the top of the frame and row 8 the bottom, both red.
  list->SetToPos(40);  // row 6 now covers y 16 .. 24
  f = drawFrame();
  EXPECT_TRUE(near(f.at(4, 20), kGreen));
  EXPECT_TRUE(near(f.at(4, 28), kRed));
  EXPECT_TRUE(near(f.at(4, 4), kRed));
}
