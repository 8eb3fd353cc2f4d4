#pragma once
// Device services that the host offers besides its Java methods: opening a web
// page. The system relies on the call returning at once; on the desktop the
// address is recorded, and opened in the user's browser only when
// VANTOR_OPEN_WEB is "1".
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
