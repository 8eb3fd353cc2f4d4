#pragma once
// Opening a web page; the system relies on the call returning at once. The
// desktop records the address, opening it only when VANTOR_OPEN_WEB is "1".
#include <string>
#include <vector>

namespace engine {

class Device {
 public:
  // Empty addresses are ignored.
  static void openUrl(const std::string& url);
  // Every address asked for so far, oldest first.
  static std::vector<std::string> openedUrls();
  static void clearOpenedUrls();
};

}  // namespace engine
