/*
 * Turns the settings file into a key-value map in one pass over its lines. Each load reads the
 * file afresh, and nothing is cached between calls. Malformed lines are logged by number while the
 * remaining lines still count.
 */
#include "src/platform/PlatformConfig.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace {

std::string trim(const std::string& text) {
  // Dropping '\r' lets files with Windows line ends give the same values.
  size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

PlatformConfig PlatformConfig::load() {
  engine::FileUtils* files = engine::FileUtils::getInstance();
  std::string path = files->fullPathForFilename(kFileName);
  std::string text;
  if (path.empty() || !files->getContents(path, false, &text)) return PlatformConfig();
  std::vector<std::string> problems;
  PlatformConfig config = parse(text, &problems);
  for (const std::string& p : problems) engine::log("%s: %s", kFileName, p.c_str());
  return config;
}

PlatformConfig PlatformConfig::parse(const std::string& text, std::vector<std::string>* problems) {
  PlatformConfig config;
  size_t start = 0;
  int number = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    // The last line needs no newline: `start` then becomes size + 1, which ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = trim(text.substr(start, end - start));
    start = end + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;
    size_t equals = line.find('=');
    std::string key = equals == std::string::npos ? "" : trim(line.substr(0, equals));
    if (key.empty()) {
      if (problems) problems->push_back("line " + std::to_string(number) + " is not KEY=VALUE; skipped");
      continue;
    }
    // Only the first '=' splits, so "A=B=C" stores "B=C" under "A". A repeated key keeps its last
    // value, and "A=" stores an empty text for which has() is true.
    config.m_values[key] = trim(line.substr(equals + 1));
  }
  return config;
}

std::string PlatformConfig::get(const std::string& key) const {
  auto it = m_values.find(key);
  return it == m_values.end() ? "" : it->second;
}
