#pragma once
// What the unit tests share for files: a temporary folder that removes itself,
// and whole-file reads and writes.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace test_support {

namespace fs = std::filesystem;

// A new, empty folder under the system's temporary folder; removed with all
// it holds when the object goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "vantor-test") {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder for " + prefix);
    m_path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return m_path; }
  // The folder as text ending in "/", the form the system's paths take.
  std::string dir() const { return m_path.string() + "/"; }
  fs::path operator/(const fs::path& relative) const { return m_path / relative; }

 private:
  fs::path m_path;
};

// The whole file; empty when it cannot be read.
inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes the whole file, making its folders first.
inline void writeFile(const fs::path& path, const std::string& content) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

}  // namespace test_support
