/*
 * Checks the headless GL view against real GL state and real pixels: scaling policies,
 * pixel-to-point conversion, scissor boxes, PNG capture, surface limits and its hand-over to the
 * director. The fixture gives a test a fresh 64x32 view with a current context, which the tests
 * then resize or draw to. Pixel checks go from a GL clear through a capture to a temporary PNG,
 * which is decoded into a Picture and compared by colour. GL counts rows from the bottom while the
 * decoded picture counts them from the top, so the expected positions are flipped between the two.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/render/GLView.h"
#include "engine/scene/Director.h"

using namespace engine;

namespace {

// A decoded PNG, four bytes per pixel whatever the file stored. The pixels mean something when ok
// is true; hasAlpha tells what the file itself held.
struct Picture {
  bool ok = false;
  unsigned width = 0, height = 0;
  bool hasAlpha = false;
  std::vector<unsigned char> rgba;  // top row first
  // Needs x < width and y < height, as nothing is checked here. In a 64-wide picture, (63, 15)
  // starts at byte (15 * 64 + 63) * 4 = 4092.
  Color4B at(unsigned x, unsigned y) const {
    const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return Color4B(p[0], p[1], p[2], p[3]);
  }
};

// Uses libpng's simplified API in two steps: the first call reads the header, the second decodes
// into the buffer. A file that cannot be opened or decoded gives ok == false.
Picture readPng(const std::string& path) {
  Picture pic;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pic;
  // Must be read before the next line replaces the file's own format with the one wanted for
  // decoding.
  pic.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGBA;
  pic.width = image.width;
  pic.height = image.height;
  // The size follows from the format set above: 64x32 in RGBA takes 8192 bytes.
  pic.rgba.resize(PNG_IMAGE_SIZE(image));
  pic.ok = png_image_finish_read(&image, nullptr, pic.rgba.data(), 0, nullptr) != 0;
  return pic;
}

// The process id keeps test processes running side by side from writing to the same file.
std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + "vantor_render_" + std::to_string(getpid()) + "_" + name;
}

bool fileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// One step of tolerance per channel, because 0.5 becomes 127.5 in eight bits and may be stored as
// 127 or 128.
void expectColor(const Color4B& got, const Color4B& want) {
  EXPECT_NEAR(got.r, want.r, 1);
  EXPECT_NEAR(got.g, want.g, 1);
  EXPECT_NEAR(got.b, want.b, 1);
  EXPECT_NEAR(got.a, want.a, 1);
}

class GLViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = GLView::createHeadless(64, 32);
    ASSERT_NE(view, nullptr) << "no headless EGL context";
    // Retained before the pool is cleared, so that the fixture's own reference is the one left;
    // the reference counts in the director test rely on this.
    view->retain();
    AutoreleasePool::getInstance()->clear();
  }
  void TearDown() override {
    // The director goes first, since it may still hold a reference to the view. This also runs
    // when SetUp failed, hence the null check below.
    Director::destroyInstance();
    if (view) view->release();
    AutoreleasePool::getInstance()->clear();
  }
  GLView* view = nullptr;
};

}  // namespace

TEST_F(GLViewTest, DesignResolutionPolicies) {
  EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::UNKNOWN);
  EXPECT_EQ(view->getViewPortRect(), Rect(0, 0, 64, 32));
  EXPECT_EQ(view->getVisibleSize(), Size(64, 32));

  struct Case {
    Size frame, design;
    ResolutionPolicy policy;
    float scaleX, scaleY;
    Rect viewport;
    Size visible;
    Vec2 origin;
  };
  // SHOW_ALL takes the smaller of the two ratios, NO_BORDER the larger, EXACT_FIT one per axis.
  // For 2340x1080 and 667x375 the ratios are 3.51 and 2.88: SHOW_ALL gives a viewport 667 * 2.88 =
  // 1920.96 wide, centred at x = (2340 - 1920.96) / 2 = 209.52. With NO_BORDER the visible height
  // is 1080 / 3.51 = 307.69, starting at (375 - 307.69) / 2 = 33.65.
  const Case cases[] = {
      {{1334, 750}, {667, 375}, ResolutionPolicy::SHOW_ALL, 2.f, 2.f, {0, 0, 1334, 750}, {667, 375}, {0, 0}},
      {{1920, 1080}, {666.67f, 375}, ResolutionPolicy::NO_BORDER, 2.88f, 2.88f,
       {-0.0048f, 0, 1920.0096f, 1080}, {666.667f, 375}, {0.0017f, 0}},
      {{2340, 1080}, {667, 375}, ResolutionPolicy::SHOW_ALL, 2.88f, 2.88f,
       {209.52f, 0, 1920.96f, 1080}, {667, 375}, {0, 0}},
      {{2048, 1536}, {563, 375}, ResolutionPolicy::SHOW_ALL, 3.63766f, 3.63766f,
       {0, 85.94f, 2048, 1364.12f}, {563, 375}, {0, 0}},
      // Cropped: the viewport overflows the frame and the visible area shrinks.
      {{2340, 1080}, {666.67f, 375}, ResolutionPolicy::NO_BORDER, 3.50999f, 3.50999f,
       {0, -118.12f, 2340, 1316.25f}, {666.67f, 307.69f}, {0, 33.65f}},
      {{1000, 500}, {500, 500}, ResolutionPolicy::EXACT_FIT, 2.f, 1.f, {0, 0, 1000, 500}, {500, 500}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frame.width << "x" << c.frame.height << " design "
                                      << c.design.width << "x" << c.design.height);
    view->setFrameSize(c.frame.width, c.frame.height);
    view->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
    EXPECT_EQ(view->getFrameSize(), c.frame);
    EXPECT_EQ(view->getDesignResolutionSize(), c.design);
    EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-4f);
    EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-4f);
    const Rect vp = view->getViewPortRect();
    EXPECT_NEAR(vp.origin.x, c.viewport.origin.x, 0.01f);
    EXPECT_NEAR(vp.origin.y, c.viewport.origin.y, 0.01f);
    EXPECT_NEAR(vp.size.width, c.viewport.size.width, 0.01f);
    EXPECT_NEAR(vp.size.height, c.viewport.size.height, 0.01f);
    EXPECT_NEAR(view->getVisibleSize().width, c.visible.width, 0.01f);
    EXPECT_NEAR(view->getVisibleSize().height, c.visible.height, 0.01f);
    EXPECT_NEAR(view->getVisibleOrigin().x, c.origin.x, 0.01f);
    EXPECT_NEAR(view->getVisibleOrigin().y, c.origin.y, 0.01f);
  }
}

TEST_F(GLViewTest, BadDesignResolutionIsIgnored) {
  // The valid state that the rejected calls below must leave alone: scale 64 / 32 = 2.
  view->setDesignResolutionSize(32, 16, ResolutionPolicy::SHOW_ALL);
  view->setDesignResolutionSize(0, 16, ResolutionPolicy::SHOW_ALL);
  view->setDesignResolutionSize(32, 16, ResolutionPolicy::UNKNOWN);
  view->setFrameSize(0, 10);
  EXPECT_EQ(view->getDesignResolutionSize(), Size(32, 16));
  EXPECT_EQ(view->getFrameSize(), Size(64, 32));
  EXPECT_FLOAT_EQ(view->getScaleX(), 2.f);
}

TEST_F(GLViewTest, DevicePixelsToPoints) {
  struct Case {
    Size frame, design;
    ResolutionPolicy policy;
    Vec2 pixel, point;
  };
  // Device pixels count down from the top, points count up from the bottom. In the last case y =
  // (750 - 700) / 2 = 25. In the cropped one the top of the frame lies at 33.65 + 307.69 = 341.34
  // points.
  const Case cases[] = {
      // Letterboxed: the viewport's corners and centre.
      {{2340, 1080}, {667, 375}, ResolutionPolicy::SHOW_ALL, {209.52f, 1080}, {0, 0}},
      {{2340, 1080}, {667, 375}, ResolutionPolicy::SHOW_ALL, {2130.48f, 0}, {667, 375}},
      {{2340, 1080}, {667, 375}, ResolutionPolicy::SHOW_ALL, {1170, 540}, {333.5f, 187.5f}},
      // Cropped: the frame's top left is the visible area's top left.
      {{2340, 1080}, {666.67f, 375}, ResolutionPolicy::NO_BORDER, {0, 0}, {0, 341.34f}},
      {{1334, 750}, {667, 375}, ResolutionPolicy::SHOW_ALL, {100, 700}, {50, 25}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pixel " << c.pixel.x << "," << c.pixel.y);
    view->setFrameSize(c.frame.width, c.frame.height);
    view->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
    const Vec2 p = view->convertDevicePixelsToPoints(c.pixel.x, c.pixel.y);
    EXPECT_NEAR(p.x, c.point.x, 0.01f);
    EXPECT_NEAR(p.y, c.point.y, 0.01f);
  }
}

TEST_F(GLViewTest, ScissorRoundTrip) {
  EXPECT_FALSE(view->isScissorEnabled());
  glEnable(GL_SCISSOR_TEST);
  EXPECT_TRUE(view->isScissorEnabled());
  glDisable(GL_SCISSOR_TEST);

  struct Case {
    Size frame, design;
    Rect points;
    int pixels[4];
  };
  // The box is offset by the viewport and rounded to whole pixels: x = 209.52 + 10 * 2.88 = 238.32
  // gives 238, y = 20 * 2.88 = 57.6 gives 58.
  const Case cases[] = {
      {{1334, 750}, {667, 375}, {10, 20, 100, 50}, {20, 40, 200, 100}},
      {{2340, 1080}, {667, 375}, {10, 20, 100, 50}, {238, 58, 288, 144}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frame.width << "x" << c.frame.height);
    view->setFrameSize(c.frame.width, c.frame.height);
    view->setDesignResolutionSize(c.design.width, c.design.height, ResolutionPolicy::SHOW_ALL);
    view->setScissorInPoints(c.points.origin.x, c.points.origin.y, c.points.size.width,
                             c.points.size.height);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(box[i], c.pixels[i]) << i;
    // Back in points, within half a pixel.
    const Rect r = view->getScissorRect();
    // Rounding moves an edge by up to half a pixel, which at scale 2.88 is about 0.17 points.
    const float tolerance = 0.5f / view->getScaleX();
    EXPECT_NEAR(r.origin.x, c.points.origin.x, tolerance);
    EXPECT_NEAR(r.origin.y, c.points.origin.y, tolerance);
    EXPECT_NEAR(r.size.width, c.points.size.width, tolerance);
    EXPECT_NEAR(r.size.height, c.points.size.height, tolerance);
  }
}

TEST_F(GLViewTest, CapturedFrameHasTheClearedPixelsTopRowFirst) {
  view->clear(Color4F(1.f, 0.5f, 0.f, 1.f));
  // Blue over the top half (GL rows 16..31).
  glEnable(GL_SCISSOR_TEST);
  // The scissor box limits glClear, so the orange below row 16 survives.
  glScissor(0, 16, 64, 16);
  glClearColor(0.f, 0.f, 1.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  struct Case {
    bool withAlpha;
    const char* file;
  } cases[] = {{true, "rgba.png"}, {false, "rgb.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = tempPath(c.file);
    ASSERT_TRUE(view->saveFrameToPNG(path, c.withAlpha));
    EXPECT_FALSE(fileExists(path + ".part"));
    const Picture pic = readPng(path);
    ASSERT_TRUE(pic.ok);
    EXPECT_EQ(pic.width, 64u);
    EXPECT_EQ(pic.height, 32u);
    EXPECT_EQ(pic.hasAlpha, c.withAlpha);
    // Rows 15 and 16 are the two sides of the colour edge, so a flipped or shifted picture fails
    // here. Alpha reads 255 for the RGB file too, because decoding to RGBA fills in opaque.
    expectColor(pic.at(0, 0), Color4B(0, 0, 255, 255));
    expectColor(pic.at(63, 15), Color4B(0, 0, 255, 255));
    expectColor(pic.at(0, 16), Color4B(255, 128, 0, 255));
    expectColor(pic.at(63, 31), Color4B(255, 128, 0, 255));
    std::remove(path.c_str());
  }
}

TEST_F(GLViewTest, SurfaceFollowsTheFrameSize) {
  view->setFrameSize(40, 24);
  view->clear(Color4F(0.f, 1.f, 0.f, 1.f));
  const std::string path = tempPath("resized.png");
  ASSERT_TRUE(view->saveFrameToPNG(path));
  const Picture pic = readPng(path);
  ASSERT_TRUE(pic.ok);
  EXPECT_EQ(pic.width, 40u);
  EXPECT_EQ(pic.height, 24u);
  // The last pixel of the new size, bottom right.
  expectColor(pic.at(39, 23), Color4B(0, 255, 0, 255));
  std::remove(path.c_str());
}

TEST_F(GLViewTest, CaptureFailuresReportFalse) {
  // Fails on the path while the context is still good; the second capture below has a good path
  // but an ended context.
  EXPECT_FALSE(view->saveFrameToPNG("/nonexistent-folder/frame.png"));
  view->end();
  EXPECT_FALSE(view->isContextValid());
  const std::string path = tempPath("ended.png");
  EXPECT_FALSE(view->saveFrameToPNG(path));
  EXPECT_FALSE(fileExists(path));
  view->clear(Color4F(1, 1, 1, 1));  // inert, no crash
  view->swapBuffers();
}

TEST_F(GLViewTest, TwoViewsKeepTheirOwnContexts) {
  GLView* other = GLView::createHeadless(16, 16);
  ASSERT_NE(other, nullptr);
  other->makeCurrent();
  other->clear(Color4F(1, 0, 0, 1));
  other->end();  // the shared display stays for the first view
  // The other view had taken over as this thread's current context, so this one has to be made
  // current again before drawing.
  view->makeCurrent();
  view->clear(Color4F(0, 0, 1, 1));
  const std::string path = tempPath("first.png");
  ASSERT_TRUE(view->saveFrameToPNG(path));
  const Picture pic = readPng(path);
  ASSERT_TRUE(pic.ok);
  EXPECT_EQ(pic.width, 64u);
  expectColor(pic.at(5, 5), Color4B(0, 0, 255, 255));
  std::remove(path.c_str());
}

TEST_F(GLViewTest, AFrameBeyondTheDriversLimitIsRefused) {
  // Once made, such a surface crashed inside the driver at the first frames.
  GLint largest[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
  // Guards against a query that left the zeros in place, which would make the sizes below
  // meaningless.
  ASSERT_GT(largest[0], 0);
  // Also sizes past what an int holds, which must not wrap round to small ones.
  for (Size size : {Size(100000, 100000), Size(float(largest[0]) + 1, 16), Size(16, float(largest[1]) + 1),
                    Size(3e9f, 16), Size(16, 1e20f)}) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    // Both ways to ask for a size must refuse it: creation returns null, and resizing leaves the
    // 64x32 frame usable, as the capture below shows. 3e9 is above the int maximum of 2147483647.
    EXPECT_EQ(GLView::createHeadless(size.width, size.height), nullptr);
    // A view that exists keeps its frame and its surface.
    view->setFrameSize(size.width, size.height);
    EXPECT_EQ(view->getFrameSize(), Size(64, 32));
    view->makeCurrent();
    view->clear(Color4F(0, 1, 0, 1));
    const std::string path = tempPath("kept.png");
    ASSERT_TRUE(view->saveFrameToPNG(path));
    const Picture pic = readPng(path);
    EXPECT_EQ(pic.width, 64u);
    expectColor(pic.at(5, 5), Color4B(0, 255, 0, 255));
    std::remove(path.c_str());
  }
}

TEST_F(GLViewTest, DirectorSizesAndFrameCapture) {
  Director* director = Director::getInstance();
  director->setOpenGLView(view);
  // One reference from the fixture, one from the director.
  EXPECT_EQ(view->getReferenceCount(), 2u);
  EXPECT_EQ(director->getWinSize(), Size(64, 32));  // no design size yet
  view->setDesignResolutionSize(32, 32, ResolutionPolicy::NO_BORDER);
  // The window size is the full design size, while the visible part is smaller: the scale is
  // max(64 / 32, 32 / 32) = 2, so 32 / 2 = 16 points of height show, starting at (32 - 16) / 2 =
  // 8.
  EXPECT_EQ(director->getWinSize(), Size(32, 32));
  EXPECT_EQ(director->getVisibleSize(), Size(32, 16));
  EXPECT_EQ(director->getVisibleOrigin(), Vec2(0, 8));

  // Whatever the last frame left, the director clears the whole frame.
  view->clear(Color4F(1, 0, 0, 1));
  glEnable(GL_SCISSOR_TEST);
  // A leftover 2x2 box in the bottom left corner. If it still limited the director's clear, the
  // pixels checked below would stay red.
  glScissor(0, 0, 2, 2);
  const std::string path = tempPath("director.png");
  bool captured = false;
  // Captures from inside the main loop, at the end of the frame. The lambda refers to locals of
  // this test, so it must not run after the test body returns.
  director->setFrameEndCallback([&] { captured = view->saveFrameToPNG(path); });
  director->mainLoop(1.f / 60);
  glDisable(GL_SCISSOR_TEST);
  ASSERT_TRUE(captured);
  const Picture pic = readPng(path);
  ASSERT_TRUE(pic.ok);
  expectColor(pic.at(32, 16), Color4B(0, 0, 0, 255));
  expectColor(pic.at(63, 0), Color4B(0, 0, 0, 255));
  std::remove(path.c_str());

  // Ends the view's context and drops the director's reference, but the object lives on through
  // the fixture's, which TearDown releases.
  director->end();
  EXPECT_EQ(director->getOpenGLView(), nullptr);
  EXPECT_FALSE(view->isContextValid());
  EXPECT_EQ(view->getReferenceCount(), 1u);
}
