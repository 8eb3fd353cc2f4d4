#include "src/util/PriorityLogAssert.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/base/Log.h"

char cPriorityLogAssert::sm_logFilesPath[256] = "";
char cPriorityLogAssert::sm_logFileNamePrefix[252] = "";
bool cPriorityLogAssert::sm_singleFile = false;
char cPriorityLogAssert::sm_csvfile[256] = "";
// Bytes of lines counted since the last Terminate, not a limit; printInternal compares it with
// kRunLimit.
int32_t cPriorityLogAssert::sm_MaxFileSize = 0;
// 3 is both channel bits, 1 | 2, so messages go to the file and the system log until PreSetting
// chooses otherwise.
int32_t cPriorityLogAssert::sm_OutChannel = 3;
char cPriorityLogAssert::sm_funcname[128] = "";
int32_t cPriorityLogAssert::sm_line = 0;
bool cPriorityLogAssert::sm_ForceAssertInNDEBUG = false;
cPriorityLogAssert::PrintfCallback cPriorityLogAssert::sm_cb = nullptr;
void* cPriorityLogAssert::sm_user_data = nullptr;

namespace {

constexpr const char kHeader[] = "Message, Type, Function, Line, Time\n";
constexpr int kFileChannel = 1;
constexpr int kSystemLogChannel = 2;
constexpr int kMaxLineBytes = 1536;
constexpr size_t kMaxPathChars = 254;
// Single-file mode starts over from 10 MiB on.
constexpr long long kSingleFileLimit = 0x9FFFFF;
// After this many bytes of lines in one run the log moves to a fresh file.
constexpr int32_t kRunLimit = 0x1000000;

const char* orEmpty(const char* text) { return text ? text : ""; }

// Set once a log file could not be opened, so a run without its log says so
// on standard error once, not once per line.
bool g_unwritableReported = false;

// Only a regular file: opening a FIFO would block the game until a reader
// comes. "w" empties the file, "a" appends. Made for the owner alone, and
// never through a link: one put in the log's place would have the game
// empty or grow whatever file it points to. At the start ("w"), which
// empties the log anyway, such a link is replaced by the log itself, and so
// is a file of another user (put there while older builds left the folder
// open to all), which would get every line.
FILE* openLogFile(const char* path, const char* mode) {
  const bool start = mode[0] != 'a';
  const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | (start ? O_TRUNC : O_APPEND);
  int fd = ::open(path, flags, 0600);
  struct stat st;
  bool replace = fd < 0 && errno == ELOOP;
  if (start && fd >= 0 && fstat(fd, &st) == 0 && st.st_uid != geteuid()) {
    ::close(fd);
    fd = -1;
    replace = true;
  }
  if (replace && start && ::unlink(path) == 0) fd = ::open(path, flags | O_EXCL, 0600);
  if (fd < 0) return nullptr;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return nullptr;
  }
  FILE* file = fdopen(fd, mode);
  if (!file) ::close(fd);
  return file;
}

void reportUnwritable(const char* path, const char* reason) {
  if (g_unwritableReported) return;
  g_unwritableReported = true;
  std::fprintf(stderr, "vantor: the log file %s cannot be opened (%s); the run goes on without it\n", path, reason);
}

// Cuts instead of overflowing; the source may be the destination itself.
template <size_t N>
void copyCut(char (&dst)[N], const char* src) {
  // One byte is kept for the terminator: 300 characters into a 256-byte array leave 255. A null
  // source gives an empty string.
  src = orEmpty(src);
  if (src == dst) return;
  size_t n = strnlen(src, N - 1);
  std::memmove(dst, src, n);
  dst[n] = '\0';
}

__attribute__((format(printf, 3, 0))) void formatCut(char* buffer, size_t size, const char* format,
                                                    va_list args) {
  if (std::vsnprintf(buffer, size, format, args) < 0) buffer[0] = '\0';
}

// Makes the folder (one level, for the owner alone) when it is missing;
// false when something else, a link among them, stands in its place. The
// process's file-creation mask is left alone: other threads create files
// while it would be changed. Older builds made the folder open to all: one
// of this user's is closed to others' writes.
bool makeLogFolder(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0 && (mkdir(path, 0700) != 0 || lstat(path, &st) != 0)) return false;
  if (!S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && st.st_uid == geteuid()) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      fchmod(fd, st.st_mode & 07777 & ~(S_IWGRP | S_IWOTH));
      ::close(fd);
    }
  }
  return true;
}

}  // namespace

bool cPriorityLogAssert::Initialize(const char* folder, const char* prefix, bool singleFile) {
  folder = orEmpty(folder);
  // A cut folder would name some other directory; never create that one.
  const bool folderFits = std::strlen(folder) < sizeof sm_logFilesPath;
  copyCut(sm_logFilesPath, folder);
  copyCut(sm_logFileNamePrefix, prefix);
  g_unwritableReported = false;
  sm_singleFile = singleFile;

  if (folderFits && folder[0] != '\0' && !makeLogFolder(sm_logFilesPath)) {
    sm_csvfile[0] = '\0';
    reportUnwritable(sm_logFilesPath, "the folder cannot be made, or a link or a file stands in its place");
    return false;
  }
  return openDefaultLogFile(sm_logFileNamePrefix);
}

void cPriorityLogAssert::Terminate() {
  sm_MaxFileSize = 0;
  closeLogFile();
}

bool cPriorityLogAssert::openDefaultLogFile(const char* prefix) {
  prefix = orEmpty(prefix);
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);

  char name[512];
  if (sm_singleFile) {
    std::snprintf(name, sizeof name, "%s", prefix[0] != '\0' ? prefix : "log");
  } else if (prefix[0] != '\0') {
    // tm_mon counts months from 0, so March is 2 and prints as 03.
    std::snprintf(name, sizeof name, "%s_%02d_%02d_%02d_%02d_%02d", prefix, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  } else {
    std::snprintf(name, sizeof name, "%02d_%02d_%02d_%02d_%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
  }
  return OpenLogFile(name);
}

bool cPriorityLogAssert::OpenLogFile(const char* name) {
  const size_t folderLength = std::strlen(sm_logFilesPath);
  const char* slash = (folderLength > 0 && sm_logFilesPath[folderLength - 1] != '/') ? "/" : "";
  char path[1024];
  int n = std::snprintf(path, sizeof path, "%s%s%s.csv", sm_logFilesPath, slash, orEmpty(name));
  // A cut path would empty some other file; a path that does not fit means no file output.
  if (n < 0 || static_cast<size_t>(n) > kMaxPathChars) {
    sm_csvfile[0] = '\0';
    reportUnwritable(path, "the path is too long");
    return false;
  }
  copyCut(sm_csvfile, path);

  // With the file bit off the path is still kept, so lines logged after PreSetting turns the bit
  // on create the file by appending, without a header.
  if ((sm_OutChannel & kFileChannel) == 0) return true;
  FILE* fp = openLogFile(sm_csvfile, "w");
  if (!fp) {
    reportUnwritable(sm_csvfile, std::strerror(errno));
    return false;
  }
  g_unwritableReported = false;
  const bool written = std::fputs(kHeader, fp) >= 0;
  // fclose writes out the buffered header and can fail on a full disk, so its result counts too.
  // It stands first so that the file is closed even when fputs failed.
  return (std::fclose(fp) == 0) && written;
}

void cPriorityLogAssert::closeLogFile() { sm_csvfile[0] = '\0'; }

void cPriorityLogAssert::PreSetting(const char* funcName, int line, int channelMask,
                                    bool forceAssertInNDEBUG) {
  copyCut(sm_funcname, funcName);
  sm_line = line;
  sm_OutChannel = channelMask;
  sm_ForceAssertInNDEBUG = forceAssertInNDEBUG;
}

void cPriorityLogAssert::AssertLog(bool condition, const char* format, ...) {
  if (condition) return;
  char message[1024];
  va_list args;
  va_start(args, format);
  formatCut(message, sizeof message, format, args);
  va_end(args);
  printInternal(sm_OutChannel, "ASSERT", message, sizeof message);
}

void cPriorityLogAssert::PrintLog(const char* type, const char* format, ...) {
  char message[4068];
  va_list args;
  va_start(args, format);
  formatCut(message, sizeof message, format, args);
  va_end(args);
  printInternal(sm_OutChannel, type, message, sizeof message);
}

void cPriorityLogAssert::PrintLogSimple(const char* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  formatCut(message, sizeof message, format, args);
  va_end(args);
  // The text is already formatted, so it goes through "%s"; used as a format string, a percent
  // sign in it would be read again.
  PrintLog("default", "%s", message);
}

void cPriorityLogAssert::PrintfActual(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  formatCut(text, sizeof text, format, args);
  va_end(args);
  if (sm_cb && sm_cb(text, sm_user_data)) return;
  std::printf("%s", text);
  // A null argument flushes every open output stream, not just standard output.
  std::fflush(nullptr);
}

void cPriorityLogAssert::SetPrintfCB(PrintfCallback cb, void* userData) {
  sm_cb = cb;
  sm_user_data = userData;
}

void cPriorityLogAssert::LogPrintf(const char*, ...) {}

void cPriorityLogAssert::printInternal(int channelMask, const char* type, char* message, int length) {
  // Keep one message in one CSV cell on one line.
  for (int i = 0; i < length && message[i] != '\0'; ++i) {
    if (message[i] == ',') {
      message[i] = ';';
    } else if (message[i] == '\n') {
      message[i] = '\t';
    }
  }

  char timeText[64];
  // clock() counts processor time used by the process, in microseconds on POSIX, so the column is
  // in milliseconds: 1234567 prints as 1234.567.
  std::snprintf(timeText, sizeof timeText, "%.3f", static_cast<double>(clock()) / 1000.0);
  char line[kMaxLineBytes + 1];
  int n = std::snprintf(line, sizeof line, "%s, %s, %s, %d, %s\n", message, orEmpty(type),
                        sm_funcname, sm_line, timeText);
  if (n < 0) return;
  // snprintf returns the length the full line would need, which a long message can push past the
  // buffer; the cap writes only the 1536 characters it holds.
  const int lineLength = n < kMaxLineBytes ? n : kMaxLineBytes;

  if ((channelMask & kFileChannel) != 0 && sm_csvfile[0] != '\0') {
    // Opened per line so that a crash loses nothing already logged.
    FILE* fp = openLogFile(sm_csvfile, "a");
    if (fp && sm_singleFile) {
      // The position after opening for append need not be the end, so it is moved there for ftello
      // to give the file size.
      std::fseek(fp, 0, SEEK_END);
      if (static_cast<long long>(ftello(fp)) > kSingleFileLimit) {
        std::fclose(fp);
        std::remove(sm_csvfile);
        fp = openLogFile(sm_csvfile, "a");
      }
    }
    if (fp) {
      std::fwrite(line, 1, static_cast<size_t>(lineLength), fp);
      std::fclose(fp);
    } else {
      reportUnwritable(sm_csvfile, std::strerror(errno));
    }
    sm_MaxFileSize += lineLength;
    if (sm_MaxFileSize > kRunLimit) {
      // Terminate resets the byte count, without which the next line would start yet another file.
      // Passing false then gives the new file a timestamped name even if the log began in
      // single-file mode, whose fixed name would empty the existing log.
      Terminate();
      Initialize(sm_logFilesPath, sm_logFileNamePrefix, false);
    }
  }

  if ((channelMask & kSystemLogChannel) != 0) {
    engine::writeSystemLog(engine::LogPriority::Debug, engine::kEngineLogTag, line);
  }
}
