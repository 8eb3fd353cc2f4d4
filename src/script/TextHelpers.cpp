/*
 * Measures, indexes and filters UTF-8 text one character at a time. Most functions split the text
 * through characters() and then judge each piece by its lead byte.
 */
#include "src/script/TextHelpers.h"

#include <algorithm>
#include <vector>

#include "engine/base/Utf8.h"

namespace text_helpers {

namespace {

// The pieces of the text that the character count vouches for.
std::vector<std::string> characters(TextRef text) {
  std::vector<std::string> pieces = StringTool::parse(text);
  // Can only shorten the list, so extra pieces at the end are cut off.
  pieces.resize(std::min(pieces.size(), engine::utf8CharCount(text.view())));
  return pieces;
}

unsigned char lead(const std::string& piece) { return static_cast<unsigned char>(piece[0]); }

bool isDroppedSymbol(const std::string& piece) {
  // F0 9F starts the four-byte range that holds most emoji; E2 and E3 below cover U+2000 to
  // U+3FFF, which includes Japanese kana.
  if (piece.size() == 4) return lead(piece) == 0xF0 && static_cast<unsigned char>(piece[1]) == 0x9F;
  if (piece.size() == 3) return lead(piece) == 0xE2 || lead(piece) == 0xE3;
  return false;
}

bool isAccountCharacter(unsigned char c) {
  // '@' comes right before 'A', so this range admits it too.
  return c == '.' || (c >= '0' && c <= '9') || (c >= '@' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

int GetUTF8StringLen(TextRef text) { return static_cast<int>(engine::utf8CharCount(text.view())); }

int GetASCIILength(TextRef text) {
  int width = 0;
  // An ASCII character counts 1 and any other 2.
  for (const std::string& c : characters(text)) width += lead(c) < 0x80 ? 1 : 2;
  return width;
}

std::string GetUTF8CharAt(TextRef text, int index) {
  std::vector<std::string> pieces = characters(text);
  // Positions start at 1; one outside the text gives an empty string.
  if (index < 1 || static_cast<size_t>(index) > pieces.size()) return std::string();
  return pieces[index - 1];
}

std::string ParseString(TextRef text) {
  std::string out;
  for (const std::string& c : characters(text))
    if (!isDroppedSymbol(c)) out += c;
  return out;
}

std::string ParseStringCN(TextRef text) {
  std::string out;
  for (const std::string& c : characters(text))
    if (isAccountCharacter(lead(c))) out += c;
  return out;
}

std::string ReplaceStringAll(TextRef text, TextRef token, TextRef replacement) {
  std::string out;
  StringTool::ReplaceStringTokens(text, token, replacement, out);
  return out;
}

}  // namespace text_helpers
