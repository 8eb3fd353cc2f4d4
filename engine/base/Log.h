#pragma once
// The engine's debug log. On the device it is the system log (logcat, with
// the build option VANTOR_LOGCAT, on by default for Android); here it is
// standard error. Callers rely on a line being written whole and on text
// passed to writeSystemLog never being read as a format.
#include <cstdarg>

namespace engine {

enum class LogPriority { Verbose = 2, Debug = 3, Info = 4, Warn = 5, Error = 6 };

// The tag under which the engine writes its own debug output.
constexpr const char* kEngineLogTag = "vantor";

// Writes one line "P/tag: text" to the system log (standard error), unless
// its priority is below the system log's level.
void writeSystemLog(LogPriority priority, const char* tag, const char* text);

// Lines of a lower priority are dropped; Verbose (the default) keeps all.
void setSystemLogLevel(LogPriority minimum);

// printf-style engine debug message, at debug priority under the engine's tag.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logv(const char* format, va_list args);
// The same at verbose priority: set-up details that a user seldom needs.
void logVerbose(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
