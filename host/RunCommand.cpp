#include "host/RunCommand.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "engine/base/Application.h"
#include "engine/base/Director.h"
#include "engine/render/GLView.h"
#include "engine/sdk/DesktopUserPlugin.h"
#include "host/TouchScript.h"
#include "engine/scene/TouchDispatcher.h"
#include "src/jni/RendererEntry.h"

namespace {

struct RunOptions {
  std::string package;
  std::string writable;
  int width = 1334;
  int height = 750;
  long frames = -1;  // -1: until ExitGame or the time-out
  double dt = 0;     // 0: real time
  double timeout = 0;
  std::map<long, std::string> screenshots;
  std::string inputFile;
  // Frame before which the host pauses -> frame before which it resumes.
  std::map<long, long> backgrounds;
};

int fail(const std::string& message) {
  std::fprintf(stderr, "vantor run: %s\n", message.c_str());
  return 2;
}

bool parsePositive(const std::string& text, double* out) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(value > 0)) return false;
  *out = value;
  return true;
}

bool parseCount(const std::string& text, long* out) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0) return false;
  *out = value;
  return true;
}

std::string defaultWritable(const std::string& package) {
  std::string name = package;
  while (!name.empty() && name.back() == '/') name.pop_back();
  name = name.substr(name.find_last_of('/') + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0) name.resize(name.size() - 4);
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::string(home) + "/.local/share";
  else
    base = "/tmp";
  return base + "/vantor/" + name;
}

// Returns -1 when the options are good, else the exit status.
int parseOptions(const std::vector<std::string>& args, RunOptions* options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    std::string v;
    if (arg.rfind("--", 0) != 0) {
      if (!options->package.empty()) return fail("more than one package: '" + arg + "'");
      options->package = arg;
    } else if (arg == "--writable") {
      if (!value(&options->writable) || options->writable.empty()) return fail("--writable needs a folder");
    } else if (arg == "--size") {
      int w = 0, h = 0;
      char extra = 0;
      if (!value(&v) || std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w <= 0 || h <= 0)
        return fail("--size needs WxH with positive numbers");
      options->width = w;
      options->height = h;
    } else if (arg == "--frames") {
      if (!value(&v) || !parseCount(v, &options->frames)) return fail("--frames needs a count");
    } else if (arg == "--dt") {
      if (!value(&v) || !parsePositive(v, &options->dt)) return fail("--dt needs a positive number of seconds");
    } else if (arg == "--timeout") {
      if (!value(&v) || !parsePositive(v, &options->timeout))
        return fail("--timeout needs a positive number of seconds");
    } else if (arg == "--screenshot") {
      size_t colon;
      long frame = 0;
      if (!value(&v) || (colon = v.find(':')) == std::string::npos || !parseCount(v.substr(0, colon), &frame) ||
          frame < 1 || colon + 1 >= v.size())
        return fail("--screenshot needs N:FILE with a frame number from 1");
      options->screenshots[frame] = v.substr(colon + 1);
    } else if (arg == "--background") {
      long from = 0, to = 0;
      size_t colon;
      if (!value(&v) || (colon = v.find(':')) == std::string::npos || !parseCount(v.substr(0, colon), &from) ||
          !parseCount(v.substr(colon + 1), &to) || from < 1 || to <= from)
        return fail("--background needs FROM:TO with frame numbers 1 <= FROM < TO");
      options->backgrounds[from] = to;
    } else if (arg == "--input") {
      if (!value(&options->inputFile) || options->inputFile.empty()) return fail("--input needs a file");
    } else {
      return fail("unknown option '" + arg + "'");
    }
  }
  if (options->package.empty()) return fail("no package given");
  if (options->writable.empty()) options->writable = defaultWritable(options->package);
  return -1;
}

// Ends the process with status 3 when the run outlives its time, even when a
// script never returns.
void startWatchdog(double seconds) {
  std::thread([seconds] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::fflush(stdout);
    std::fprintf(stderr, "vantor run: timed out after %g s\n", seconds);
    _exit(3);
  }).detach();
}

engine::TouchPhase phaseOf(TouchEvent::Phase phase) {
  switch (phase) {
    case TouchEvent::Phase::Began: return engine::TouchPhase::Began;
    case TouchEvent::Phase::Moved: return engine::TouchPhase::Moved;
    case TouchEvent::Phase::Ended: return engine::TouchPhase::Ended;
    case TouchEvent::Phase::Cancelled: return engine::TouchPhase::Cancelled;
  }
  return engine::TouchPhase::Cancelled;
}

}  // namespace

int runRunCommand(const std::vector<std::string>& args) {
  RunOptions options;
  if (int status = parseOptions(args, &options); status >= 0) return status;

  TouchScript touches;
  if (!options.inputFile.empty()) {
    std::string error;
    if (!touches.load(options.inputFile, &error)) return fail(error);
  }
  if (!HostSetPaths(options.package, options.writable))
    return fail("cannot open the package '" + options.package + "'");
  if (options.timeout > 0) startWatchdog(options.timeout);

  // The desktop's channel SDK, made ready the way the device's main activity
  // does it: before the renderer starts.
  engine::DesktopUserPlugin::registerFromEnvironment();
  HostChannelSdkInit();

  long frame = 0;
  engine::Director* director = engine::Director::getInstance();
  director->setFrameEndCallback([&] {
    auto shot = options.screenshots.find(frame);
    if (shot == options.screenshots.end()) return;
    engine::GLView* view = director->getOpenGLView();
    // A screen shows no alpha: the frame buffer's alpha, which clip sprites
    // use as a mask, stays out of the picture.
    if (!view || !view->saveFrameToPNG(shot->second, false))
      std::fprintf(stderr, "vantor run: cannot write the screenshot '%s'\n", shot->second.c_str());
  });

  RendererNativeInit(options.width, options.height);
  if (!director->getOpenGLView()) {
    std::fprintf(stderr, "vantor run: no GL view could be made\n");
    return 2;
  }

  size_t nextTouch = 0;
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  long resumeAt = 0;
  while (options.frames < 0 || frame < options.frames) {
    ++frame;
    if (auto pause = options.backgrounds.find(frame); pause != options.backgrounds.end() && resumeAt == 0) {
      RendererOnPause();
      resumeAt = pause->second;
    } else if (frame == resumeAt) {
      RendererOnResume();
      resumeAt = 0;
    }
    float dt;
    // A paused device idles in real time, whatever the fixed frame time.
    if (options.dt > 0 && resumeAt == 0) {
      dt = static_cast<float>(options.dt);
    } else {
      auto next = last + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(director->getAnimationInterval()));
      std::this_thread::sleep_until(next);
      Clock::time_point now = Clock::now();
      dt = std::chrono::duration<float>(now - last).count();
      last = now;
    }
    // This frame's touches reach the dispatcher before the frame runs, as
    // the host's input thread would have queued them.
    for (; nextTouch < touches.events().size() && touches.events()[nextTouch].frame <= frame; ++nextTouch) {
      const TouchEvent& e = touches.events()[nextTouch];
      engine::TouchDispatcher::getInstance()->handleDeviceTouch(phaseOf(e.phase), e.id, e.x, e.y);
    }
    RendererDrawFrame(dt);
  }
  std::fflush(stdout);
  delete engine::Application::getInstance();
  director->end();
  return 0;
}
