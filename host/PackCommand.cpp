#include "host/PackCommand.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/ResourceFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOk = 0;
constexpr int kWriteFailed = 1;
constexpr int kBadInput = 2;

void usage() {
  std::fprintf(stderr, "usage: vantor pack GAME_DIR -o PACKAGE.zip [--base-version N] [--pack-version N]\n");
}

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "vantor pack: %s\n", message.c_str());
  return status;
}

struct Source {
  std::string entryName;  // "assets/" + path relative to the game folder
  fs::path path;          // empty for an entry made from `content`
  std::string content;
};

constexpr const char* kPackVersionFile = "VerisonPack.cfg";

// A version option's value: a whole number from 1 up.
bool parseVersion(const std::string& text, int* out) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || value < 1 || value > 2147483647L) return false;
  *out = static_cast<int>(value);
  return true;
}

// The package always states its base and pack versions: the options where
// given, else the game folder's own file (as the device reads it, 1 for a
// missing number), else 1 and 1. Returns false when the folder's file is
// kept unchanged.
bool packVersionEntry(const fs::path& gameDir, int base, int pack, Source* entry) {
  fs::path own = gameDir / kPackVersionFile;
  std::error_code ec;
  bool hasOwn = fs::is_regular_file(own, ec);
  if (hasOwn && base == 0 && pack == 0) return false;
  int ownBase = 1, ownPack = 1;
  if (hasOwn) {
    if (std::FILE* in = std::fopen(own.c_str(), "r")) {
      int first = 1, second = 1;
      int read = std::fscanf(in, "%d %d", &first, &second);
      if (read >= 1) ownBase = first;
      if (read >= 2) ownPack = second;
      std::fclose(in);
    }
  }
  entry->entryName = std::string("assets/") + kPackVersionFile;
  entry->content = std::to_string(base ? base : ownBase) + " " + std::to_string(pack ? pack : ownPack) + "\n";
  return true;
}

// Collects the game folder's files (links and special files refused, see
// forEachResourceFile), or returns an error text.
std::string collectFiles(const fs::path& gameDir, const fs::path& output,
                         std::vector<Source>* files) {
  std::error_code ec;
  fs::path outputCanonical = fs::weakly_canonical(output, ec);
  std::string error = forEachResourceFile(gameDir, [&](const fs::path& path, const std::string& relative) {
    // A previous package written into the game folder is not game content.
    std::error_code sameEc;
    if (fs::equivalent(path, outputCanonical, sameEc)) return std::string();
    // The engine treats a backslash in an entry name as invalid.
    if (relative.find('\\') != std::string::npos)
      return "file name with a backslash cannot be packed: " + path.string();
    files->push_back({"assets/" + relative, path, {}});
    return std::string();
  });
  if (!error.empty()) return error;
  // Byte order of the entry names, so the same folder gives the same zip.
  std::sort(files->begin(), files->end(),
            [](const Source& a, const Source& b) { return a.entryName < b.entryName; });
  return "";
}

// Appends one file as a deflated entry; returns an error text and whether
// the fault lies with the input (kBadInput) or the output.
std::string addEntry(zipFile zip, const Source& source, int* status) {
  bool generated = source.path.empty();
  std::FILE* in = generated ? fmemopen(const_cast<char*>(source.content.data()), source.content.size(), "rb")
                            : std::fopen(source.path.c_str(), "rb");
  if (!in) {
    *status = generated ? kWriteFailed : kBadInput;
    return "cannot read " + (generated ? source.entryName : source.path.string()) + ": " + std::strerror(errno);
  }
  std::error_code ec;
  uintmax_t size = generated ? source.content.size() : fs::file_size(source.path, ec);
  zip_fileinfo info{};
  // A fixed time stamp (1980-01-01, the zip epoch) keeps packages reproducible.
  info.tmz_date.tm_year = 1980;
  info.tmz_date.tm_mday = 1;
  int zip64 = !ec && size >= 0xFFFFFFFFu ? 1 : 0;
  if (zipOpenNewFileInZip64(zip, source.entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                            Z_DEFLATED, Z_DEFAULT_COMPRESSION, zip64) != ZIP_OK) {
    std::fclose(in);
    *status = kWriteFailed;
    return "cannot add entry " + source.entryName;
  }
  std::string error;
  char buffer[64 * 1024];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    if (zipWriteInFileInZip(zip, buffer, static_cast<unsigned>(n)) != ZIP_OK) {
      *status = kWriteFailed;
      error = "cannot write entry " + source.entryName;
      break;
    }
  }
  if (error.empty() && std::ferror(in)) {
    *status = kBadInput;
    error = "cannot read " + source.path.string();
  }
  std::fclose(in);
  if (zipCloseFileInZip(zip) != ZIP_OK && error.empty()) {
    *status = kWriteFailed;
    error = "cannot write entry " + source.entryName;
  }
  return error;
}

void showProgress(size_t done, size_t total, bool terminal) {
  if (terminal)
    std::fprintf(stderr, "\rpacked %zu/%zu files", done, total);
  else
    std::fprintf(stderr, "packed %zu/%zu files\n", done, total);
}

}  // namespace

int runPackCommand(const std::vector<std::string>& args) {
  std::string gameDirArg;
  std::string outputArg;
  int baseVersion = 0, packVersion = 0;  // 0: not given
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--base-version" || arg == "--pack-version") {
      int* target = arg == "--base-version" ? &baseVersion : &packVersion;
      if (i + 1 >= args.size() || *target != 0 || !parseVersion(args[i + 1], target)) {
        usage();
        return fail(kBadInput, arg + " needs one whole number from 1 up");
      }
      ++i;
    } else if (arg == "-o") {
      if (i + 1 >= args.size() || !outputArg.empty()) {
        usage();
        return fail(kBadInput, "-o needs one package path");
      }
      outputArg = args[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      usage();
      return fail(kBadInput, "unknown option " + arg);
    } else if (gameDirArg.empty()) {
      gameDirArg = arg;
    } else {
      usage();
      return fail(kBadInput, "unexpected argument " + arg);
    }
  }
  if (gameDirArg.empty() || outputArg.empty()) {
    usage();
    return fail(kBadInput, "a game folder and -o PACKAGE.zip are required");
  }

  std::error_code ec;
  fs::path gameDir = fs::path(gameDirArg).lexically_normal();
  if (!fs::is_directory(gameDir, ec))
    return fail(kBadInput, "not a readable game folder: " + gameDirArg);
  fs::path output(outputArg);
  if (fs::is_directory(output, ec)) return fail(kBadInput, "the package path is a folder: " + outputArg);

  std::vector<Source> files;
  std::string error = collectFiles(gameDir, output, &files);
  if (!error.empty()) return fail(kBadInput, error);
  // An empty package would be useless, and the zip reader cannot open one.
  if (files.empty()) return fail(kBadInput, "no files to pack in " + gameDirArg);
  Source versions;
  if (packVersionEntry(gameDir, baseVersion, packVersion, &versions)) {
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const Source& s) { return s.entryName == versions.entryName; }),
                files.end());
    files.insert(std::upper_bound(files.begin(), files.end(), versions,
                                  [](const Source& a, const Source& b) { return a.entryName < b.entryName; }),
                 versions);
  }

  // The output's folder is made as needed; a path that cannot be a folder
  // (a file on the way, no permission) is a bad argument.
  fs::path outputFolder = output.parent_path();
  if (!outputFolder.empty() && !fs::is_directory(outputFolder, ec)) {
    fs::create_directories(outputFolder, ec);
    if (ec || !fs::is_directory(outputFolder, ec))
      return fail(kBadInput, "cannot create the package's folder " + outputFolder.string() +
                                 (ec ? ": " + ec.message() : ""));
  }

  // Written under a temporary name beside the target and renamed over it
  // only when complete: a failed pack leaves no half package.
  std::string temp = outputArg + ".XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) return fail(kWriteFailed, "cannot create " + outputArg + ": " + std::strerror(errno));
  // mkstemp makes the file private; a package is an ordinary shared file.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  ::close(fd);
  zipFile zip = zipOpen64(temp.c_str(), APPEND_STATUS_CREATE);
  if (!zip) {
    ::unlink(temp.c_str());
    return fail(kWriteFailed, "cannot create " + outputArg);
  }

  bool terminal = isatty(STDERR_FILENO);
  int status = kOk;
  for (size_t i = 0; i < files.size() && error.empty(); ++i) {
    error = addEntry(zip, files[i], &status);
    if (error.empty()) showProgress(i + 1, files.size(), terminal);
  }
  if (terminal) std::fputc('\n', stderr);

  if (zipClose(zip, nullptr) != ZIP_OK && error.empty()) {
    status = kWriteFailed;
    error = "cannot finish " + outputArg;
  }
  if (error.empty() && std::rename(temp.c_str(), outputArg.c_str()) != 0) {
    status = kWriteFailed;
    error = "cannot write " + outputArg + ": " + std::strerror(errno);
  }
  if (!error.empty()) {
    ::unlink(temp.c_str());
    return fail(status, error);
  }
  return kOk;
}
