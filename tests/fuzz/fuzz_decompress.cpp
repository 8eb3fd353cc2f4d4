// Inflation of HTTP bodies from any bytes: no fault, no access outside the
// buffers (the sanitizers watch), and the result is the body itself or
// inflated text within the buffer and without a NUL.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "src/net/HttpDecompress.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

// The first byte chooses the output capacity of the direct call; the rest is
// the body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t capacity = data[0];
  const std::vector<char> body(data + 1, data + size);

  const std::string decoded = DecompressData(body);
  const bool unchanged = decoded == std::string(body.begin(), body.end());
  require(unchanged || (decoded.size() <= kHttpInflateBufferSize && decoded.find('\0') == std::string::npos));

  // Exactly sized heap copies, so that one byte too far is seen.
  auto input = std::make_unique<unsigned char[]>(body.size() + (body.empty() ? 1 : 0));
  std::copy(body.begin(), body.end(), input.get());
  auto output = std::make_unique<unsigned char[]>(capacity + (capacity ? 0 : 1));
  size_t length = capacity;
  if (Httpgzdecompress(input.get(), body.size(), output.get(), &length) == 0) require(length <= capacity);
  else require(length == capacity);
  return 0;
}
