#pragma once
// The system's CSV log and assertion reporting. Callers rely on a failed check
// never stopping execution and on every line reaching disk before the call returns.
#include <cstdint>

// Static members only: one log per process, used from the main thread.
class cPriorityLogAssert {
 public:
  // Console hook for PrintfActual; returning true means the text was handled.
  using PrintfCallback = bool (*)(const char* text, void* userData);

  // Creates the folder (one level) and opens the default log file in it.
  // Returns false when the file could not be created; messages to the file are
  // then dropped while the system log still receives them.
  static bool Initialize(const char* folder, const char* prefix, bool singleFile);
  static void Terminate();

  // Single-file mode: "<prefix>.csv" ("log.csv" for no prefix); otherwise the
  // prefix and "_" (when set) then the local "MM_DD_hh_mm_ss".
  static bool openDefaultLogFile(const char* prefix);
  // name: without folder and ".csv". Empties the file and writes the header
  // when the current channel mask includes the file. A full path over 254
  // characters opens nothing, since a cut one would name another file.
  static bool OpenLogFile(const char* name);
  static void closeLogFile();

  // Function, line and channel mask (bit 0 file, bit 1 system log) of the
  // next message; the mask stays until the next call.
  static void PreSetting(const char* funcName, int line, int channelMask, bool forceAssertInNDEBUG);

  static void AssertLog(bool condition, const char* format, ...) __attribute__((format(printf, 2, 3)));
  static void PrintLog(const char* type, const char* format, ...) __attribute__((format(printf, 2, 3)));
  static void PrintLogSimple(const char* format, ...) __attribute__((format(printf, 1, 2)));

  // To the callback if set and willing, otherwise to standard output.
  static void PrintfActual(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void SetPrintfCB(PrintfCallback cb, void* userData);

  // Accepted and discarded: the product keeps no verbose trace, and callers
  // need no #ifdef around it.
  static void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

 private:
  static void printInternal(int channelMask, const char* type, char* message, int length);

  static char sm_logFilesPath[256];
  static char sm_logFileNamePrefix[252];
  static bool sm_singleFile;
  static char sm_csvfile[256];
  static int32_t sm_MaxFileSize;
  static int32_t sm_OutChannel;
  static char sm_funcname[128];
  static int32_t sm_line;
  static bool sm_ForceAssertInNDEBUG;
  static PrintfCallback sm_cb;
  static void* sm_user_data;
};
