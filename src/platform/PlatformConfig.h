#pragma once
// The platform's settings of a build: the channel's developer information
// and the analytics application id, read from "Platform.cfg" through the
// resource search paths (cache first, then package). Lines "KEY=VALUE";
// blank lines and lines starting with '#' are skipped.
#include <map>
#include <string>
#include <vector>

class PlatformConfig {
 public:
  static constexpr const char* kFileName = "Platform.cfg";
  static constexpr const char* kAppId = "HW_APP_ID";
  static constexpr const char* kFloatId = "HW_APP_FLOATID";
  static constexpr const char* kFloatKey = "HW_APP_FLOATKEY";
  static constexpr const char* kAnalyticsAppId = "KY_APP_ID";

  // Reads the file; a missing file gives an empty configuration.
  static PlatformConfig load();
  // Malformed lines are skipped and their line numbers (never their text,
  // which may hold a secret) go to `problems`.
  static PlatformConfig parse(const std::string& text, std::vector<std::string>* problems);

  // "" when absent.
  std::string get(const std::string& key) const;
  bool has(const std::string& key) const { return m_values.count(key) != 0; }

 private:
  std::map<std::string, std::string> m_values;
};
