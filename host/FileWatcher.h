#pragma once
// Notices changes of the files under a folder by comparing snapshots of
// their sizes and modification times (`vantor run --watch`). Links are not
// followed; one folder may be left out (the writable folder when it lies
// inside the game's).
#include <map>
#include <string>
#include <utility>

class FileWatcher {
 public:
  // Beyond this many files the rest are not watched (logged once).
  static constexpr size_t kMaxFiles = 20000;

  FileWatcher(std::string folder, std::string excluded);
  // A file added, removed or changed since the previous call (or since
  // construction), relative to the folder; "" when nothing changed.
  std::string changedFile();

 private:
  using Snapshot = std::map<std::string, std::pair<long long, long long>>;  // path -> (size, mtime ns)
  Snapshot scan();

  std::string m_folder;
  std::string m_excluded;
  Snapshot m_last;
  bool m_reportedLimit = false;
};
