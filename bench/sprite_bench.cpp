// Moving sprites: frame time with the frame finished (glFinish), the engine
// with batching on and off, against LÖVE drawing the same picture the same
// way (bench/sprite_love, Debian's love under an Xvfb this program starts),
// in one run (start-up against love: bench/startup_bench.py).
// Prints medians, draw calls per frame and the ratios (the engine's batched
// frame time over love's, the median of the rounds' ratios).
//
//   sprite_bench [--frames F] [--rounds R] [--counts N,N,...]
#include <GLES2/gl2.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/AllocatorPolicy.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Director.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLView.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

constexpr int kWidth = 800, kHeight = 600, kSize = 32;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Mover {
  Sprite* sprite;
  float x, y, vx, vy;
};

// The love game's sequence: the same places and speeds.
struct Lcg {
  uint64_t seed = 12345;
  int next(int bound) {
    seed = (seed * 1664525u + 1013904223u) % 4294967296u;
    return int((seed / 256) % uint64_t(bound));
  }
};

struct FrameFigures {
  double medianMs = 0;
  unsigned drawCalls = 0;
};

FrameFigures runOurs(int count, int frames, bool batched) {
  std::vector<unsigned char> rgba;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      rgba.insert(rgba.end(), {uint8_t((x * 8) % 256), uint8_t((y * 8) % 256), uint8_t(((x + y) * 4) % 256), 255});
  Texture2D* texture = Texture2D::create();
  texture->initWithRGBA(rgba.data(), kSize, kSize);
  Scene* scene = Scene::create();
  Lcg lcg;
  std::vector<Mover> movers;
  for (int i = 0; i < count; ++i) {
    Sprite* s = Sprite::createWithTexture(texture);
    scene->addChild(s);
    const float x = float(lcg.next(kWidth)), y = float(lcg.next(kHeight));
    const float vx = float(lcg.next(200) - 100), vy = float(lcg.next(200) - 100);
    movers.push_back({s, x, y, vx, vy});
  }
  Director* director = Director::getInstance();
  director->replaceScene(scene);
  SpriteBatcher::setEnabled(batched);
  std::vector<double> times;
  const float dt = 1.f / 60;
  for (int f = 0; f < frames; ++f) {
    const Clock::time_point t0 = Clock::now();
    for (Mover& m : movers) {
      m.x += m.vx * dt;
      m.y += m.vy * dt;
      if (m.x < 0 || m.x > kWidth) m.vx = -m.vx;
      if (m.y < 0 || m.y > kHeight) m.vy = -m.vy;
      m.sprite->setPosition(m.x, m.y);
    }
    director->mainLoop(dt);
    glFinish();
    // The first tenth warms up.
    if (f >= frames / 10) times.push_back(seconds(t0, Clock::now()));
  }
  SpriteBatcher::setEnabled(true);
  return {median(times) * 1000, director->getDrawCallsLastFrame()};
}

// Runs argv (no shell); false when it cannot start or fails. Its standard output into *out.
bool capture(const std::vector<std::string>& args, const std::string& display, std::string* out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDERR_FILENO);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  out->clear();
  char chunk[512];
  ssize_t got;
  while ((got = read(fds[0], chunk, sizeof chunk)) > 0) out->append(chunk, size_t(got));
  close(fds[0]);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An Xvfb of its own for love; its display name, or "" when there is none.
struct Xvfb {
  pid_t pid = -1;
  std::string display;
  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) {
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
      }
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (pid < 0 || number.empty()) {
      stop();
      return false;
    }
    display = ":" + number;
    return true;
  }
  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
};

// "love sprites N median_ms M drawcalls D"
bool parseLove(const std::string& out, FrameFigures* figures) {
  int n = 0;
  unsigned calls = 0;
  double ms = 0;
  if (std::sscanf(out.c_str(), "love sprites %d median_ms %lf drawcalls %u", &n, &ms, &calls) != 3) return false;
  figures->medianMs = ms;
  figures->drawCalls = calls;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // As in the game's process (`vantor run`, the device's library).
  mergeFreedBlocksAsTheyGo();
  int frames = 120;
  int rounds = 5;
  std::vector<int> counts = {1000, 5000, 20000};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--frames")) {
      frames = std::max(20, std::atoi(argv[i + 1]));
    } else if (!std::strcmp(argv[i], "--rounds")) {
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (!std::strcmp(argv[i], "--counts")) {
      counts.clear();
      for (const char* p = argv[i + 1]; *p;) {
        const int n = std::atoi(p);
        if (n > 0 && n <= 200000) counts.push_back(n);
        while (*p && *p != ',') ++p;
        if (*p == ',') ++p;
      }
    } else {
      std::fprintf(stderr, "usage: sprite_bench [--frames F] [--rounds R] [--counts N,N,...]\n");
      return 2;
    }
  }

  Xvfb xvfb;
  const bool peer = xvfb.start();
  if (!peer) std::printf("Xvfb or love not available: the engine's figures only\n");

  GLView* view = GLView::createHeadless(kWidth, kHeight);
  if (!view) {
    std::fprintf(stderr, "sprite_bench: no headless EGL context\n");
    xvfb.stop();
    return 1;
  }
  Director::getInstance()->setOpenGLView(view);

  std::printf("%-8s %12s %12s %12s %10s %10s %16s\n", "sprites", "batched ms", "single ms", "love ms",
              "calls", "love calls", "batched / love");
  // The machine may be shared: rounds alternate the engine and love, and the
  // figures are medians over the rounds.
  for (int n : counts) {
    std::vector<double> ours, theirs, ratios;
    FrameFigures batched, love;
    for (int round = 0; round < rounds; ++round) {
      batched = runOurs(n, frames, true);
      AutoreleasePool::getInstance()->clear();
      ours.push_back(batched.medianMs);
      std::string out;
      if (peer && capture({"love", VANTOR_LOVE_GAME, std::to_string(n), std::to_string(frames)}, xvfb.display,
                          &out) &&
          parseLove(out, &love)) {
        theirs.push_back(love.medianMs);
        ratios.push_back(batched.medianMs / love.medianMs);
      }
    }
    const FrameFigures single = runOurs(n, frames, false);
    AutoreleasePool::getInstance()->clear();
    if (!ratios.empty())
      std::printf("%-8d %12.3f %12.3f %12.3f %10u %10u %16.2f\n", n, median(ours), single.medianMs,
                  median(theirs), batched.drawCalls, love.drawCalls, median(ratios));
    else
      std::printf("%-8d %12.3f %12.3f %12s %10u %10s %16s\n", n, median(ours), single.medianMs, "-",
                  batched.drawCalls, "-", "-");
    std::fflush(stdout);
  }
  Director::destroyInstance();
  AutoreleasePool::getInstance()->clear();
  TextureCache::destroyInstance();
  GLProgramCache::destroyInstance();

  xvfb.stop();
  return 0;
}
