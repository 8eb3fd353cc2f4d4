#pragma once
// The files of a resource folder as `vantor pack` and `vantor publish` read
// them: symbolic links and special files are refused rather than followed, so
// nothing from outside the folder is picked up; the language server's files
// that `vantor new` makes (.luarc.json, .vantor/) are no resources and left out.
#include <filesystem>
#include <functional>
#include <string>

// Calls visit(path, relative) for each regular file below `dir` (relative
// with forward slashes). Returns "" or the first error text, from the walk or
// from visit.
std::string forEachResourceFile(
    const std::filesystem::path& dir,
    const std::function<std::string(const std::filesystem::path& path, const std::string& relative)>& visit);
