// The local update list and the patch-list parsers on any bytes, read in
// place from the fuzzer's buffer so that a read past the end is caught:
// no fault, and whatever they accept names only safe paths.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/update/VersionUpdateList.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  VersionUpdateList local("", "");
  bool loaded = local.ParseText(input);
  for (const auto& [path, info] : local.files) {
    require(IsSafeListPath(path));
    require(info.fileVersion <= local.version);
  }
  if (loaded) {
    size_t header = input.find('\n');
    require((header == std::string_view::npos ? input.size() : header) <= 1023);
  }

  VersionPatchList patch("", "", 1);
  if (patch.ParseText(input)) {
    for (const auto& [path, info] : patch.patches) {
      require(IsSafeListPath(path));
      require(info.md5.size() == 32);
    }
  }
  return 0;
}
