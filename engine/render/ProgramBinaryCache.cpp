#include "engine/render/ProgramBinaryCache.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {
namespace ProgramBinaryCache {

namespace {

// A file: the magic, the key (length and bytes), the driver's binary format,
// the binary (length and bytes), and a CRC-32 of all before it. Numbers are
// 32-bit in the machine's order: the files never leave the machine.
constexpr char kMagic[8] = {'V', 'N', 'T', 'P', 'R', 'G', '1', '\n'};

// The driver's vendor, renderer and version end every key.
constexpr GLenum kDriverNames[] = {GL_VENDOR, GL_RENDERER, GL_VERSION};

std::string g_folder;
// Files in the folder, counted at the first store and again whenever the
// count says full (other processes may have removed some); -1 before.
long g_files = -1;
bool g_fullSaid = false;

struct BinaryFunctions {
  PFNGLGETPROGRAMBINARYOESPROC get = nullptr;
  PFNGLPROGRAMBINARYOESPROC give = nullptr;
};

// Whether the current context reads binaries of this format: a format it
// does not know would leave an error for the caller's next GL call.
bool isKnownFormat(GLenum format) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &count);
  if (count <= 0 || count > 64) return false;
  std::vector<GLint> formats(static_cast<size_t>(count));
  glGetIntegerv(GL_PROGRAM_BINARY_FORMATS_OES, formats.data());
  for (GLint known : formats)
    if (static_cast<GLenum>(known) == format) return true;
  return false;
}

// The entry points, looked up once: EGL gives them apart from any context.
// Both null when either is missing.
const BinaryFunctions& binaryFunctions() {
  static const BinaryFunctions functions = [] {
    BinaryFunctions f;
    f.get = reinterpret_cast<PFNGLGETPROGRAMBINARYOESPROC>(eglGetProcAddress("glGetProgramBinaryOES"));
    f.give = reinterpret_cast<PFNGLPROGRAMBINARYOESPROC>(eglGetProcAddress("glProgramBinaryOES"));
    if (!f.get || !f.give) f = BinaryFunctions{};
    return f;
  }();
  return functions;
}

// Whether the current context has a binary format to give programs in.
bool contextGivesBinaries() {
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!extensions || !std::strstr(extensions, "GL_OES_get_program_binary") || !binaryFunctions().get) return false;
  GLint formats = 0;
  glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats);
  return formats > 0;
}

std::string glText(GLenum name) {
  const char* text = reinterpret_cast<const char*>(glGetString(name));
  return text ? text : "";
}

// The length of the key's program text: all before the driver's fields,
// each of which follows a '\0'.
size_t programTextLength(const std::string& key) {
  size_t end = key.size();
  for (size_t field = 0; field < std::size(kDriverNames); ++field) {
    if (end == 0 || (end = key.rfind('\0', end - 1)) == std::string::npos) return key.size();
  }
  return end;
}

// Named by the program's text alone, so that the file written after a
// driver update replaces the one of the old driver. FNV-1a: a name only,
// the key inside decides a hit. 16 hexadecimal digits and ".bin"; a file
// being written adds ".tmp" and the writer's process id.
std::string nameFor(const std::string& key) {
  const size_t end = programTextLength(key);
  uint64_t hash = 14695981039346656037ull;
  for (size_t i = 0; i < end; ++i) hash = (hash ^ static_cast<unsigned char>(key[i])) * 1099511628211ull;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(hash));
  return name;
}

constexpr size_t kHashDigits = 16;
constexpr char kProgramSuffix[] = ".bin";
constexpr char kAsideSuffix[] = ".tmp";

enum class OwnName { None, Program, Aside };

// Whether the name is one this cache writes: only such files are counted
// and removed, whatever else shares the folder.
OwnName ownName(const std::string& name) {
  const size_t suffix = std::strlen(kProgramSuffix), aside = std::strlen(kAsideSuffix);
  if (name.size() < kHashDigits + suffix ||
      name.find_first_not_of("0123456789abcdef") != kHashDigits ||
      name.compare(kHashDigits, suffix, kProgramSuffix) != 0)
    return OwnName::None;
  const size_t rest = kHashDigits + suffix;
  if (name.size() == rest) return OwnName::Program;
  if (name.size() > rest + aside && name.compare(rest, aside, kAsideSuffix) == 0 &&
      name.find_first_not_of("0123456789", rest + aside) == std::string::npos)
    return OwnName::Aside;
  return OwnName::None;
}

// The folder, never through a link in its place (which would have the cache
// count, write and remove files wherever it points); -1 when it cannot be
// opened so.
int openFolder() {
  std::string folder = g_folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A regular file in the folder (never a link), or -1.
int openInFolder(int folder, const std::string& name) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the file starts as every file of this cache does; a file being
// written may hold less than the magic yet.
bool startsWithMagic(int folder, const std::string& name, bool whole) {
  const int fd = openInFolder(folder, name);
  if (fd < 0) return false;
  char head[sizeof kMagic];
  const ssize_t n = pread(fd, head, sizeof head, 0);
  ::close(fd);
  if (n < 0 || (whole && n != static_cast<ssize_t>(sizeof head))) return false;
  return std::memcmp(head, kMagic, static_cast<size_t>(n)) == 0;
}

void putNumber(std::string* out, uint32_t value) { out->append(reinterpret_cast<const char*>(&value), 4); }

// Reads a number at *at, moving past it; false past the end.
bool takeNumber(const std::vector<char>& data, size_t* at, uint32_t* value) {
  if (data.size() - *at < 4) return false;
  std::memcpy(value, data.data() + *at, 4);
  *at += 4;
  return true;
}

uint32_t crcOf(const char* data, size_t size) {
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data),
                                     static_cast<uInt>(size)));
}

bool readBounded(int folder, const std::string& name, std::vector<char>* data) {
  const int fd = openInFolder(folder, name);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && info.st_size > 0 && static_cast<uint64_t>(info.st_size) <= kMaxFileBytes;
  if (ok) {
    data->resize(static_cast<size_t>(info.st_size));
    ok = pread(fd, data->data(), data->size(), 0) == static_cast<ssize_t>(data->size());
  }
  ::close(fd);
  return ok;
}

// Counts the programs in the folder and, when there are kMaxFiles or more,
// removes those used longest ago (a load touches its file) until one more
// fits. Leftovers of writers that died a while ago go too; a fresh one may
// be another process's file being written. Only files of this cache's names
// and magic are counted or removed.
long scanFolder(int folder) {
  const int listed = ::dup(folder);
  DIR* dir = listed < 0 ? nullptr : fdopendir(listed);
  if (!dir) {
    if (listed >= 0) ::close(listed);
    return 0;
  }
  std::vector<std::pair<timespec, std::string>> programs;
  const time_t stale = time(nullptr) - 60;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const OwnName kind = ownName(name);
    struct stat info;
    if (kind == OwnName::None || fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || !startsWithMagic(folder, name, kind == OwnName::Program))
      continue;
    if (kind == OwnName::Aside) {
      if (info.st_mtim.tv_sec < stale) unlinkat(folder, name.c_str(), 0);
    } else {
      programs.emplace_back(info.st_mtim, name);
    }
  }
  closedir(dir);
  long count = static_cast<long>(programs.size());
  if (programs.size() < kMaxFiles) return count;
  std::sort(programs.begin(), programs.end(), [](const auto& a, const auto& b) {
    return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec < b.first.tv_sec : a.first.tv_nsec < b.first.tv_nsec;
  });
  for (size_t i = 0; i < programs.size() && static_cast<size_t>(count) >= kMaxFiles; ++i)
    if (unlinkat(folder, programs[i].second.c_str(), 0) == 0) --count;
  if (!g_fullSaid)
    logVerbose("ProgramBinaryCache: %s holds %zu programs; those used longest ago make room", g_folder.c_str(),
               kMaxFiles);
  g_fullSaid = true;
  return count;
}

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void setFolder(const std::string& folder) {
  g_folder = folder;
  if (!g_folder.empty() && g_folder.back() != '/') g_folder += '/';
  g_files = -1;
  g_fullSaid = false;
}

std::string keyFor(const std::string& programText) {
  if (g_folder.empty() || !contextGivesBinaries()) return "";
  std::string key = programText;
  for (GLenum name : kDriverNames) {
    key += '\0';
    key += glText(name);
  }
  return key;
}

GLuint load(const std::string& key) {
  if (key.empty()) return 0;
  const int folder = openFolder();
  if (folder < 0) return 0;
  const std::string name = nameFor(key);
  std::vector<char> data;
  const bool read = readBounded(folder, name, &data);
  // Used now: a full folder gives up the programs used longest ago.
  if (read) utimensat(folder, name.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
  ::close(folder);
  if (!read || data.size() < sizeof kMagic + 4 || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) return 0;
  uint32_t storedCrc = 0;
  std::memcpy(&storedCrc, data.data() + data.size() - 4, 4);
  if (crcOf(data.data(), data.size() - 4) != storedCrc) return 0;
  data.resize(data.size() - 4);

  size_t at = sizeof kMagic;
  uint32_t keyLength = 0, format = 0, length = 0;
  if (!takeNumber(data, &at, &keyLength) || data.size() - at < keyLength ||
      key.compare(0, std::string::npos, data.data() + at, keyLength) != 0)
    return 0;
  at += keyLength;
  if (!takeNumber(data, &at, &format) || !takeNumber(data, &at, &length) || data.size() - at != length ||
      length == 0)
    return 0;

  GLuint program = isKnownFormat(format) ? glCreateProgram() : 0;
  if (!program) return 0;
  binaryFunctions().give(program, format, data.data() + at, static_cast<GLint>(length));
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

void store(GLuint program, const std::string& key) {
  // A key comes only from a context that gives binaries.
  if (key.empty()) return;
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH_OES, &length);
  if (length <= 0 || key.size() + static_cast<size_t>(length) + 64 > kMaxFileBytes) return;
  std::vector<char> binary(static_cast<size_t>(length));
  GLenum format = 0;
  GLsizei written = 0;
  binaryFunctions().get(program, length, &written, &format, binary.data());
  if (written <= 0 || written > length) return;

  FileUtils::getInstance()->createDirectory(g_folder);
  const int folder = openFolder();
  if (folder < 0) {
    logVerbose("ProgramBinaryCache: %s is no folder of its own; programs are not kept", g_folder.c_str());
    return;
  }
  const std::string name = nameFor(key);
  const bool replacing = faccessat(folder, name.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0;
  if (g_files < 0 || (!replacing && static_cast<size_t>(g_files) >= kMaxFiles)) g_files = scanFolder(folder);
  if (!replacing && static_cast<size_t>(g_files) >= kMaxFiles) {
    ::close(folder);
    return;
  }

  std::string file(kMagic, sizeof kMagic);
  putNumber(&file, static_cast<uint32_t>(key.size()));
  file += key;
  putNumber(&file, format);
  putNumber(&file, static_cast<uint32_t>(written));
  file.append(binary.data(), static_cast<size_t>(written));
  putNumber(&file, crcOf(file.data(), file.size()));

  const std::string aside = name + kAsideSuffix + std::to_string(getpid());
  const int out = ::openat(folder, aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = out >= 0 && writeAll(out, file);
  if (out >= 0 && ::close(out) != 0) ok = false;
  if (ok && renameat(folder, aside.c_str(), folder, name.c_str()) == 0) {
    if (!replacing) ++g_files;
    ::close(folder);
    return;
  }
  const int error = errno;
  unlinkat(folder, aside.c_str(), 0);
  ::close(folder);
  logVerbose("ProgramBinaryCache: cannot write %s%s: %s", g_folder.c_str(), name.c_str(), std::strerror(error));
}

}  // namespace ProgramBinaryCache
}  // namespace engine
