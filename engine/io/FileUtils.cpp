/*
 * Finds, reads and writes files, taking the game's content from a plain folder or from one opened
 * zip archive. A relative name is tried against every search path and resolution folder in order
 * until a file exists, and the hit is cached; absolute paths and paths under the default root are
 * used as they stand. The default root's prefix then decides whether a path is answered from the
 * archive's index or from the file system, and operations that change files refuse paths inside
 * the archive. One mutex covers the search lists and the cache, another the archive handle, whose
 * read position all readers share. The free functions at the top choose and vet the private folder
 * for written data.
 */
#include "engine/io/FileUtils.h"
#include "engine/io/RegularFile.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/base/Log.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

// The default root while a zip is open. Entries are indexed under their full names, so this prefix
// is part of the key: a.png is looked up as assets/a.png.
constexpr const char* kZipRoot = "assets/";
// Upper bound for what a zip entry's declared size may pre-allocate; the
// declared size comes from the archive and is not trusted beyond that.
constexpr uint64_t kMaxReserve = 64u << 20;

std::string withSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// An empty prefix matches nothing; otherwise an empty root would claim every path.
bool startsWith(const std::string& text, const std::string& prefix) {
  return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string currentFolder() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? std::string("/") : withSlash(cwd.string());
}

// A group that is the user's alone: their primary group, with no member
// besides them. Android gives each app such a group and makes its files
// folder writable by it (0771), as Linux systems with a group per user and
// the file-creation mask 002 do for their folders (0775).
bool isOwnGroup(gid_t group) {
  if (group != getegid()) return false;
  const passwd* user = getpwuid(geteuid());
  const std::string name = user && user->pw_name ? user->pw_name : "";
  const struct group* entry = getgrgid(group);
  // In doubt the group counts as shared: when it has no entry, or when it lists members and the
  // user's own name is unknown.
  if (!entry) return false;
  for (char** member = entry->gr_mem; member && *member; ++member)
    if (name.empty() || name != *member) return false;
  return true;
}

// Mode 0775 passes when the group is the user's own and fails for a shared group; 0777 fails in
// both cases.
bool othersMayWrite(const struct stat& st) {
  return (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && !isOwnGroup(st.st_gid));
}

}  // namespace

// Only names the folder and creates nothing. Relative values of the variables are passed over, and
// the password database stands in for an unusable HOME, so HOME=/home/u gives
// /home/u/.local/share/vantor/.
std::string userDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return withSlash(data) + "vantor/";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* user = getpwuid(geteuid());
    home = user ? user->pw_dir : nullptr;
  }
  if (home && home[0] == '/') return withSlash(home) + ".local/share/vantor/";
  return "";
}

// Creates the folder when it is missing, then applies the same checks to a new and an existing
// one. *resolved is written only on success and *reason only on refusal.
bool makePrivateFolder(const std::string& path, std::string* reason, std::string* resolved) {
  // Trailing slashes are cut because parent_path() of /a/b/ is /a/b, not /a; a lone / stays.
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  auto refuse = [&](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  if (folder.empty()) return refuse("no folder is named");
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    // Only a missing folder is created; another error, such as denied access, ends the attempt.
    if (errno != ENOENT) return refuse(std::strerror(errno));
    std::error_code ec;
    const fs::path parent = fs::path(folder).parent_path();
    // An error here is not examined, since mkdir() below then fails and supplies the reason. Mode
    // 0700 goes to the last folder alone; its parents get what the file-creation mask leaves.
    if (!parent.empty()) fs::create_directories(parent, ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return refuse(std::strerror(errno));
  }
  // The folder is used by the path it has now, without links: a link that
  // its owner may point elsewhere later would take the game along.
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) return refuse(std::strerror(errno));
  const std::string canonical = real;
  std::free(real);
  // Whoever made it, the checks below decide.
  if (::lstat(canonical.c_str(), &st) != 0) return refuse(std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return refuse("it is no folder");
  if (st.st_uid != geteuid()) return refuse("it belongs to another user");
  if (othersMayWrite(st)) return refuse("other users may write to it");
  // Who owns or may write to the folder it is in may put another in its
  // place; in a sticky folder such as /tmp only its owner may.
  const std::string parent = fs::path(canonical).parent_path().string();
  // From here st describes the parent. A root-owned parent with mode 1777 passes through its
  // sticky bit, the same one with 0777 is refused, and one owned by a third user is refused even
  // with 0755.
  if (canonical != "/" && (::stat(parent.c_str(), &st) != 0 || (st.st_uid != 0 && st.st_uid != geteuid()) ||
                           (othersMayWrite(st) && (st.st_mode & S_ISVTX) == 0)))
    return refuse("another user may put another folder in its place");
  if (resolved) *resolved = canonical;
  return true;
}

// Leaves *out untouched on failure, since the bytes gather in a local string that is swapped in at
// the end.
bool readRegularFile(const std::string& path, std::string* out, size_t maxBytes) {
  int fd = openRegularFile(path.c_str());
  if (fd < 0) return false;
  struct stat st;
  // Refuses an oversized file before any memory is reserved for it.
  if (fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return false;
  }
  std::string data;
  data.reserve(static_cast<size_t>(st.st_size));
  char buffer[64 * 1024];
  for (;;) {
    // Reads up to the end of the file instead of counting on st_size, which may be outdated by
    // now.
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    // The file may grow while it is read.
    if (data.size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      return false;
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  out->swap(data);
  return true;
}

FileUtils* FileUtils::s_instance = nullptr;

FileUtils* FileUtils::getInstance() {
  if (!s_instance) s_instance = new FileUtils();
  return s_instance;
}

// Pointers got from getInstance() dangle afterwards, and the next getInstance() starts anew with
// default paths and no package.
void FileUtils::destroyInstance() {
  delete s_instance;
  s_instance = nullptr;
}

// Members are initialized in order of declaration, not of this list, so m_defaultRoot must be
// declared before m_searchPaths, which copies it.
FileUtils::FileUtils()
    : m_defaultRoot(currentFolder()),
      m_writablePath(userDataFolder()),
      m_searchPaths{m_defaultRoot},
      m_resolutions{""} {}

FileUtils::~FileUtils() { closeZip(); }

// Takes no lock itself: openPackage() calls it with m_zipMutex held, and locking that again would
// deadlock.
void FileUtils::closeZip() {
  if (m_zip) unzClose(static_cast<unzFile>(m_zip));
  m_zip = nullptr;
  m_zipFiles.clear();
  m_zipDirectories.clear();
}

// Everything is collected in local variables first, so a path that cannot be opened leaves the
// current package and settings in place.
bool FileUtils::openPackage(const std::string& path) {
  if (path.empty()) {
    log("FileUtils: no package path given");
    return false;
  }
  std::error_code ec;
  std::string root;
  unzFile zip = nullptr;
  std::unordered_map<std::string, ZipEntry> files;
  std::unordered_set<std::string> directories;

  if (fs::is_directory(path, ec)) {
    fs::path absolute = fs::absolute(path, ec);
    if (ec) {
      log("FileUtils: cannot resolve package folder %s: %s", path.c_str(), ec.message().c_str());
      return false;
    }
    root = withSlash(absolute.lexically_normal().string());
  } else {
    zip = unzOpen64(path.c_str());
    if (!zip) {
      log("FileUtils: cannot open package %s (neither a folder nor a zip archive)", path.c_str());
      return false;
    }
    // Index every entry once so lookups never walk the central directory.
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
      unz_file_info64 info;
      // The first call yields the length of the name, the second fills the string. The one byte
      // more in its size is for the terminator, which falls on the string's own.
      if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
      std::string name(info.size_filename, '\0');
      if (unzGetCurrentFileInfo64(zip, &info, &name[0], name.size() + 1, nullptr, 0, nullptr, 0) !=
          UNZ_OK)
        break;
      // An archive need not list its folders, so each prefix of a name is recorded:
      // assets/ui/a.png gives assets/ and assets/ui/.
      for (size_t slash = name.find('/'); slash != std::string::npos;
           slash = name.find('/', slash + 1))
        directories.insert(name.substr(0, slash + 1));
      if (name.empty() || name.back() == '/') continue;
      unz64_file_pos pos;
      if (unzGetFilePos64(zip, &pos) != UNZ_OK) break;
      // Keeps the entry's position so that a read can jump straight to it. Of two entries with one
      // name, the first stays.
      files.emplace(name, ZipEntry{pos.pos_in_zip_directory, pos.num_of_file,
                                   info.uncompressed_size});
    }
    root = kZipRoot;
    // Makes the root exist as a folder even when no entry lies under it.
    directories.insert(root);
  }

  {
    // Waits for a running readZipEntry() before its handle is closed. For a folder package zip is
    // null and the index empty, which switches the look-ups to the file system.
    std::lock_guard<std::mutex> zipLock(m_zipMutex);
    closeZip();
    m_zip = zip;
    m_zipFiles.swap(files);
    m_zipDirectories.swap(directories);
  }
  std::lock_guard<std::mutex> lock(m_stateMutex);
  m_applicationPath = path;
  m_defaultRoot = root;
  // Earlier search paths were built on the old root, so they go together with the cached results;
  // the resolution order is kept.
  m_searchPaths.assign(1, root);
  m_fullPathCache.clear();
  return true;
}

std::string FileUtils::getWritablePath() const {
  struct stat st;
  // Makes the folder again if it has vanished since. The result is not examined: the path is
  // returned even when that fails.
  if (!m_writablePath.empty() && ::stat(m_writablePath.c_str(), &st) != 0) makePrivateFolder(m_writablePath, nullptr);
  return m_writablePath;
}

bool FileUtils::setWritablePath(const std::string& path, std::string* reason) {
  std::string why, resolved;
  if (!makePrivateFolder(path, &why, &resolved)) {
    log("FileUtils: the writable folder %s is refused: %s", path.c_str(), why.c_str());
    if (reason) *reason = why;
    return false;
  }
  // Stores the link-free path, which may differ from the one passed in; after a refusal the old
  // folder stays in use.
  m_writablePath = withSlash(resolved);
  return true;
}

bool FileUtils::isAbsolutePath(const std::string& path) const {
  // The second test is for the relative zip root: assets/a.png counts as absolute and does not go
  // through the search paths.
  return (!path.empty() && path[0] == '/') || startsWith(path, m_defaultRoot);
}

std::string FileUtils::normalizeSearchPath(const std::string& path) const {
  std::string full = isAbsolutePath(path) ? path : m_defaultRoot + path;
  // The closing slash matters, as the look-ups join search path, resolution and name without
  // adding one.
  return withSlash(full);
}

std::vector<std::string> FileUtils::getSearchPaths() const {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  return m_searchPaths;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> normalized;
  normalized.reserve(paths.size());
  for (const auto& p : paths) normalized.push_back(normalizeSearchPath(p));
  std::lock_guard<std::mutex> lock(m_stateMutex);
  m_searchPaths.swap(normalized);
  // A cached hit may no longer be the first match under the new list.
  m_fullPathCache.clear();
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
  std::string normalized = normalizeSearchPath(path);
  std::lock_guard<std::mutex> lock(m_stateMutex);
  if (front)
    m_searchPaths.insert(m_searchPaths.begin(), normalized);
  else
    m_searchPaths.push_back(normalized);
  m_fullPathCache.clear();
}

std::vector<std::string> FileUtils::getSearchResolutionsOrder() const {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  return m_resolutions;
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& resolutions) {
  std::vector<std::string> normalized;
  for (const auto& r : resolutions)
    if (!r.empty()) normalized.push_back(withSlash(r));
  // The plain folder always comes last, so a file without a resolution
  // folder is still found.
  normalized.push_back("");
  std::lock_guard<std::mutex> lock(m_stateMutex);
  m_resolutions.swap(normalized);
  m_fullPathCache.clear();
}

bool FileUtils::isInZip(const std::string& fullPath) const {
  // While a zip is open, a path outside the root, such as one in the writable folder, still goes
  // to the file system.
  return m_zip && startsWith(fullPath, m_defaultRoot);
}

bool FileUtils::existsAsFile(const std::string& fullPath) const {
  if (isInZip(fullPath)) return m_zipFiles.count(fullPath) != 0;
  struct stat st;
  return ::stat(fullPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileUtils::existsAsDirectory(const std::string& fullPath) const {
  // Folders are indexed with a closing slash, so the path needs one to match.
  if (isInZip(fullPath)) return m_zipDirectories.count(withSlash(fullPath)) != 0;
  struct stat st;
  return ::stat(fullPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives an absolute path back without checking that it exists, and an empty string when nothing
// matches. With search paths A/ and B/ and resolutions hd/ and the plain folder, f is tried as
// A/hd/f, A/f, B/hd/f, B/f.
std::string FileUtils::fullPathForFilename(const std::string& filename) const {
  if (filename.empty()) return "";
  if (isAbsolutePath(filename)) return filename;

  std::lock_guard<std::mutex> lock(m_stateMutex);
  auto cached = m_fullPathCache.find(filename);
  // Returned without a new look at the disk, so a file deleted or added since shows only after the
  // cache is cleared. Misses are not cached, so a file that appears later is found.
  if (cached != m_fullPathCache.end()) return cached->second;
  for (const auto& searchPath : m_searchPaths) {
    for (const auto& resolution : m_resolutions) {
      std::string candidate = searchPath + resolution + filename;
      if (existsAsFile(candidate)) {
        m_fullPathCache.emplace(filename, candidate);
        return candidate;
      }
    }
  }
  return "";
}

void FileUtils::purgeCachedEntries() {
  std::lock_guard<std::mutex> lock(m_stateMutex);
  m_fullPathCache.clear();
}

std::string FileUtils::resolve(const std::string& filename) const {
  return isAbsolutePath(filename) ? filename : fullPathForFilename(filename);
}

bool FileUtils::isFileExist(const std::string& path) const {
  std::string full = resolve(path);
  return !full.empty() && existsAsFile(full);
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
  if (path.empty()) return false;
  if (isAbsolutePath(path)) return existsAsDirectory(path);
  std::lock_guard<std::mutex> lock(m_stateMutex);
  for (const auto& searchPath : m_searchPaths)
    for (const auto& resolution : m_resolutions)
      if (existsAsDirectory(searchPath + resolution + path)) return true;
  return false;
}

bool FileUtils::readZipEntry(const std::string& name, std::string* out) const {
  auto it = m_zipFiles.find(name);
  if (it == m_zipFiles.end()) return false;
  // The handle has a single current entry, so seeking, opening, reading and closing must not mix
  // with another thread's read.
  std::lock_guard<std::mutex> lock(m_zipMutex);
  unzFile zip = static_cast<unzFile>(m_zip);
  unz64_file_pos pos{it->second.posInCentralDir, it->second.numOfFile};
  if (unzGoToFilePos64(zip, &pos) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
    log("FileUtils: cannot open package entry %s", name.c_str());
    return false;
  }
  std::string data;
  // An entry declaring 1 GiB reserves only 64 MiB here; beyond that the string grows with the
  // bytes that really arrive.
  data.reserve(static_cast<size_t>(std::min(it->second.size, kMaxReserve)));
  char buffer[64 * 1024];
  int n;
  while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) data.append(buffer, n);
  // Closing checks the CRC once the whole entry was read.
  int closed = unzCloseCurrentFile(zip);
  // A negative n is a failed read; a failed close reports a wrong checksum. In both cases *out
  // keeps its old content.
  if (n < 0 || closed != UNZ_OK) {
    log("FileUtils: package entry %s is damaged (error %d)", name.c_str(), n < 0 ? n : closed);
    return false;
  }
  out->swap(data);
  return true;
}

bool FileUtils::getContents(const std::string& filename, bool binary, std::string* out) const {
  if (!out) return false;
  std::string full = resolve(filename);
  if (full.empty()) return false;
  if (isInZip(full)) return readZipEntry(full, out);
  return readRegularFile(full, out);
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
  std::string data;
  // A failed read gives an empty string, just as an empty file does; isFileExist() can tell them
  // apart.
  getContents(filename, false, &data);
  return data;
}

std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& filename) const {
  std::string data;
  if (!getContents(filename, true, &data)) return {};
  return std::vector<unsigned char>(data.begin(), data.end());
}

long FileUtils::getFileSize(const std::string& path) const {
  std::string full = resolve(path);
  if (full.empty()) return -1;
  if (isInZip(full)) {
    // The size comes from the index, so the entry need not be unpacked.
    auto it = m_zipFiles.find(full);
    return it == m_zipFiles.end() ? -1 : static_cast<long>(it->second.size);
  }
  struct stat st;
  if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long>(st.st_size);
}

// Like the other operations that change files, takes the path as given, without the search paths;
// a relative one starts at the working directory.
bool FileUtils::createDirectory(const std::string& path) {
  if (path.empty() || isInZip(path)) return false;
  std::error_code ec;
  fs::create_directories(path, ec);
  // Asks for the state afterwards, because create_directories() returns false for a folder that
  // was there already.
  return fs::is_directory(path, ec);
}

bool FileUtils::removeFile(const std::string& path) {
  if (path.empty() || isInZip(path)) return false;
  struct stat st;
  // lstat() looks at a link itself, so a link to a folder is removed here as a file and its target
  // stays.
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(path.c_str()) == 0;
}

bool FileUtils::removeDirectory(const std::string& path) {
  if (path.empty() || isInZip(path)) return false;
  std::error_code ec;
  // Does not follow a link, so a link to a folder is refused instead of having the target's
  // content deleted.
  if (!fs::is_directory(fs::symlink_status(path, ec))) return false;
  fs::remove_all(path, ec);
  return !ec;
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& fullPath) {
  if (fullPath.empty() || isInZip(fullPath)) return false;
  // Written beside the target and renamed over it, so readers never see a
  // half-written file and a failed write keeps the old content.
  std::string temp = fullPath + ".XXXXXX";
  // Replaces the X's with a unique ending and creates the file. Being in the target's folder, it
  // can be renamed without crossing file systems.
  int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    log("FileUtils: cannot write %s: %s", fullPath.c_str(), std::strerror(errno));
    return false;
  }
  // mkstemp() creates the file with mode 0600, which would stay after the rename.
  fchmod(fd, 0644);
  size_t written = 0;
  while (written < data.size()) {
    // One write() may take only part of the data, so each round continues after the bytes already
    // written.
    ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  bool ok = written == data.size();
  // Some file systems report a failed write only at close, so this must be checked before the old
  // file is replaced.
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), fullPath.c_str()) != 0) ok = false;
  if (!ok) {
    log("FileUtils: cannot write %s: %s", fullPath.c_str(), std::strerror(errno));
    ::unlink(temp.c_str());
  }
  return ok;
}

bool FileUtils::renameFile(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || isInZip(from) || isInZip(to)) return false;
  // Replaces an existing file at the new name, and fails when the two paths are on different file
  // systems.
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    log("FileUtils: cannot rename %s to %s: %s", from.c_str(), to.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace engine
