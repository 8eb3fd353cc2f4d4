#include "src/update/IntegrityCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "engine/io/RegularFile.h"

namespace {

constexpr size_t kReadSize = 64 * 1024;
constexpr size_t kBlockSize = 1024;  // what MDFile feeds the digest at a time

// Whether the path opens for reading, as fopen "rb" would answer, without
// waiting on a pipe that has no writer.
bool canOpen(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

std::string toHex(const unsigned char digest[16]) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out(32, '0');
  for (int i = 0; i < 16; ++i) {
    out[size_t(2 * i)] = kDigits[digest[i] >> 4];
    out[size_t(2 * i + 1)] = kDigits[digest[i] & 0x0f];
  }
  return out;
}

}  // namespace

void IntegrityCheck::Start(VersionUpdateList* list, const std::string& cacheFolder, bool checkDigest) {
  Cancel();
  m_complete = true;
  if (!list) {
    m_complete = false;
    return;
  }
  m_list = list;
  m_entry = list->files.begin();
  m_folder = cacheFolder;
  m_checkDigest = checkDigest;
}

void IntegrityCheck::Cancel() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  m_list = nullptr;
}

bool IntegrityCheck::OpenCurrent() {
  // MDFile's rule: only a regular file is digested.
  m_fd = engine::openRegularFile((m_folder + m_entry->first).c_str());
  if (m_fd < 0) return false;
  posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  m_md5.MD5Init(&m_context);
  return true;
}

bool IntegrityCheck::DigestSome() {
  unsigned char buffer[kReadSize];
  ssize_t got;
  do {
    got = read(m_fd, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  // A read error ends the input like the end of the file, as in MDFile.
  if (got <= 0) return false;
  for (size_t at = 0; at < size_t(got); at += kBlockSize)
    m_md5.MD5Update(&m_context, buffer + at, static_cast<uint32_t>(std::min(kBlockSize, size_t(got) - at)));
  return true;
}

void IntegrityCheck::FinishCurrent(bool done) {
  m_entry->second.done = done;
  if (!done) m_complete = false;
  ++m_entry;
}

bool IntegrityCheck::Continue(Duration budget) {
  if (!m_list) return true;
  const auto until = std::chrono::steady_clock::now() + budget;
  bool first = true;
  while (m_entry != m_list->files.end()) {
    if (!first && std::chrono::steady_clock::now() >= until) return false;
    first = false;
    VersionUpdateList::FileUpdateInfo& info = m_entry->second;
    if (m_fd >= 0) {
      // In the middle of a digest.
      if (DigestSome()) continue;
      close(m_fd);
      m_fd = -1;
      unsigned char digest[16];
      m_md5.MD5Final(digest, &m_context);
      FinishCurrent(toHex(digest) == info.md5);
      continue;
    }
    const std::string full = m_folder + m_entry->first;
    if (info.updateType == FileDelete) {
      FinishCurrent(!canOpen(full));
    } else if (info.updateType == FileModify || info.updateType == FileAdd) {
      const bool present = canOpen(full);
      if (!present || !m_checkDigest) {
        FinishCurrent(present);
      } else {
        // Not done until its digest matches: a check cut short leaves it to be fetched again.
        info.done = false;
        // The unreadable-file digest matches no stored one.
        if (!OpenCurrent()) FinishCurrent(info.md5 == CMd5::kUnreadableFileDigest);
      }
    } else {
      ++m_entry;
    }
  }
  m_list = nullptr;
  return true;
}
