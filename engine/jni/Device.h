#pragma once
// Opening a web page; the system relies on the call returning at once. The
// desktop records the address, opening it only when VANTOR_OPEN_WEB is "1".
#include <cstddef>
#include <string>
#include <vector>

namespace engine {

class Device {
 public:
  // Empty addresses are ignored.
  static void openUrl(const std::string& url);
  // The last kKeptAddresses addresses asked for, oldest first: a record for
  // tests and tools, bounded however often scripts open pages.
  static constexpr size_t kKeptAddresses = 16;
  static std::vector<std::string> openedUrls();
  static void clearOpenedUrls();
};

}  // namespace engine
