#pragma once
// The integrity check of an update list's files, done a slice at a time so
// that no frame waits for the whole cache: each call goes on until its time
// budget is spent, keeping its place between calls, down to the middle of a
// file's digest. Every entry ends with the same `done` value and the check
// with the same result as checking the whole list at once.
#include <chrono>
#include <map>
#include <string>

#include "src/update/Md5.h"
#include "src/update/VersionUpdateList.h"

class IntegrityCheck {
 public:
  using Duration = std::chrono::steady_clock::duration;

  IntegrityCheck() = default;
  IntegrityCheck(const IntegrityCheck&) = delete;
  IntegrityCheck& operator=(const IntegrityCheck&) = delete;
  ~IntegrityCheck() { Cancel(); }

  // The list must stay unchanged until the check ends or is cancelled.
  void Start(VersionUpdateList* list, const std::string& cacheFolder, bool checkDigest);
  // Works for about `budget` (at least one read or one file); true once every
  // entry is checked, and then the check is no longer running.
  bool Continue(Duration budget);
  bool IsRunning() const { return m_list != nullptr; }
  // After the end: whether every entry was done.
  bool IsComplete() const { return m_complete; }
  // Ends a check under way, closing its file; entries checked so far keep their marks.
  void Cancel();

 private:
  using Entry = std::map<std::string, VersionUpdateList::FileUpdateInfo>::iterator;
  // Opens the file of the current entry for its digest; false when it cannot
  // be digested (the digest is then the unreadable-file text).
  bool OpenCurrent();
  // Digests one read of the open file; false at its end.
  bool DigestSome();
  // Marks the current entry and moves to the next.
  void FinishCurrent(bool done);

  VersionUpdateList* m_list = nullptr;
  Entry m_entry;
  std::string m_folder;
  bool m_checkDigest = false;
  bool m_complete = false;
  int m_fd = -1;  // the file being digested
  MD5_CTX m_context{};
  CMd5 m_md5;
};
