#include "host/FrameLog.h"

#include <cerrno>
#include <cstring>

bool FrameLog::open(const std::string& path, std::string* error) {
  m_file.reset(std::fopen(path.c_str(), "w"));
  if (!m_file) {
    *error = "cannot write the --stats file '" + path + "' (" + std::strerror(errno) + ")";
    return false;
  }
  m_path = path;
  // A failure shows with the first frame's flush.
  std::fputs("frame,ms,draw_calls,nodes,lua_kib,texture_kib\n", m_file.get());
  return true;
}

void FrameLog::write(long frame, const FrameStats& stats) {
  if (!m_file) return;
  // Flushed per line: a run that is killed keeps what it measured.
  if (std::fprintf(m_file.get(), "%ld,%.3f,%u,%zu,%.1f,%.1f\n", frame, stats.ms, stats.drawCalls, stats.nodes,
                   stats.luaKiB, stats.textureKiB) < 0 ||
      std::fflush(m_file.get()) != 0)
    fail(frame);
}

void FrameLog::fail(long frame) {
  const int reason = errno;
  std::fprintf(stderr, "vantor run: cannot write the --stats file '%s' at frame %ld (%s); it ends there, the game "
               "runs on\n", m_path.c_str(), frame, std::strerror(reason));
  // Closed without the lines that could not go out.
  m_file.reset();
}
