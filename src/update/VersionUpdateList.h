#pragma once
// The list files of the resource update: the local update list (what the
// cache must hold) and the server's patch lists (what changed per version).
// Paths read from either are relative to the cache; one that could leave it
// (absolute, a "." or ".." segment, a backslash, a NUL) or that names one of
// the update's own files in any segment makes the whole list unreadable.
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>

enum FileUpdateType : int32_t {
  FileUnknown = -1,
  FileDelete = 0,
  FileModify = 1,
  FileAdd = 2,
};

bool GetDownloaded(char flag);
char ConvertDownloadedFlag(bool done);
FileUpdateType GetFileUpdateType(char flag);
char ConvertFileUpdateTypeFlag(FileUpdateType type);

// A relative path inside the cache: not empty, not absolute, no "." or ".."
// segment, no backslash, no NUL, no segment named like one of the update's
// own files, and short enough that its local-list line is always written whole.
bool IsSafeListPath(const std::string& path);
// The folder of the cache where downloads wait while they arrive.
inline constexpr char kPartialFolderName[] = ".partial";
constexpr size_t kMaxListPathLength = 440;

class VersionUpdateList {
 public:
  struct FileUpdateInfo {
    FileUpdateType updateType = FileUnknown;
    int32_t fileVersion = 0;
    std::string md5;
    bool done = false;
    int64_t size = 0;
  };

  VersionUpdateList(std::string list, std::string md5) : listPath(std::move(list)), md5Path(std::move(md5)) {}

  // True only when the whole file was read; a rejected line leaves the
  // entries read before it in place and `loaded` false.
  bool Load();
  // Load's reading of the file's content.
  bool ParseText(std::string_view content);
  // Each of the two files is replaced atomically, list first, digest
  // second. False when the list file cannot be written.
  bool SaveToFile();
  void Clean();
  bool SelfFileIntegrityTesting() const;
  bool IsUpdateCompleted() const;

  std::string listPath;
  std::string md5Path;
  int32_t version = -1;
  std::map<std::string, FileUpdateInfo> files;
  bool loaded = false;
};

// A save of the local list spread over steps: the lines are made a slice at a
// time, then the content's digest, then both files are written as
// SaveToFile writes them. The entries
// may change between steps; each line is made from its entry as it is when
// the line is made.
class ListSave {
 public:
  using Clock = std::chrono::steady_clock;

  void Start(const VersionUpdateList& list);
  // Goes on until `deadline` (at least one line, the digest or the writing
  // a step): true at the end, with *written false when the list file could
  // not be written.
  bool Continue(const VersionUpdateList& list, Clock::time_point deadline, bool* written);
  bool IsRunning() const { return m_running; }

 private:
  std::string m_content;
  std::string m_next;    // the path of the next line
  std::string m_digest;  // of the content, once every line is made
  bool m_running = false;
  bool m_lined = false;  // every line is made
};

class VersionPatchList {
 public:
  struct PatchInfo {
    FileUpdateType updateType = FileUnknown;
    std::string md5;
    int64_t size = 0;
  };

  VersionPatchList(std::string list, std::string md5, int32_t listVersion)
      : listPath(std::move(list)), md5Path(std::move(md5)), version(listVersion) {}

  // False when the file cannot be opened or a file record cannot be split
  // into its fields, names an unsafe path or announces a size outside
  // 0..maxSize, or when the list holds more than maxEntries records.
  bool Load();
  // Load's reading of the file's content: its first line. Records are read
  // into `patches` without clearing it, so a line cut after any '|' can be
  // read piece by piece.
  bool ParseText(std::string_view content);
  // Load's reading of the file.
  bool ReadFile(std::string* content) const;
  bool CheckMd5() const;

  std::string listPath;
  std::string md5Path;
  int32_t version = -1;
  std::map<std::string, PatchInfo> patches;
  // The downloaded signature, when the update checks signatures.
  std::string signaturePath;
  size_t maxEntries = std::numeric_limits<size_t>::max();
  int64_t maxSize = std::numeric_limits<int64_t>::max();
};

// True when the first white-space separated word of the companion equals
// the MD5 of the list; a missing companion never matches.
bool CompanionMatches(const std::string& listPath, const std::string& companionPath);
