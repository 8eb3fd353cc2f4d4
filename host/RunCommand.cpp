#include "host/RunCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "engine/audio/AudioEngine.h"
#include "engine/base/AllocatorPolicy.h"
#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GLView.h"
#include "engine/render/WindowGLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/KeyboardDispatcher.h"
#include "engine/scene/TouchDispatcher.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/LuaStack.h"
#include "engine/sdk/DesktopUserPlugin.h"
#include "host/ErrorScreen.h"
#include "host/FileWatcher.h"
#include "host/FrameLog.h"
#include "host/InputScript.h"
#include "host/StatsOverlay.h"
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
  bool headless = false;
  bool watch = false;
  bool waitIdle = false;
  bool stopOnError = false;
  std::string statsFile;
  bool verbose = false;
};

constexpr int kStatusEntryScriptFailed = 4;
constexpr int kStatusScriptError = 5;
// How often --watch looks at the game's files, in wall time.
constexpr double kWatchInterval = 0.25;

}  // namespace

void printRunUsage(FILE* out) {
  std::fprintf(out,
               "usage: vantor run PACKAGE [options]\n"
               "  PACKAGE               a game folder (resources at its root) or a zip made by vantor pack\n"
               "  --writable DIR        the writable folder (log, local store, cache); created if missing,\n"
               "                        for the owner alone; refused when another user may write to it\n"
               "  --size WxH            frame size in pixels (default 1334x750); the window's size, shrunk to\n"
               "                        fit the screen when larger (the game keeps the frame's design size)\n"
               "  --frames N            stop after N frames, exit status 0\n"
               "  --dt SECONDS          fixed frame time; frames run back to back, faster than real time\n"
               "                        while extraction and update workers run in real time (see --wait-idle)\n"
               "  --wait-idle           before each frame, wait until the extraction and HTTP workers are idle;\n"
               "                        the updater does each step whole, so frame numbers do not depend on\n"
               "                        the machine's speed\n"
               "  --timeout SECONDS     stop after this much wall time, exit status 3\n"
               "  --screenshot N:FILE   write frame N as a PNG after it is drawn (repeatable)\n"
               "  --input FILE          touches and keys to inject, one per line: \"FRAME PHASE ID X Y\" a\n"
               "                        touch, \"FRAME key down NAME\" or \"FRAME key up NAME\" a key; FRAME\n"
               "                        counts from 1 at the start of the run, PHASE is began, moved, ended\n"
               "                        or cancelled, X and Y are frame pixels with the origin top left,\n"
               "                        NAME a key as scripts name it (back, enter, left, a, 0, f1, ...;\n"
               "                        f5 reloads as in a window); lines starting with # are skipped\n"
               "  --background FROM:TO  the application goes to the background at frame FROM, back at TO\n"
               "  --headless            no window even when a display is there (without a display: always)\n"
               "  --watch               reload the scripts when a file under the game folder changes\n"
               "  --stats FILE          one CSV line per frame: frame, ms, draw calls, nodes, Lua KiB, texture KiB\n"
               "  --stop-on-error       end the run at the first script error, exit status 5; nothing of\n"
               "                        the game runs after it, not even the rest of its frame\n"
               "  -v, --verbose         also the engine's set-up details on standard error\n"
               "In a window: the mouse is touch 0, Escape the back key, F5 reloads the scripts, F3 shows\n"
               "the frame statistics; a script error pauses the game (callbacks, actions, touches, keys)\n"
               "behind an error screen until the next reload. Sound plays in a window only.\n"
               "Exit status: 0 after ExitGame, --frames or a closed window; 2 for bad arguments or a\n"
               "package that cannot be opened; 3 on time-out; 4 when the entry script script/update.lua\n"
               "cannot be loaded or fails at its top level; 5 when a headless run reported any script\n"
               "error (at its end, or at once with --stop-on-error).\n");
}

namespace {

// Returns the status for bad arguments, so a caller can report and leave in one statement. Since
// it is never negative, parseOptions can pass it on beside its own -1 for success.
int fail(const std::string& message) {
  std::fprintf(stderr, "vantor run: %s\n", message.c_str());
  return 2;
}

bool parsePositive(const std::string& text, double* out) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // The end pointer must reach the terminator, so "0.5s" is refused. Written as a negated
  // comparison, the test also refuses NaN, which a plain "value <= 0" would let through.
  if (text.empty() || *end != '\0' || !(value > 0)) return false;
  *out = value;
  return true;
}

// Zero is accepted here, as --frames 0 is a valid run that draws nothing. Options that need a
// frame number from 1 check that themselves.
bool parseCount(const std::string& text, long* out) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0) return false;
  *out = value;
  return true;
}

bool isFolder(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link to a game folder counts as a folder; a missing path
  // simply gives false.
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string gameName(const std::string& package) {
  std::string name = package;
  while (!name.empty() && name.back() == '/') name.pop_back();
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  // "games/demo/" gives "demo", and "demo.zip" keeps its ending.
  return name.substr(name.find_last_of('/') + 1);
}

// "" when the user has no data folder of their own.
std::string defaultWritable(const std::string& package) {
  const std::string base = engine::userDataFolder();
  if (base.empty()) return "";
  std::string name = package;
  while (!name.empty() && name.back() == '/') name.pop_back();
  name = name.substr(name.find_last_of('/') + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0) name.resize(name.size() - 4);
  return base + name;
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
    if (arg.rfind("--", 0) != 0 && arg != "-v") {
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
    } else if (arg == "--headless") {
      options->headless = true;
    } else if (arg == "--watch") {
      options->watch = true;
    } else if (arg == "--wait-idle") {
      options->waitIdle = true;
    } else if (arg == "--stop-on-error") {
      options->stopOnError = true;
    } else if (arg == "--stats") {
      if (!value(&options->statsFile) || options->statsFile.empty()) return fail("--stats needs a file");
    } else if (arg == "-v" || arg == "--verbose") {
      options->verbose = true;
    } else {
      return fail("unknown option '" + arg + "'");
    }
  }
  if (options->package.empty()) return fail("no package given");
  if (options->writable.empty()) options->writable = defaultWritable(options->package);
  if (options->writable.empty())
    return fail("no folder of the user's own to keep the game's data in (no HOME); give --writable DIR");
  // As on a device the writable folder is absolute: a relative one would be
  // taken for a resource name and searched for in the package, and the
  // updater's downloads would land nowhere it looks.
  std::error_code ec;
  if (auto absolute = std::filesystem::absolute(options->writable, ec); !ec) options->writable = absolute.string();
  if (options->watch && !isFolder(options->package))
    return fail("--watch needs a game folder; a package zip is read once at start");
  return -1;
}

// Ends the process with status 3 when the run outlives its time, even when a
// script never returns.
void startWatchdog(double seconds) {
  // The thread is detached because nothing waits for it: a run that ends earlier takes it down
  // with the process.
  std::thread([seconds] {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    std::fflush(stdout);
    std::fprintf(stderr, "vantor run: timed out after %g s\n", seconds);
    // The main thread may still be in the middle of a frame, so the process ends without running
    // static destructors or exit handlers under it. Those would also have flushed standard output,
    // hence the explicit flush above.
    _exit(3);
  }).detach();
}

engine::TouchPhase phaseOf(InputEvent::Phase phase) {
  switch (phase) {
    case InputEvent::Phase::Began: return engine::TouchPhase::Began;
    case InputEvent::Phase::Moved: return engine::TouchPhase::Moved;
    case InputEvent::Phase::Ended: return engine::TouchPhase::Ended;
    case InputEvent::Phase::Cancelled: return engine::TouchPhase::Cancelled;
  }
  // Reached only by a value outside the enumeration; such a touch is ended as cancelled.
  return engine::TouchPhase::Cancelled;
}

engine::TouchPhase phaseOf(engine::WindowEvent::Phase phase) {
  switch (phase) {
    case engine::WindowEvent::Phase::Began: return engine::TouchPhase::Began;
    case engine::WindowEvent::Phase::Moved: return engine::TouchPhase::Moved;
    case engine::WindowEvent::Phase::Ended: return engine::TouchPhase::Ended;
    case engine::WindowEvent::Phase::Cancelled: return engine::TouchPhase::Cancelled;
  }
  return engine::TouchPhase::Cancelled;
}

// What a developer's run keeps between frames: the window, the error screen,
// the watcher and the reloads they ask for.
class DesktopLoop {
 public:
  DesktopLoop(const RunOptions& options, engine::WindowGLView* window)
      : m_window(window), m_stopOnError(options.stopOnError) {
    if (options.watch) {
      m_watcher = std::make_unique<FileWatcher>(options.package, options.writable);
      m_nextWatch = Clock::now();
    }
    engine::LuaStack::setErrorListener([this](const engine::ScriptError& error) { onScriptError(error); });
  }
  ~DesktopLoop() { engine::LuaStack::setErrorListener(nullptr); }

  // Before a frame: window events, the watcher. False when the window closed.
  bool beforeFrame() {
    // Events come first, so a closed window ends the run without another look at the files.
    if (m_window && !handleWindowEvents()) return false;
    if (m_watcher && Clock::now() >= m_nextWatch) {
      m_nextWatch =
          Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kWatchInterval));
      // An empty name means no change.
      std::string changed = m_watcher->changedFile();
      if (!changed.empty()) reload(changed + " changed");
    }
    // A reload gave a fresh script state: the old state's error is gone with it.
    if (m_errorScreen.isShown() && currentState() != m_errorState) m_errorScreen.hide();
    return true;
  }

  // A key from the window or the input file. F5 and F3 are the host's own:
  // a reload on demand, the statistics shown or hidden. A paused game hears
  // no key.
  void key(engine::KeyCode code, bool pressed) {
    engine::Director* director = engine::Director::getInstance();
    if (code == engine::KeyCode::F5) {
      if (pressed) reload("F5");
    } else if (code == engine::KeyCode::F3) {
      if (pressed) director->setStatsShown(!director->isStatsShown());
    } else if (!director->isPaused()) {
      engine::KeyboardDispatcher::getInstance()->dispatchKey(code, pressed);
    }
  }

  // A touch from the window or the input file; a paused game hears none.
  void touch(engine::TouchPhase phase, int id, float x, float y) {
    if (!engine::Director::getInstance()->isPaused())
      engine::TouchDispatcher::getInstance()->handleDeviceTouch(phase, id, x, y);
  }

  // A frame ran: its work time and the time since the previous frame began.
  void frameDone(double workMs, double intervalMs) {
    m_lastWorkMs = workMs;
    m_stats.addFrame(workMs, intervalMs);
  }

  // After drawing, before the frame is presented or captured.
  void overFrame(engine::GLView* view) {
    if (engine::Director::getInstance()->isStatsShown()) m_stats.draw(view, frameStats(m_lastWorkMs));
    if (m_window) m_errorScreen.draw(view);
  }

  // The game's numbers of the frame drawn last, the overlay's own left out.
  FrameStats frameStats(double workMs) const { return collectFrameStats(workMs, m_stats.textureBytes()); }

  bool scriptErrorReported() const { return m_errorReported; }
  // --stop-on-error heard an error: the run ends with this frame.
  bool stopRequested() const { return m_stopOnError && m_errorReported; }

 private:
  using Clock = std::chrono::steady_clock;

  // A number that tells one script state from the next, or 0 while there is no Lua stack.
  // Comparing it with m_errorState shows whether a reload has happened since the error.
  static unsigned currentState() {
    engine::LuaStack* stack = engine::LuaEngine::getInstance()->getLuaStack();
    return stack ? stack->getGeneration() : 0;
  }

  void reload(const std::string& why) {
    std::fprintf(stderr, "vantor run: reloading the scripts (%s)\n", why.c_str());
    // Only a request: the error screen stays up until beforeFrame sees a new state number. A
    // reload that has not taken effect yet therefore does not hide the error.
    engine::Director::getInstance()->requestReset();
  }

  void onScriptError(const engine::ScriptError& error) {
    m_errorReported = true;
    engine::Director* director = engine::Director::getInstance();
    // --stop-on-error: nothing of the game runs after the error, not even the
    // rest of its frame (a timer due next in it could save a broken state).
    if (m_stopOnError) director->pause();
    // Headless, the run goes on to its end so that the log has every error;
    // the game's own exit then says that it failed, as the run's end does.
    if (!m_window) {
      director->setExitStatus(kStatusScriptError);
      return;
    }
    // A game running on behind the screen would act on a broken state
    // (timers saving, keys quitting): it stands until the reload.
    director->pause();
    // The first error of a state is the one to fix; later ones often follow from it.
    if (m_errorScreen.isShown() && error.state == m_errorState) return;
    m_errorState = error.state;
    std::string title = error.source.empty() ? "Script error" : "Script error in " + error.source;
    m_errorScreen.show(title, error.message);
  }

  bool handleWindowEvents() {
    engine::KeyboardDispatcher* keys = engine::KeyboardDispatcher::getInstance();
    for (const engine::WindowEvent& e : m_window->pollEvents()) {
      switch (e.kind) {
        case engine::WindowEvent::Kind::Quit: return false;
        case engine::WindowEvent::Kind::Resized: m_window->setFrameSize(e.x, e.y); break;
        case engine::WindowEvent::Kind::FocusLost: keys->releaseAll(); break;
        case engine::WindowEvent::Kind::Touch: touch(phaseOf(e.phase), e.id, e.x, e.y); break;
        case engine::WindowEvent::Kind::Key: key(e.key, e.pressed); break;
      }
    }
    return true;
  }

  engine::WindowGLView* m_window;
  const bool m_stopOnError;
  bool m_errorReported = false;
  ErrorScreen m_errorScreen;
  unsigned m_errorState = 0;
  StatsOverlay m_stats;
  double m_lastWorkMs = 0;
  std::unique_ptr<FileWatcher> m_watcher;
  // Earliest time of the next look at the files. It is set from the current time and not from the
  // previous deadline, so a slow frame causes no burst of checks.
  Clock::time_point m_nextWatch;
};

}  // namespace

int runRunCommand(const std::vector<std::string>& args) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    printRunUsage(stdout);
    return 0;
  }
  RunOptions options;
  if (int status = parseOptions(args, &options); status >= 0) return status;
  engine::mergeFreedBlocksAsTheyGo();
  engine::trimHeapTopOnlyPastThreshold();
  engine::setSystemLogLevel(options.verbose ? engine::LogPriority::Verbose : engine::LogPriority::Debug);

  // From here on nothing may outlast the time-out, not even the set-up.
  if (options.timeout > 0) startWatchdog(options.timeout);
  InputScript input;
  if (!options.inputFile.empty()) {
    std::string error;
    if (!input.load(options.inputFile, &error)) return fail(error);
  }
  if (std::string error; !HostSetPaths(options.package, options.writable, &error)) return fail(error);
  HostSetReproducibleFrames(options.waitIdle);
  FrameLog frameLog;
  if (std::string error; !options.statsFile.empty() && !frameLog.open(options.statsFile, &error)) return fail(error);

  // The desktop's channel SDK, made ready the way the device's main activity
  // does it: before the renderer starts.
  engine::DesktopUserPlugin::registerFromEnvironment();
  HostChannelSdkInit();

  engine::WindowGLView* window = nullptr;
  if (!options.headless && engine::WindowGLView::isDisplayAvailable()) {
    bool beyondDriver = false;
    window = engine::WindowGLView::create(gameName(options.package) + " - vantor", options.width, options.height,
                                          &beyondDriver);
    if (beyondDriver) {
      std::fprintf(stderr, "vantor run: no window of %dx%d pixels could be made (see above)\n", options.width,
                   options.height);
      return 2;
    }
    if (!window) std::fprintf(stderr, "vantor run: no window could be opened; running headless\n");
  }
  // A window is where a developer listens; headless runs stay silent.
  if (window) engine::AudioEngine::getInstance()->openOutput();

  long frame = 0;
  DesktopLoop loop(options, window);
  engine::Director* director = engine::Director::getInstance();
  director->setFrameEndCallback([&] {
    engine::GLView* view = director->getOpenGLView();
    loop.overFrame(view);
    auto shot = options.screenshots.find(frame);
    if (shot == options.screenshots.end()) return;
    // A screen shows no alpha: the frame buffer's alpha, which clip sprites
    // use as a mask, stays out of the picture.
    if (!view || !view->saveFrameToPNG(shot->second, false))
      std::fprintf(stderr, "vantor run: cannot write the screenshot '%s'\n", shot->second.c_str());
  });

  if (window) {
    RendererNativeInitWithView(window);
    // After the start-up set the design size from the --size frame, so that
    // a smaller window keeps it.
    window->fitToDisplay();
  } else {
    RendererNativeInit(options.width, options.height);
  }
  if (!director->getOpenGLView()) {
    std::fprintf(stderr, "vantor run: no GL view of %dx%d pixels could be made (see above)\n", options.width,
                 options.height);
    return 2;
  }
  if (HostEntryScriptFailed()) {
    std::fprintf(stderr, "vantor run: the entry script script/update.lua could not be loaded or failed (see above)\n");
    // In a window the error stays on screen, for a fix and a reload.
    if (!window) {
      std::fflush(stdout);
      return kStatusEntryScriptFailed;
    }
  }

  size_t nextInput = 0;
  using Clock = std::chrono::steady_clock;
  // As if a frame had just ended: the first one runs at once, with the
  // frame time of one interval.
  const auto interval = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(director->getAnimationInterval()));
  Clock::time_point last = Clock::now() - interval;
  Clock::time_point lastWorkStart;
  long resumeAt = 0;
  while (options.frames < 0 || frame < options.frames) {
    // Also an error of the start-up, before the first frame.
    if (loop.stopRequested()) {
      std::fprintf(stderr, "vantor run: stopped after frame %ld on the script error above (--stop-on-error)\n", frame);
      break;
    }
    if (!loop.beforeFrame()) break;
    if (options.waitIdle) {
      // The frame clock stands while the workers run, so frame numbers mean
      // the same on a fast machine and a slow one.
      while (HostWorkersBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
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
    // This frame's touches and keys reach the dispatchers before the frame
    // runs, as the host's input thread would have queued them.
    const engine::TouchDispatcher* dispatcher = engine::TouchDispatcher::getInstance();
    for (; nextInput < input.events().size() && input.events()[nextInput].frame <= frame; ++nextInput) {
      const InputEvent& e = input.events()[nextInput];
      if (e.kind == InputEvent::Kind::Key) {
        const bool hostKey = e.key == engine::KeyCode::F5 || e.key == engine::KeyCode::F3;
        if (e.pressed && !hostKey && !engine::KeyboardDispatcher::getInstance()->hasDelegates())
          std::fprintf(stderr,
                       "vantor run: %s:%d: key %s pressed at frame %ld before any key handler was registered; "
                       "nothing takes it\n",
                       options.inputFile.c_str(), e.line, engine::keyName(e.key), frame);
        loop.key(e.key, e.pressed);
        continue;
      }
      if (e.phase == InputEvent::Phase::Began && !dispatcher->hasDelegates())
        std::fprintf(stderr,
                     "vantor run: %s:%d: touch %d began at frame %ld before any touch handler was registered; "
                     "nothing takes it\n",
                     options.inputFile.c_str(), e.line, e.id, frame);
      loop.touch(phaseOf(e.phase), e.id, e.x, e.y);
    }
    const Clock::time_point workStart = Clock::now();
    const unsigned drawnBefore = director->getTotalFrames();
    RendererDrawFrame(dt);
    const double workMs = std::chrono::duration<double, std::milli>(Clock::now() - workStart).count();
    loop.frameDone(workMs,
                   frame == 1 ? workMs : std::chrono::duration<double, std::milli>(workStart - lastWorkStart).count());
    lastWorkStart = workStart;
    if (frameLog.isOpen()) {
      FrameStats stats = loop.frameStats(workMs);
      // A frame in the background or taken by a reset drew nothing.
      if (director->getTotalFrames() == drawnBefore) stats.drawCalls = 0;
      frameLog.write(frame, stats);
    }
    // The mark that start-up measurements wait for.
    if (frame == 1) engine::logVerbose("vantor run: first frame presented");
  }
  int status = 0;
  if (HostEntryScriptFailed()) {
    status = kStatusEntryScriptFailed;
  } else if (loop.stopRequested() || (!window && loop.scriptErrorReported())) {
    if (!loop.stopRequested()) std::fprintf(stderr, "vantor run: the run reported script errors (see above)\n");
    status = kStatusScriptError;
  }
  std::fflush(stdout);
  delete engine::Application::getInstance();
  director->end();
  return status;
}
