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

namespace fs = std::filesystem;

namespace {

constexpr int kOk = 0;
constexpr int kWriteFailed = 1;
constexpr int kBadInput = 2;

void usage() {
  std::fprintf(stderr, "usage: vantor pack GAME_DIR -o PACKAGE.zip\n");
}

int fail(int status, const std::string& message) {
  std::fprintf(stderr, "vantor pack: %s\n", message.c_str());
  return status;
}

struct Source {
  std::string entryName;  // "assets/" + path relative to the game folder
  fs::path path;
};

// Collects the game folder's files, or returns an error text. Symlinks and
// special files are refused rather than followed: a package must not pick up
// content from outside the game folder.
std::string collectFiles(const fs::path& gameDir, const fs::path& output,
                         std::vector<Source>* files) {
  std::error_code ec;
  fs::recursive_directory_iterator it(gameDir, fs::directory_options::none, ec);
  if (ec) return "cannot read " + gameDir.string() + ": " + ec.message();
  fs::path outputCanonical = fs::weakly_canonical(output, ec);
  for (fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return "cannot read " + gameDir.string() + ": " + ec.message();
    const fs::path& path = it->path();
    fs::file_status status = it->symlink_status(ec);
    if (ec) return "cannot read " + path.string() + ": " + ec.message();
    if (fs::is_symlink(status)) return "refusing symbolic link " + path.string();
    if (fs::is_directory(status)) continue;
    if (!fs::is_regular_file(status)) return "refusing special file " + path.string();
    // A previous package written into the game folder is not game content.
    std::error_code sameEc;
    if (fs::equivalent(path, outputCanonical, sameEc)) continue;
    std::string relative = path.lexically_relative(gameDir).generic_string();
    // The engine treats a backslash in an entry name as invalid.
    if (relative.find('\\') != std::string::npos)
      return "file name with a backslash cannot be packed: " + path.string();
    files->push_back({"assets/" + relative, path});
  }
  if (ec) return "cannot read " + gameDir.string() + ": " + ec.message();
  // Byte order of the entry names, so the same folder gives the same zip.
  std::sort(files->begin(), files->end(),
            [](const Source& a, const Source& b) { return a.entryName < b.entryName; });
  return "";
}

// Appends one file as a deflated entry; returns an error text and whether
// the fault lies with the input (kBadInput) or the output.
std::string addEntry(zipFile zip, const Source& source, int* status) {
  std::FILE* in = std::fopen(source.path.c_str(), "rb");
  if (!in) {
    *status = kBadInput;
    return "cannot read " + source.path.string() + ": " + std::strerror(errno);
  }
  std::error_code ec;
  uintmax_t size = fs::file_size(source.path, ec);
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
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-o") {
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
