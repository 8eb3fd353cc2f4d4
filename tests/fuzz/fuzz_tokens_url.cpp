// Split, erase and replace with any text and token, URL decoding of any
// bytes and the path operations: no fault, and the results fit together.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "src/util/StringTool.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

std::string join(const std::vector<std::string>& pieces, const std::string& between) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += between;
    out += pieces[i];
  }
  return out;
}

}  // namespace

// The input is text, token and replacement, cut at the first two 0x00 bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  StringTool::SplitStringByString(input, std::string(1, '\0'), parts);
  require(join(parts, std::string(1, '\0')) == input);
  const std::string& text = parts[0];
  const std::string token = parts.size() > 1 ? parts[1] : std::string();
  const std::string replacement = parts.size() > 2 ? parts[2] : std::string("#");

  std::vector<std::string> pieces;
  StringTool::SplitStringByString(text, token, pieces);
  require(!pieces.empty());
  require(join(pieces, token) == text);
  // Left to right without overlap: no piece holds the token.
  if (!token.empty())
    for (const std::string& piece : pieces) require(piece.find(token) == std::string::npos);

  std::string erased, replaced;
  StringTool::EraseStringTokens(text, token, erased);
  StringTool::ReplaceStringTokens(text, token, replacement, replaced);
  require(erased == join(pieces, ""));
  require(replaced == join(pieces, replacement));
  require(replaced.size() == erased.size() + (pieces.size() - 1) * replacement.size());

  require(StringTool::UrlDecode(StringTool::UrlEncode(input)) == input);
  // Straight on the fuzzer's buffer, which ends exactly at the last byte, so
  // a read past the end is caught.
  const std::string decoded = StringTool::UrlDecode(std::string_view(reinterpret_cast<const char*>(data), size));
  require(decoded.size() <= input.size());

  const std::string resolved = StringTool::RemoveDotDotFormPath(text);
  require(resolved.size() <= text.size());
  require(StringTool::GetFilePathWithoutFileName(text) + StringTool::GetFileNameInPath(text) == text);
  StringTool::ConvertBlankForHttp(text);
  StringTool::getFileNamePostfix(text, true);
  StringTool::GetFileNameWithoutPostfixInPath(text);
  StringTool::AddBackslashToFileFolderPathStrEnd(text);
  return 0;
}
