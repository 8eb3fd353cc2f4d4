#pragma once
// LÖVE as the benchmarks' peer: Debian's love under an Xvfb of its own,
// started as a plain process (no shell) running bench/love_peer, whose
// standard output is read back.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace love_peer {

// Runs argv (no shell); false when it cannot start or fails. Its standard output into *out.
inline bool capture(const std::vector<std::string>& args, const std::string& display, std::string* out) {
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
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1400x800x24", "-nolisten", "tcp",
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
  ~Xvfb() { stop(); }
};

// What the peer game measured of one scene.
struct Figures {
  double medianMs = 0;
  double meanMs = 0;
  unsigned drawCalls = 0;
};

// Runs the peer game's scene for `frames` frames with the scene's own
// arguments; false when love cannot run it.
inline bool runScene(const Xvfb& xvfb, const std::string& scene, int frames, const std::vector<std::string>& args,
                     Figures* figures) {
  std::vector<std::string> argv = {"love", VANTOR_LOVE_PEER, scene, std::to_string(frames)};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  if (xvfb.pid <= 0 || !capture(argv, xvfb.display, &out)) return false;
  const std::string format = "love " + scene + " %*d median_ms %lf mean_ms %lf drawcalls %u";
  return std::sscanf(out.c_str(), format.c_str(), &figures->medianMs, &figures->meanMs, &figures->drawCalls) == 3;
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace love_peer
