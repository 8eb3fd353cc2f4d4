// The UTF-8 split, the character count and the six text operations on any
// bytes: no fault, and the split and the count agree wherever both apply.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/base/Utf8.h"
#include "src/script/TextHelpers.h"
#include "src/util/StringTool.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A view straight on the fuzzer's buffer, which ends exactly at the last
  // byte, so a read past the end is caught.
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto pieces = StringTool::parse(text);
  std::string joined;
  for (const std::string& piece : pieces) {
    require(!piece.empty() && piece.size() <= 6);
    joined += piece;
  }
  require(joined == text);

  const size_t count = engine::utf8CharCount(text);
  require(count == 0 || count == pieces.size());

  const int length = text_helpers::GetUTF8StringLen(text);
  const int width = text_helpers::GetASCIILength(text);
  require(static_cast<size_t>(length) == count);
  require(width >= length && width <= 2 * length);

  for (int index : {-1, 0, 1, length / 2, length, length + 1}) {
    const std::string c = text_helpers::GetUTF8CharAt(text, index);
    require(c.empty() == (index < 1 || index > length));
  }

  // The filters keep whole characters in order: their output is valid when
  // the input is, and never longer.
  for (const std::string& kept : {text_helpers::ParseString(text), text_helpers::ParseStringCN(text)}) {
    require(kept.size() <= text.size());
    require(count == 0 ? kept.empty() : (kept.empty() || engine::utf8CharCount(kept) > 0));
  }

  // The first character is the token, the second the replacement.
  if (pieces.size() >= 2) {
    const std::string replaced = text_helpers::ReplaceStringAll(text, pieces[0], pieces[1]);
    require(pieces[0] != pieces[1] || replaced == text);
  }
  return 0;
}
