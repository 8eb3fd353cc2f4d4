#pragma once
// Reading a drawn frame back from the headless GL view, for pixel checks.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Geometry.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

// Pixels of the frame, bottom row first (GL's order).
struct Frame {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  engine::Color4B at(int x, int y) const {
    const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return engine::Color4B(p[0], p[1], p[2], p[3]);
  }
};

// Runs one director frame of dt seconds and reads the frame back before it is presented.
inline Frame drawFrame(engine::GLView* view, float dt = 1.f / 60) {
  Frame frame;
  engine::Director::getInstance()->setFrameEndCallback([&frame, view] {
    const engine::Size size = view->getFrameSize();
    frame.width = int(size.width);
    frame.height = int(size.height);
    frame.rgba.resize(static_cast<size_t>(frame.width) * frame.height * 4);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
  });
  engine::Director::getInstance()->mainLoop(dt);
  engine::Director::getInstance()->setFrameEndCallback(nullptr);
  return frame;
}

inline ::testing::AssertionResult nearWithin(const engine::Color4B& got, const engine::Color4B& want, int tolerance) {
  auto close = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
  if (close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b) && close(got.a, want.a))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b) << ","
                                       << int(got.a) << ") want (" << int(want.r) << "," << int(want.g) << ","
                                       << int(want.b) << "," << int(want.a) << ")";
}

// Numbers below a bound from a fixed seed: scenes that look random and are
// the same at every run.
class SceneRandom {
 public:
  explicit SceneRandom(uint32_t seed) : m_state(seed) {}
  uint32_t operator()(uint32_t bound) {
    m_state = m_state * 1664525u + 1013904223u;
    return (m_state >> 8) % bound;
  }

 private:
  uint32_t m_state;
};

// A w x h picture, every pixel from colour(x, y) with y counted from the top.
template <typename F>
std::vector<unsigned char> pixels(int w, int h, F colour) {
  std::vector<unsigned char> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const engine::Color4B c = colour(x, y);
      out.insert(out.end(), {c.r, c.g, c.b, c.a});
    }
  return out;
}

// Writes the picture as a PNG at `path`; false (and a test failure) when it cannot.
inline bool writePngAt(const std::string& path, int w, int h, const std::vector<unsigned char>& rgba) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGBA;
  const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
  EXPECT_TRUE(written) << path;
  return written;
}

// Writes the picture as a PNG under the test's temporary folder, removed
// when the test program ends; gives its path.
inline std::string writePng(const std::string& name, int w, int h, const std::vector<unsigned char>& rgba) {
  // Removed by the process that wrote them, not by a forked child's exit.
  struct Written {
    pid_t writer = getpid();
    std::vector<std::string> paths;
    ~Written() {
      if (getpid() == writer)
        for (const std::string& p : paths) std::remove(p.c_str());
    }
  };
  static Written written;
  const std::string path = ::testing::TempDir() + "vantor_" + std::to_string(getpid()) + "_" + name;
  writePngAt(path, w, h, rgba);
  written.paths.push_back(path);
  return path;
}

// A headless view of a given size running an empty scene. closeStage() ends
// the director, then releases the test's textures, what
// releaseGLObjects() lets go, the GL caches and the view, in the order that
// keeps every GL object's context alive until it is deleted.
class HeadlessSceneTest : public ::testing::Test {
 protected:
  void openStage(float width, float height) {
    view = engine::GLView::createHeadless(width, height);
    ASSERT_NE(view, nullptr) << "no headless EGL context";
    view->retain();
    engine::Director::getInstance()->setOpenGLView(view);
    scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
  }
  void closeStage() {
    engine::Director::destroyInstance();
    for (engine::Texture2D* t : textures) t->release();
    textures.clear();
    engine::AutoreleasePool::getInstance()->clear();
    releaseGLObjects();
    engine::TextureCache::destroyInstance();
    engine::GLProgramCache::destroyInstance();
    if (view) view->release();
    view = nullptr;
    engine::AutoreleasePool::getInstance()->clear();
  }
  virtual void releaseGLObjects() {}

  engine::GLView* view = nullptr;
  engine::Scene* scene = nullptr;
  std::vector<engine::Texture2D*> textures;
};
