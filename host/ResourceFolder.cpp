/*
 * Walks a folder tree and hands its regular files to a callback one at a time, stopping at the
 * first error, so some files may already have been visited when an error text comes back.
 */
#include "host/ResourceFolder.h"

namespace fs = std::filesystem;

namespace {

// What `vantor new` puts beside the game for the language server.
bool isEditorFile(const std::string& relative) {
  // Matches at the root only: ".vantor/a.lua" is taken, "sub/.luarc.json" and ".vantorx" are not.
  return relative == ".luarc.json" || relative == ".vantor" || relative.rfind(".vantor/", 0) == 0;
}

}  // namespace

std::string forEachResourceFile(
    const fs::path& dir, const std::function<std::string(const fs::path& path, const std::string& relative)>& visit) {
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec);
  if (ec) return "cannot read " + dir.string() + ": " + ec.message();
  for (fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return "cannot read " + dir.string() + ": " + ec.message();
    const fs::path& path = it->path();
    fs::file_status status = it->symlink_status(ec);
    if (ec) return "cannot read " + path.string() + ": " + ec.message();
    if (fs::is_symlink(status)) return "refusing symbolic link " + path.string();
    const std::string relative = path.lexically_relative(dir).generic_string();
    if (isEditorFile(relative)) {
      // Without this the walk would enter the folder, and a link inside it would fail the whole
      // call.
      if (fs::is_directory(status)) it.disable_recursion_pending();
      continue;
    }
    if (fs::is_directory(status)) continue;
    if (!fs::is_regular_file(status)) return "refusing special file " + path.string();
    std::string error = visit(path, relative);
    if (!error.empty()) return error;
  }
  // A failed increment turns the iterator into the end one, so the loop stops and the error has to
  // be picked up here.
  if (ec) return "cannot read " + dir.string() + ": " + ec.message();
  return "";
}
