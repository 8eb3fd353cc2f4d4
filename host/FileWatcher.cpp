/*
 * Finds changes by polling: the constructor takes a first snapshot as the baseline, and each
 * changedFile() call walks the folder again, compares and makes the new snapshot the baseline.
 * Scan errors are taken through error codes, not exceptions, and an error while iterating ends the
 * walk with what was collected.
 */
#include "host/FileWatcher.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Both folders go through here so that the excluded one can be compared as plain text with the
// paths the walk yields.
std::string normalised(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  fs::path absolute = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? path : absolute.string();
}

}  // namespace

FileWatcher::FileWatcher(std::string folder, std::string excluded)
    : m_folder(normalised(folder)), m_excluded(normalised(excluded)) {
  m_last = scan();
}

FileWatcher::Snapshot FileWatcher::scan() {
  Snapshot snapshot;
  std::error_code error;
  fs::recursive_directory_iterator it(m_folder, fs::directory_options::skip_permission_denied, error), end;
  for (; !error && it != end; it.increment(error)) {
    const fs::directory_entry& entry = *it;
    std::error_code e;
    if (entry.is_symlink(e)) continue;
    if (entry.is_directory(e)) {
      // Only the descent is cancelled; the walk goes on with the folder's siblings.
      if (!m_excluded.empty() && entry.path().string() == m_excluded) it.disable_recursion_pending();
      continue;
    }
    if (!entry.is_regular_file(e)) continue;
    if (snapshot.size() >= kMaxFiles) {
      if (!m_reportedLimit) {
        std::fprintf(stderr, "vantor run: --watch follows only the first %zu files of %s\n", kMaxFiles,
                     m_folder.c_str());
        m_reportedLimit = true;
      }
      break;
    }
    const auto size = static_cast<long long>(entry.file_size(e));
    const auto time = static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(entry.last_write_time(e).time_since_epoch()).count());
    snapshot[fs::relative(entry.path(), m_folder, e).string()] = {size, time};
  }
  return snapshot;
}

std::string FileWatcher::changedFile() {
  Snapshot now = scan();
  std::string changed;
  for (const auto& file : now) {
    auto before = m_last.find(file.first);
    if (before == m_last.end() || before->second != file.second) {
      changed = file.first;
      break;
    }
  }
  if (changed.empty())
    for (const auto& file : m_last)
      if (!now.count(file.first)) {
        changed = file.first;
        break;
      }
  // Replacing the whole baseline means several files changed between two calls are reported once,
  // by a single name.
  m_last = std::move(now);
  return changed;
}
