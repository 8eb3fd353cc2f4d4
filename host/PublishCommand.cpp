#include "host/PublishCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <system_error>

#include "host/ResourceFolder.h"
#include "src/update/Md5.h"
#include "src/update/UpdateSignature.h"
#include "src/update/VersionUpdateList.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOk = 0;
constexpr int kWriteFailed = 1;
constexpr int kBadInput = 2;

// The local update list writes a line of at most 511 characters around the
// path; this leaves room for its other fields.
constexpr size_t kMaxPathLength = 400;

void usage() {
  std::fprintf(stderr,
               "usage: vantor publish -o SERVER_DIR [--base-version N] [--min-base-version N]\n"
               "                      [--first-version N] [--operator NAME] [--web-url URL] [--sign KEY]\n"
               "                      VERSION_DIR...\n");
}

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "vantor publish: %s\n", message.c_str());
  return status;
}

struct Options {
  std::string output;
  int baseVersion = 1;
  int minBaseVersion = 0;  // 0: the base version
  int firstVersion = 1;
  std::string operatorName;
  std::string webUrl;
  // The PEM Ed25519 private key of --sign; empty: no signatures.
  std::string signingKey;
  std::vector<std::string> versionDirs;
};

// Where the base-version folder lies on the server, as the updater names it.
std::string serverFolder(const Options& options) {
  std::string folder = "vantor/";
  if (!options.operatorName.empty()) folder += options.operatorName + "/";
  return folder + std::to_string(options.baseVersion) + "/";
}

struct FileInfo {
  fs::path source;
  std::string md5;
  uintmax_t size = 0;
};

// Relative path to file, in byte order: the order of the list files.
using Version = std::map<std::string, FileInfo>;

bool parseNumber(const std::string& text, int* out) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > 2147483647L) return false;
  *out = static_cast<int>(value);
  return true;
}

// An operator name is one plain folder level of the server path.
bool validOperatorName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return false;
  return true;
}

// Why a resource path cannot be published, or "" when it can. The path goes
// into list lines ('|' ends a patch record, TAB starts the local list's path,
// LF ends a line), into URLs (only blanks are encoded there) and into the
// cache folder beside the updater's own files.
std::string pathProblem(const std::string& path) {
  if (path.size() > kMaxPathLength) return "a path longer than 400 bytes";
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7f) return "a control character";
    if (std::strchr("\\|%?#", c)) return std::string("the character '") + static_cast<char>(c) + "'";
  }
  static const char* const kReserved[] = {"check.ver",   "VersionUpdateList.ver", "VersionUpdateList_md5.ver",
                                          "version.ver", "version_md5.ver",       "patchlist.ver",
                                          "patchlist_md5.ver", "version.ver.sig", "patchlist.ver.sig",
                                          kPartialFolderName};
  // The updater refuses these names as any segment of a listed path.
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = std::min(path.find('/', start), path.size());
    std::string segment = path.substr(start, slash - start);
    if (segment == "." || segment == "..") return "a '.' or '..' segment";
    for (const char* name : kReserved)
      if (segment == name) return "a name the updater uses for its own files";
    start = slash + 1;
  }
  return "";
}

// Reads one version's resource folder, or returns an error text. Like `vantor
// pack`, symbolic links and special files are refused rather than followed.
// "VerisonPack.cfg" belongs to the package and is never published: in the
// cache it would rename the cache folder at the next start.
std::string readVersion(const fs::path& dir, Version* files) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return "not a readable resource folder: " + dir.string();
  CMd5 md5;
  return forEachResourceFile(dir, [&](const fs::path& path, const std::string& relative) {
    if (relative == "VerisonPack.cfg") return std::string();
    std::string problem = pathProblem(relative);
    if (!problem.empty()) return "cannot publish " + path.string() + ": " + problem;
    FileInfo info;
    info.source = path;
    std::error_code sizeEc;
    info.size = fs::file_size(path, sizeEc);
    if (sizeEc) return "cannot read " + path.string() + ": " + sizeEc.message();
    // A file that cannot be read would get a digest no download matches.
    if (std::FILE* probe = std::fopen(path.c_str(), "rb"))
      std::fclose(probe);
    else
      return "cannot read " + path.string() + ": " + std::strerror(errno);
    info.md5 = md5.MDFile(path.c_str());
    (*files)[relative] = info;
    return std::string();
  });
}

bool writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// Writes `text`, its digest companion (32 characters, no line end) and,
// when signing, its signature beside it; serverPath is where clients fetch it.
bool writeWithDigest(const Options& options, const fs::path& path, const fs::path& digestPath,
                     const std::string& serverPath, const std::string& text) {
  if (!writeText(path, text) || !writeText(digestPath, CMd5().MDFile(path.c_str()))) return false;
  if (options.signingKey.empty()) return true;
  std::string error;
  std::string signature = UpdateSignature::Sign(options.signingKey, UpdateSignature::Message(serverPath, text), &error);
  return !signature.empty() && writeText(path.string() + UpdateSignature::kSuffix, signature + "\n");
}

class Progress {
 public:
  explicit Progress(size_t total) : m_total(total), m_terminal(isatty(STDERR_FILENO)) {}
  ~Progress() {
    if (m_terminal && m_done > 0) std::fputc('\n', stderr);
  }
  void step(int version, const std::string& path) {
    ++m_done;
    if (m_terminal)
      std::fprintf(stderr, "\r\033[Kpublished %zu/%zu files (version %d: %s)", m_done, m_total, version,
                   path.c_str());
    else
      std::fprintf(stderr, "published %zu/%zu files (version %d: %s)\n", m_done, m_total, version, path.c_str());
  }

 private:
  size_t m_done = 0;
  size_t m_total;
  bool m_terminal;
};

struct Change {
  char flag;  // '+', '*' or '-'
  std::string path;
  const FileInfo* file;  // the new copy, or for '-' the removed one
};

std::vector<Change> changesBetween(const Version& before, const Version& after) {
  std::vector<Change> changes;
  // Both maps are in byte order; a merged walk keeps the list in path order.
  auto b = before.begin();
  auto a = after.begin();
  while (b != before.end() || a != after.end()) {
    if (a == after.end() || (b != before.end() && b->first < a->first)) {
      changes.push_back({'-', b->first, &b->second});
      ++b;
    } else if (b == before.end() || a->first < b->first) {
      changes.push_back({'+', a->first, &a->second});
      ++a;
    } else {
      if (a->second.md5 != b->second.md5) changes.push_back({'*', a->first, &a->second});
      ++a;
      ++b;
    }
  }
  return changes;
}

// One record per change: flag, ',', 'f', ',', digest, ',', size, ' ', path,
// '|' — the character positions the updater reads.
std::string patchListLine(const std::vector<Change>& changes) {
  std::string line;
  for (const Change& c : changes) {
    line += c.flag;
    line += ",f,";
    line += c.file->md5;
    line += ',';
    line += std::to_string(c.flag == '-' ? 0 : c.file->size);
    line += ' ';
    line += c.path;
    line += '|';
  }
  return line + "\n";
}

std::string uniqueSuffix() {
  std::random_device device;
  char text[32];
  std::snprintf(text, sizeof text, "%d-%08x", static_cast<int>(::getpid()), device());
  return text;
}

// Builds the base-version folder under `staging`; returns an error text.
std::string writeServerFolder(const Options& options, const std::vector<Version>& versions,
                              const fs::path& staging) {
  std::error_code ec;
  fs::create_directories(staging, ec);
  if (ec) return "cannot create " + staging.string() + ": " + ec.message();

  std::vector<std::vector<Change>> changes;
  size_t total = 0;
  for (size_t i = 1; i < versions.size(); ++i) {
    changes.push_back(changesBetween(versions[i - 1], versions[i]));
    for (const Change& c : changes.back())
      if (c.flag != '-') ++total;
  }

  Progress progress(total);
  CMd5 md5;
  for (size_t i = 0; i < changes.size(); ++i) {
    int version = options.firstVersion + static_cast<int>(i) + 1;
    fs::path folder = staging / std::to_string(version);
    fs::create_directories(folder, ec);
    if (ec) return "cannot create " + folder.string() + ": " + ec.message();
    for (const Change& c : changes[i]) {
      if (c.flag == '-') {
        // The updater deletes cached copies only; the package stays as it is.
        if (versions.front().count(c.path))
          std::fprintf(stderr, "vantor publish: warning: version %d removes %s, but the package's copy stays "
                               "visible to the game\n", version, c.path.c_str());
        continue;
      }
      fs::path target = folder / c.path;
      fs::create_directories(target.parent_path(), ec);
      if (!ec) fs::copy_file(c.file->source, target, fs::copy_options::overwrite_existing, ec);
      if (ec) return "cannot write " + target.string() + ": " + ec.message();
      // The copy is what clients download, so it is what the list vouches for.
      if (md5.MDFile(target.c_str()) != c.file->md5)
        return c.file->source.string() + " changed while it was published";
      progress.step(version, c.path);
    }
    if (!writeWithDigest(options, folder / "patchlist.ver", folder / "patchlist_md5.ver",
                         serverFolder(options) + std::to_string(version) + "/patchlist.ver", patchListLine(changes[i])))
      return "cannot write the patch list of version " + std::to_string(version);
  }

  int newest = options.firstVersion + static_cast<int>(versions.size()) - 1;
  std::string versionText = std::to_string(newest) + " " +
                            std::to_string(options.minBaseVersion ? options.minBaseVersion : options.baseVersion);
  if (!options.webUrl.empty()) versionText += " " + options.webUrl;
  if (!writeWithDigest(options, staging / "version.ver", staging / "version_md5.ver",
                       serverFolder(options) + "version.ver", versionText + "\n"))
    return "cannot write the version file";
  return "";
}

// Returns -1 when the options are good, else the exit status.
int parseOptions(const std::vector<std::string>& args, Options* options) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    std::string v;
    if (arg == "-o") {
      if (!options->output.empty() || !value(&options->output) || options->output.empty()) {
        usage();
        return fail(kBadInput, "-o needs one server folder");
      }
    } else if (arg == "--base-version" || arg == "--min-base-version" || arg == "--first-version") {
      int* target = arg == "--base-version"       ? &options->baseVersion
                    : arg == "--min-base-version" ? &options->minBaseVersion
                                                  : &options->firstVersion;
      if (!value(&v) || !parseNumber(v, target)) {
        usage();
        return fail(kBadInput, arg + " needs a whole number from 1 up");
      }
    } else if (arg == "--operator") {
      if (!value(&options->operatorName) || !validOperatorName(options->operatorName)) {
        usage();
        return fail(kBadInput, "--operator needs a name of letters, digits, '-', '_' and '.'");
      }
    } else if (arg == "--web-url") {
      if (!value(&options->webUrl) || options->webUrl.empty() ||
          options->webUrl.find_first_of(" \t\r\n\v\f") != std::string::npos) {
        usage();
        return fail(kBadInput, "--web-url needs one address without white space");
      }
    } else if (arg == "--sign") {
      std::string keyPath, error;
      if (!value(&keyPath)) {
        usage();
        return fail(kBadInput, "--sign needs the file of an Ed25519 private key (PEM)");
      }
      std::ifstream in(keyPath, std::ios::binary);
      options->signingKey.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // Tried once here, so a bad key fails before anything is written.
      if (!in || UpdateSignature::Sign(options->signingKey, "", &error).empty())
        return fail(kBadInput, "--sign " + keyPath + ": cannot use the key" + (error.empty() ? "" : ": " + error));
    } else if (arg.size() > 1 && arg[0] == '-') {
      usage();
      return fail(kBadInput, "unknown option " + arg);
    } else {
      options->versionDirs.push_back(arg);
    }
  }
  if (options->output.empty() || options->versionDirs.empty()) {
    usage();
    return fail(kBadInput, "-o SERVER_DIR and at least one resource folder are required");
  }
  long long newest = static_cast<long long>(options->firstVersion) + options->versionDirs.size() - 1;
  if (newest > 2147483647LL) return fail(kBadInput, "too many versions after --first-version");
  return -1;
}

}  // namespace

int runPublishCommand(const std::vector<std::string>& args) {
  Options options;
  int status = parseOptions(args, &options);
  if (status >= 0) return status;

  // Published into a resource folder, the server files would become
  // resources of the next publish.
  std::error_code ec;
  fs::path output = fs::weakly_canonical(fs::absolute(options.output, ec), ec);
  for (const std::string& dir : options.versionDirs) {
    fs::path version = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    auto mismatch = std::mismatch(version.begin(), version.end(), output.begin(), output.end());
    if (mismatch.first == version.end())
      return fail(kBadInput, "the server folder " + options.output + " lies inside the resource folder " + dir);
  }

  std::vector<Version> versions(options.versionDirs.size());
  for (size_t i = 0; i < versions.size(); ++i) {
    std::string error = readVersion(fs::path(options.versionDirs[i]).lexically_normal(), &versions[i]);
    if (!error.empty()) return fail(kBadInput, error);
  }

  fs::path parent = fs::path(options.output) / "vantor";
  if (!options.operatorName.empty()) parent /= options.operatorName;
  std::string base = std::to_string(options.baseVersion);
  fs::path target = parent / base;
  fs::create_directories(parent, ec);
  if (ec) return fail(kWriteFailed, "cannot create " + parent.string() + ": " + ec.message());
  if (fs::exists(fs::symlink_status(target, ec)) && !fs::is_directory(fs::symlink_status(target, ec)))
    return fail(kBadInput, target.string() + " exists and is not a folder");

  // Built beside the target and swapped in only when complete: a failed
  // publish leaves the server folder as it was.
  std::string suffix = uniqueSuffix();
  fs::path staging = parent / ("." + base + ".publish-" + suffix);
  std::string error = writeServerFolder(options, versions, staging);
  if (!error.empty()) {
    fs::remove_all(staging, ec);
    return fail(kWriteFailed, error);
  }
  fs::path previous = parent / ("." + base + ".previous-" + suffix);
  bool hadPrevious = fs::is_directory(fs::symlink_status(target, ec));
  if (hadPrevious && std::rename(target.c_str(), previous.c_str()) != 0) {
    error = "cannot replace " + target.string() + ": " + std::strerror(errno);
  } else if (std::rename(staging.c_str(), target.c_str()) != 0) {
    error = "cannot write " + target.string() + ": " + std::strerror(errno);
    if (hadPrevious) std::rename(previous.c_str(), target.c_str());
  }
  if (!error.empty()) {
    fs::remove_all(staging, ec);
    return fail(kWriteFailed, error);
  }
  if (hadPrevious) fs::remove_all(previous, ec);
  std::fprintf(stderr, "vantor publish: versions %d to %zu of base %d in %s\n", options.firstVersion,
               options.firstVersion + options.versionDirs.size() - 1, options.baseVersion, target.c_str());
  return kOk;
}
