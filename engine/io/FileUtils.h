#pragma once
// Resource lookup through ordered search paths and resolutions (cache folders
// before the package), whole-file reads from disk or the package zip, and the
// writable folder. Resolved paths stay cached until purgeCachedEntries().
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

// Reads a regular file whole; false for a missing file, a folder, a FIFO or
// device (never waited on), a read error, or more than maxBytes.
bool readRegularFile(const std::string& path, std::string* out, size_t maxBytes = SIZE_MAX);

// The folder under which every game keeps its data, private to the user:
// "$XDG_DATA_HOME/vantor/", else "vantor/" under the home folder's
// ".local/share" (HOME, else the password database), ending in "/"; "" when
// the user has no home folder. Never a shared folder such as /tmp.
std::string userDataFolder();

// Makes the folder when it is missing (its parents as usual, the folder
// itself 0700), then checks that it is a folder of this user that no one
// else may write to (a group of the user's alone may): another user could
// plant files in it (scripts the game then runs), and that it stands in a
// folder where no one else may put another in its place. False, with the
// reason, when it is not; else its path without links in *resolved.
bool makePrivateFolder(const std::string& path, std::string* reason, std::string* resolved = nullptr);

class FileUtils {
 public:
  static FileUtils* getInstance();
  static void destroyInstance();

  // The game package: a folder (resources at its root) or a zip made by
  // `vantor pack` (resources under "assets/"). Opening a package resets the
  // search paths to its root and forgets resolved paths; on failure nothing
  // changes. Called at start-up, before other threads use the file utilities.
  bool openPackage(const std::string& path);
  const std::string& getApplicationFilePath() const { return m_applicationPath; }
  bool isPackageZip() const { return m_zip != nullptr; }

  // A folder package: its absolute path ending in "/"; a zip package:
  // "assets/". Before a package is opened: the working folder.
  const std::string& getDefaultResourceRootPath() const { return m_defaultRoot; }

  // Made (owner only) when missing.
  std::string getWritablePath() const;
  // Refused (false, the reason logged and in *reason, the path unchanged)
  // unless makePrivateFolder accepts it; kept as its path without links.
  bool setWritablePath(const std::string& path, std::string* reason = nullptr);

  std::vector<std::string> getSearchPaths() const;
  void setSearchPaths(const std::vector<std::string>& paths);
  void addSearchPath(const std::string& path, bool front = false);

  std::vector<std::string> getSearchResolutionsOrder() const;
  void setSearchResolutionsOrder(const std::vector<std::string>& resolutions);

  // "" when not found. Changing search paths or resolutions also forgets
  // resolved paths, since they were found under the old order.
  std::string fullPathForFilename(const std::string& filename) const;
  void purgeCachedEntries();

  bool isAbsolutePath(const std::string& path) const;
  bool isFileExist(const std::string& path) const;
  bool isDirectoryExist(const std::string& path) const;

  // binary=false is text mode; on this platform both give the same bytes.
  bool getContents(const std::string& filename, bool binary, std::string* out) const;
  std::string getStringFromFile(const std::string& filename) const;
  std::vector<unsigned char> getDataFromFile(const std::string& filename) const;
  long getFileSize(const std::string& path) const;

  // Writing operations work on the filesystem only; the package is read only.
  bool createDirectory(const std::string& path);
  bool removeFile(const std::string& path);
  bool removeDirectory(const std::string& path);
  bool writeStringToFile(const std::string& data, const std::string& fullPath);
  bool renameFile(const std::string& from, const std::string& to);

  ~FileUtils();
  FileUtils(const FileUtils&) = delete;
  FileUtils& operator=(const FileUtils&) = delete;

 private:
  struct ZipEntry {
    uint64_t posInCentralDir = 0;
    uint64_t numOfFile = 0;
    uint64_t size = 0;
  };

  FileUtils();

  std::string normalizeSearchPath(const std::string& path) const;
  bool isInZip(const std::string& fullPath) const;
  bool existsAsFile(const std::string& fullPath) const;
  bool existsAsDirectory(const std::string& fullPath) const;
  std::string resolve(const std::string& filename) const;
  bool readZipEntry(const std::string& name, std::string* out) const;
  void closeZip();

  static FileUtils* s_instance;

  std::string m_applicationPath;
  std::string m_defaultRoot;
  std::string m_writablePath;

  // Guards search paths, resolutions and the resolved-path cache: the
  // extraction worker resolves files while the main thread may change them.
  mutable std::mutex m_stateMutex;
  std::vector<std::string> m_searchPaths;
  std::vector<std::string> m_resolutions;
  mutable std::unordered_map<std::string, std::string> m_fullPathCache;

  // The zip handle has one read position, so reads take turns. The index is
  // built once at open and only read afterwards.
  mutable std::mutex m_zipMutex;
  void* m_zip = nullptr;
  std::unordered_map<std::string, ZipEntry> m_zipFiles;
  std::unordered_set<std::string> m_zipDirectories;
};

}  // namespace engine
