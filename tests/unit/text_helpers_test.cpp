// The UTF-8 character count and the scripts' text operations on valid and
// invalid UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Utf8.h"
#include "src/script/TextHelpers.h"

namespace {

const std::string kZhong = "\xE4\xB8\xAD";           // U+4E2D, a CJK character
const std::string kComma = "\xE3\x80\x81";           // U+3001, ideographic comma
const std::string kSmile = "\xF0\x9F\x98\x80";       // U+1F600, an emoji
const std::string kEAcute = "\xC3\xA9";              // U+00E9
const std::string kArrow = "\xE2\x86\x92";           // U+2192
const std::string kGothic = "\xF0\x90\x8C\xB0";      // U+10330: 4 bytes but no emoji

TEST(Utf8CountTest, ValidAndInvalid) {
  struct CountCase {
    std::string text;
    size_t count;
  };
  const std::vector<CountCase> cases = {
      {"", 0},
      {"ab" + kZhong, 3},
      {"a" + kEAcute + kZhong + kSmile, 4},
      {std::string("a\0b", 3), 3},
      {"\x7F", 1},
      {"\xEF\xBF\xBF", 1},                 // U+FFFF
      {"\xF4\x8F\xBF\xBF", 1},             // U+10FFFF, the last code point
      {"\xFF", 0},
      {"ab\xFF", 0},
      {"\x80", 0},                         // a lone continuation byte
      {"\xC3", 0},                         // truncated
      {"a" + kZhong.substr(0, 2), 0},      // truncated at the end
      {"\xC3" "a", 0},                     // continuation byte missing
      {"\xC0\xAF", 0},                     // overlong "/"
      {"\xE0\x80\xAF", 0},                 // overlong "/"
      {"\xF0\x80\x80\xAF", 0},             // overlong "/"
      {"\xED\xA0\x80", 0},                 // a surrogate
      {"\xF4\x90\x80\x80", 0},             // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", 0},         // five bytes
      {"\xE4\xB8\x41", 0},                 // third byte is no continuation
  };
  for (const CountCase& c : cases)
    EXPECT_EQ(engine::utf8CharCount(c.text), c.count) << testing::PrintToString(c.text);
}

TEST(TextHelpersTest, LengthAndWidth) {
  struct WidthCase {
    std::string text;
    int length;
    int width;
  };
  const std::vector<WidthCase> cases = {
      {"ab" + kZhong, 3, 4},
      {"\xFF", 0, 0},
      {"", 0, 0},
      {kSmile + kEAcute + "x", 3, 5},     // accented Latin letters count 2 as well
      {"ab" + kZhong + "\xFF", 0, 0},     // invalid anywhere: nothing
  };
  for (const WidthCase& c : cases) {
    EXPECT_EQ(text_helpers::GetUTF8StringLen(c.text), c.length) << testing::PrintToString(c.text);
    EXPECT_EQ(text_helpers::GetASCIILength(c.text), c.width) << testing::PrintToString(c.text);
  }
  EXPECT_EQ(text_helpers::GetUTF8StringLen(static_cast<const char*>(nullptr)), 0);
}

TEST(TextHelpersTest, CharacterAt) {
  const std::string text = "ab" + kZhong + kSmile;
  struct AtCase {
    int index;
    std::string character;
  };
  for (AtCase c : std::vector<AtCase>{{1, "a"}, {2, "b"}, {3, kZhong}, {4, kSmile}, {0, ""}, {5, ""}, {-1, ""}})
    EXPECT_EQ(text_helpers::GetUTF8CharAt(text, c.index), c.character) << c.index;
  EXPECT_EQ(text_helpers::GetUTF8CharAt("a\xFF", 1), "") << "invalid UTF-8 has no characters";
}

TEST(TextHelpersTest, ParseStringDropsEmojiAndSymbolBlocks) {
  struct FilterCase {
    std::string text;
    std::string kept;
  };
  const std::vector<FilterCase> cases = {
      {"a" + kZhong + kComma + kSmile + "b", "a" + kZhong + "b"},
      {kArrow + kEAcute + kGothic, kEAcute + kGothic},
      {"\xE9\xBE\x8D" "1", "\xE9\xBE\x8D" "1"},    // U+9F8D, CJK, stays
      {kSmile + "\xFF", ""},                        // invalid: nothing
      {"", ""},
  };
  for (const FilterCase& c : cases)
    EXPECT_EQ(text_helpers::ParseString(c.text), c.kept) << testing::PrintToString(c.text);
}

TEST(TextHelpersTest, ParseStringCNKeepsAccountCharacters) {
  struct FilterCase {
    std::string text;
    std::string kept;
  };
  const std::vector<FilterCase> cases = {
      {"a_b@1." + kZhong, "ab@1."},
      {"AZaz09.@", "AZaz09.@"},
      {"[\\]^`{|}~ -/:?", ""},        // the neighbours of the kept ranges
      {kEAcute + "x", "x"},
      {"x\xC3", ""},                   // invalid: nothing
  };
  for (const FilterCase& c : cases)
    EXPECT_EQ(text_helpers::ParseStringCN(c.text), c.kept) << testing::PrintToString(c.text);
}

TEST(TextHelpersTest, ReplaceAll) {
  EXPECT_EQ(text_helpers::ReplaceStringAll("aXbXc", "X", "--"), "a--b--c");
  EXPECT_EQ(text_helpers::ReplaceStringAll("", "X", "--"), "");
  EXPECT_EQ(text_helpers::ReplaceStringAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(text_helpers::ReplaceStringAll(kZhong + "\xFF" + kZhong, "\xFF", "-"), kZhong + "-" + kZhong)
      << "replacement works on bytes, valid UTF-8 or not";
  EXPECT_EQ(text_helpers::ReplaceStringAll("abc", static_cast<const char*>(nullptr), "-"), "abc");
}

}  // namespace
