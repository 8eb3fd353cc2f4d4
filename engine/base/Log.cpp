/*
 * Formats messages into a fixed buffer and hands them to writeSystemLog, the one place that
 * writes. The level in g_level is checked there for every line, so log and logv are filtered too.
 */
#include "engine/base/Log.h"

#include <atomic>
#include <cstdio>
#include <string>

#if VANTOR_LOGCAT
#include <android/log.h>
#endif

namespace engine {

namespace {
// Atomic, because one thread may set the level while others log.
std::atomic<int> g_level{static_cast<int>(LogPriority::Verbose)};

char priorityLetter(LogPriority p) {
  switch (p) {
    case LogPriority::Verbose: return 'V';
    case LogPriority::Debug: return 'D';
    case LogPriority::Info: return 'I';
    case LogPriority::Warn: return 'W';
    case LogPriority::Error: return 'E';
  }
  // Reached only by a number cast to LogPriority that matches none of its values.
  return 'D';
}
}  // namespace

void setSystemLogLevel(LogPriority minimum) { g_level = static_cast<int>(minimum); }

void writeSystemLog(LogPriority priority, const char* tag, const char* text) {
  if (static_cast<int>(priority) < g_level) return;
#if VANTOR_LOGCAT
  // Android's log priorities have the same numbers; logcat keeps lines whole.
  __android_log_write(static_cast<int>(priority), tag ? tag : "", text ? text : "");
  return;
#endif
  std::string line;
  line += priorityLetter(priority);
  line += '/';
  line += tag ? tag : "";
  line += ": ";
  line += text ? text : "";
  // Text that already ends in a newline gets no second one.
  if (line.empty() || line.back() != '\n') line += '\n';
  // One write call, so lines from several threads do not interleave.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void logv(const char* format, va_list args) {
  // Longer messages are cut to 4095 characters plus the terminator.
  char buffer[4096];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  writeSystemLog(LogPriority::Debug, kEngineLogTag, buffer);
}

void logVerbose(const char* format, ...) {
  // Checked here as well, so dropped messages are not even formatted.
  if (static_cast<int>(LogPriority::Verbose) < g_level) return;
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  writeSystemLog(LogPriority::Verbose, kEngineLogTag, buffer);
}

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  logv(format, args);
  va_end(args);
}

}  // namespace engine
