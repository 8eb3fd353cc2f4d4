#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "src/app/GameApp.h"
#include "src/update/VersionUpdateMgr.h"
#include "src/util/FileSystemUtil.h"

namespace {

constexpr const char* kPackageFilter = "assets/";
// The walk hands longer names over in full; they are rejected when written.
constexpr size_t kMaxEntryName = 1023;

int packageBaseVersion() {
  return VersionUpdateMgr::ms_pInstance ? VersionUpdateMgr::ms_pInstance->GetBaseVersion() : 1;
}

// The folder names of an entry below the target folder and its file name
// (empty for a folder entry), or false when the name could lead anywhere but
// below the folder.
bool splitEntryName(const std::string& name, std::vector<std::string>* folders, std::string* leaf) {
  if (name.empty() || name.size() > kMaxEntryName || name[0] == '/') return false;
  if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
  folders->clear();
  size_t start = 0;
  for (;;) {
    size_t slash = name.find('/', start);
    std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "." || part == "..") return false;
    if (slash == std::string::npos) {
      *leaf = part;
      return true;
    }
    if (!part.empty()) folders->push_back(part);
    start = slash + 1;
  }
}

// An entry name fit for the log: it comes from the package, so control
// characters (a NUL among them) are shown as '?'.
std::string printable(const std::string& name) {
  std::string text = name;
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return text;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  int release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd;
};

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Streams the open current entry into a temporary file in `dirFd` and
// renames it to `leaf` once the entry's CRC has been checked; closes the
// entry in every case.
bool copyEntry(unzFile zip, int dirFd, const std::string& leaf) {
  std::string temp = "." + leaf + ".part";
  ::unlinkat(dirFd, temp.c_str(), 0);
  Fd out(::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (out.get() < 0) {
    unzCloseCurrentFile(zip);
    return false;
  }
  bool ok = true;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n == 0) break;
    if (n < 0 || !writeAll(out.get(), buffer.data(), static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  if (::close(out.release()) != 0) ok = false;
  // A CRC mismatch shows only here, after the last byte.
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  if (ok) ok = ::renameat(dirFd, temp.c_str(), dirFd, leaf.c_str()) == 0;
  if (!ok) ::unlinkat(dirFd, temp.c_str(), 0);
  return ok;
}

}  // namespace

void Thread_ExtractToCacheFolder() {
  if (GameApp::ms_pInstance) GameApp::ms_pInstance->ExtractToCacheFolder();
}

bool GameApp::DoesNeedExtractAppPackageToCache() {
  // A folder, a FIFO or a read error is a stamp that cannot be read.
  std::string stamp;
  if (!engine::readRegularFile(GetVersionCheckerFilePath(), &stamp, 64)) return true;
  int version = 0;
  if (std::sscanf(stamp.c_str(), "%d", &version) != 1) version = 0;
  engine::log("*** FIND cache version check file ***, version:%d", version);
  if (version != packageBaseVersion()) return true;
  struct stat st;
  return ::stat((m_cachePath + "assets").c_str(), &st) != 0;
}

bool GameApp::StartExtractToCacheFolder() {
  if (m_extracting || m_cacheReady) return true;
  if (!engine::FileUtils::getInstance()->isPackageZip() || !DoesNeedExtractAppPackageToCache()) {
    m_cacheReady = true;
    return true;
  }
  const std::string& package = engine::FileUtils::getInstance()->getApplicationFilePath();
  BrowseZipDir(package, kPackageFilter, [this](void* archive, const std::string& name, const unz_file_info64_s& info) {
    return CountFileInZip(archive, name, info);
  });
  m_extracting = true;
  try {
    // Joined by the destructor rather than detached, so the worker never
    // outlives the object it writes to.
    m_extractThread = std::thread(Thread_ExtractToCacheFolder);
  } catch (const std::system_error& e) {
    engine::log("GameApp: cannot start the extraction worker: %s", e.what());
    m_extracting = false;
    m_cacheReady = true;
  }
  return true;
}

void GameApp::ExtractToCacheFolder() {
  {
    std::lock_guard<std::mutex> lock(m_extractMutex);
    if (DoesNeedExtractAppPackageToCache()) {
      engine::log("*** extract AppPackage To Cache ***");
      engine::FileUtils* files = engine::FileUtils::getInstance();
      files->createDirectory(m_cachePath);
      const std::string target = m_cachePath;
      const auto unzip = [this, &target](void* archive, const std::string& name, const unz_file_info64_s& info) {
        return UnzipFileToDir(archive, name, info, target);
      };
      if (BrowseZipDir(files->getApplicationFilePath(), kPackageFilter, unzip)) {
        // The stamp vouches for the files, so they reach the disk first.
        Fd cache(::open(m_cachePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (cache.get() >= 0) ::syncfs(cache.get());
        engine::log("*** write cache version check file ***");
        files->writeStringToFile(std::to_string(packageBaseVersion()), GetVersionCheckerFilePath());
      }
    }
  }
  m_cacheReady = true;
  m_extracting = false;
}

bool GameApp::BrowseZipDir(const std::string& archivePath, const char* filter, const ZipEntryCallback& callback) {
  if (archivePath.empty()) return true;
  unzFile zip = unzOpen64(archivePath.c_str());
  if (!zip) return true;
  // A damaged directory ends the walk as failed, not as complete: the stamp
  // must not vouch for entries that were never reached.
  int rc = unzGoToFirstFile(zip);
  for (; rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    rc = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK) break;
    // Read at full length: a name cut short could name another file.
    std::string name(info.size_filename, '\0');
    rc = unzGetCurrentFileInfo64(zip, &info, &name[0], name.size() + 1, nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK) break;
    if (filter && *filter && name.find(filter) == std::string::npos) continue;
    if (!callback(zip, name, info)) break;
  }
  unzClose(zip);
  return rc == UNZ_END_OF_LIST_OF_FILE;
}

bool GameApp::CountFileInZip(void*, const std::string&, const unz_file_info64_s&) {
  ++m_extractTotal;
  return true;
}

bool GameApp::UnzipFileToDir(void* archive, const std::string& name, const unz_file_info64_s& info,
                             const std::string& folder) {
  unzFile zip = static_cast<unzFile>(archive);
  std::vector<std::string> folders;
  std::string leaf;
  bool written = false;
  if (!splitEntryName(name, &folders, &leaf)) {
    engine::log("GameApp: package entry '%s' is no plain path inside the cache; extraction stops", printable(name).c_str());
  } else if (info.uncompressed_size > static_cast<uint64_t>(m_maxExtractEntryBytes)) {
    engine::log("GameApp: package entry '%s' holds %llu bytes, more than %lld; extraction stops",
                printable(name).c_str(), static_cast<unsigned long long>(info.uncompressed_size),
                static_cast<long long>(m_maxExtractEntryBytes));
  } else {
    std::string relative;
    for (const std::string& part : folders) relative += part + "/";
    Fd dir(leaf.empty() ? -1 : FileSystemUtil::OpenFolderBelow(folder, relative, true));
    if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
    if (dir.get() >= 0)
      written = copyEntry(zip, dir.get(), leaf);
    else
      unzCloseCurrentFile(zip);
    if (!written) engine::log("GameApp: package entry '%s' cannot be extracted; extraction stops", printable(name).c_str());
  }
  ++m_extractedCount;
  return written;
}
