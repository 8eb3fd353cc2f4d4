// String, URL and path tools, and folder creation.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "src/util/FileSystemUtil.h"
#include "src/util/StringTool.h"
#include "tests/unit/TestSupport.h"

namespace {

using Pieces = std::vector<std::string>;

// One row of a table: `expected` is the exact result wanted for `input`. Both are std::string, so
// a row built with an explicit length can carry a zero byte into the operation.
struct Case {
  std::string input;
  std::string expected;
};

// Wrapping each operation in a lambda picks one overload and fixes extra arguments, such as the
// flag of getFileNamePostfix. A row that differs does not stop the rows after it.
void expectAll(const char* what, const std::function<std::string(const std::string&)>& op,
               const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(op(c.input), c.expected) << what << " of \"" << c.input << "\"";
}

TEST(StringToolTest, NullTextIsEmpty) {
  const char* none = nullptr;
  EXPECT_EQ(StringTool::toUpper(none), "");
  EXPECT_EQ(StringTool::GetFileNameInPath(none), "");
  EXPECT_FALSE(StringTool::IsFilePath(none));
  EXPECT_EQ(StringTool::AddBackslashToFileFolderPathStrEnd(none), "");
  EXPECT_EQ(StringTool::UrlEncode(none), "");
  EXPECT_TRUE(StringTool::parse(none).empty());
  // The leftover entry must vanish: a split replaces the vector instead of appending. Null text
  // splits like empty text, into one empty piece, while parse gives no pieces at all.
  Pieces pieces{"stale"};
  StringTool::SplitStringByString(none, ",", pieces);
  EXPECT_EQ(pieces, Pieces{""});
}

TEST(StringToolTest, CaseMappingChangesOnlyAscii) {
  // C3 A4 is a-umlaut, C3 84 A-umlaut: neither byte may change.
  const std::string mixed = "aZ09_-\xC3\xA4\xC3\x84";
  EXPECT_EQ(StringTool::toUpper(mixed), "AZ09_-\xC3\xA4\xC3\x84");
  // Under Latin-1 rules lower-casing would turn C3 into E3 and break the two-byte character.
  EXPECT_EQ(StringTool::toLower(mixed), "az09_-\xC3\xA4\xC3\x84");
  EXPECT_EQ(StringTool::UpperCaseStr("Path/File.Png"), "PATH/FILE.PNG");
  EXPECT_EQ(StringTool::LowerCaseStr("Path/File.Png"), "path/file.png");
  EXPECT_EQ(StringTool::UpperCaseStr(""), "");
}

TEST(StringToolTest, FileNameParts) {
  // The postfix is all that follows the last dot of the whole string, separators included, so
  // "dir.v2/file" gives "v2/file".
  expectAll("postfix lower", [](const std::string& s) { return StringTool::getFileNamePostfix(s, true); },
            {{"x.tar.GZ", "gz"}, {"README", ""}, {"a.", ""}, {".hidden", "hidden"}, {"dir.v2/file", "v2/file"}});
  // False asks for upper case, not for the text as it stands: "png" comes back as "PNG".
  expectAll("postfix upper", [](const std::string& s) { return StringTool::getFileNamePostfix(s, false); },
            {{"x.tar.GZ", "GZ"}, {"a.png", "PNG"}, {"README", ""}});
  // The cut is at the last dot even when that dot belongs to a folder: "dir.v2/file" loses
  // "v2/file" as well.
  expectAll("without postfix", [](const std::string& s) { return StringTool::GetFileNameWithoutPostfix(s); },
            {{"a/b.png", "a/b"}, {"x.tar.gz", "x.tar"}, {"README", "README"}, {"dir.v2/file", "dir"}, {"", ""}});
  expectAll("name in path", [](const std::string& s) { return StringTool::GetFileNameInPath(s); },
            {{"a/b\\c.txt", "c.txt"},
             {"a\\b/c.txt", "c.txt"},
             {"/c.txt", "c.txt"},
             {"c.txt", "c.txt"},
             {"a/b/", ""},
             {"", ""}});
  // The folder goes first and the postfix second, so a folder's dot does no harm: "dir.v2/README"
  // becomes "README" and has no dot left to cut at.
  expectAll("name without postfix in path",
            [](const std::string& s) { return StringTool::GetFileNameWithoutPostfixInPath(s); },
            {{"a.d/b\\c.tar.gz", "c.tar"}, {"dir.v2/README", "README"}, {"c", "c"}, {"a/", ""}});
  // The last separator of either kind stays, so this result followed by GetFileNameInPath's gives
  // the input back: "a/b\" and "c.txt".
  expectAll("path without name", [](const std::string& s) { return StringTool::GetFilePathWithoutFileName(s); },
            {{"a/b/c.txt", "a/b/"},
             {"a/b\\c.txt", "a/b\\"},
             {"a\\b/c.txt", "a\\b/"},
             {"c.txt", ""},
             {"/c.txt", "/"},
             {"", ""}});
}

TEST(StringToolTest, FolderPaths) {
  // `isPath` is true when either separator occurs anywhere in the text. `withSeparator` gains a
  // "/" unless the text already ends in "/" or "\"; empty text stays empty, as a lone "/" would
  // name the root.
  struct PathCase {
    std::string input;
    bool isPath;
    std::string withSeparator;
  };
  const std::vector<PathCase> cases = {
      {"dir", false, "dir/"},         {"dir/", true, "dir/"},   {"dir\\", true, "dir\\"},
      {"a\\b", true, "a\\b/"},        {"", false, ""},          {"/", true, "/"},
      {"a/b.c", true, "a/b.c/"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(StringTool::IsFilePath(c.input), c.isPath) << c.input;
    EXPECT_EQ(StringTool::AddBackslashToFileFolderPathStrEnd(c.input), c.withSeparator) << c.input;
  }
}

TEST(StringToolTest, RemoveDotDot) {
  // Each ".." drops the piece kept before it. In "a/b/../../c" the first drops "b", the second
  // "a", and "c" remains. With nothing left to drop the whole result is empty. Text without "/../"
  // skips all this, which is why a closing "/.." survives.
  expectAll("dot-dot", [](const std::string& s) { return StringTool::RemoveDotDotFormPath(s); },
            {
                {"res/ui/../img/a.png", "res/img/a.png"},
                {"/data/../x", "/x"},
                {"a/..", "a/.."},          // no "/../": unchanged
                {"../a", "../a"},          // no "/../": unchanged
                {"a/b/../../c", "c"},
                {"a/../../c", ""},         // climbs above the start
                {"/../x", "x"},            // the .. removes the empty first piece
                {"a/./../b", "a/b"},       // "." is a piece like any other
                {"a\\b/../c", "c"},        // only "/" splits
                {"a/b/../", "a/"},
                {"", ""},
            });
}

TEST(StringToolTest, HexDigits) {
  const std::string digits = "0123456789ABCDEF";
  for (unsigned char n = 0; n < 16; ++n) {
    EXPECT_EQ(StringTool::ToHex(n), static_cast<unsigned char>(digits[n]));
    EXPECT_EQ(StringTool::FromHex(digits[n]), n);
  }
  // Letters past F go on counting in either case: 'G' is 10 + 6 = 16 and 'Z' is 10 + 25 = 35.
  // Other characters give 0, so a result of 0 does not tell the digit '0' from a character that is
  // no digit.
  struct HexCase {
    unsigned char c;
    unsigned char value;
  };
  for (HexCase c : std::vector<HexCase>{{'a', 10}, {'f', 15}, {'G', 16}, {'Z', 35}, {'g', 16}, {'z', 35},
                                        {'%', 0}, {' ', 0}, {0xC3, 0}, {0, 0}})
    EXPECT_EQ(StringTool::FromHex(c.c), c.value) << int(c.c);
}

TEST(StringToolTest, UrlEncoding) {
  expectAll("blanks", [](const std::string& s) { return StringTool::ConvertBlankForHttp(s); },
            {{"a b  c", "a%20b%20%20c"}, {" ", "%20"}, {"a+b%", "a+b%"}, {"", ""}});
  // A blank becomes "+", so a real "+" has to become "%2B" or decoding could not tell them apart.
  // Bytes are encoded one by one, which makes two groups of the two-byte character C3 BC.
  expectAll("encode", [](const std::string& s) { return StringTool::UrlEncode(s); },
            {
                {"a b/\xC3\xBC", "a+b%2F%C3%BC"},
                {"AZaz09-._~", "AZaz09-._~"},
                {"\x7F\x80\xFF", "%7F%80%FF"},
                {std::string("\0x", 2), "%00x"},
                {"+%&=?", "%2B%25%26%3D%3F"},
            });
  // The two characters after "%" go through the FromHex rules unchecked. For "%zz" that is 35 * 16
  // + 35 = 595, and 595 - 512 = 83, which is 0x53.
  expectAll("decode", [](const std::string& s) { return StringTool::UrlDecode(s); },
            {
                {"a+b%2F%C3%BC", "a b/\xC3\xBC"},
                {"%7e%7E", "~~"},
                {"%zz", "\x53"},           // 35 * 16 + 35, kept to its low byte
                {"%G0", std::string(1, '\0')},   // 16 * 16 + 0, kept to its low byte
                {"100%", "100%"},          // "%" at the end is copied
                {"%4", "%4"},              // one character after "%": copied
                {"%%41", "\x04" "1"},      // "%" is no digit and counts 0
                {"", ""},
            });
}

TEST(StringToolTest, UrlRoundTripOfEveryByte) {
  std::string all;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Only this order restores every text: decoding "%7e" and encoding again gives "~".
  EXPECT_EQ(StringTool::UrlDecode(StringTool::UrlEncode(all)), all);
}

TEST(StringToolTest, Split) {
  // A text with n separators found gives n + 1 pieces: ",a,,b," has four commas and five pieces.
  // The result therefore holds at least one piece, even for empty text.
  struct SplitCase {
    std::string text, separator;
    Pieces pieces;
  };
  const std::vector<SplitCase> cases = {
      {",a,,b,", ",", {"", "a", "", "b", ""}},
      {"a", ",", {"a"}},
      {"", ",", {""}},
      {",", ",", {"", ""}},
      {"aaa", "aa", {"", "a"}},          // left to right, no overlap
      {"a::b::", "::", {"a", "b", ""}},
      {"abc", "abcd", {"abc"}},          // separator longer than the text
      {"abc", "", {"abc"}},              // an empty separator never occurs
  };
  for (const SplitCase& c : cases) {
    Pieces out{"stale"};
    StringTool::SplitStringByString(c.text, c.separator, out);
    EXPECT_EQ(out, c.pieces) << "\"" << c.text << "\" at \"" << c.separator << "\"";
  }
}

TEST(StringToolTest, EraseAndReplace) {
  // `erased` and `replaced` come from the same left-to-right matching. In "aaa" the token "aa"
  // matches at the start and one "a" is left, giving "a" and "ba". Scanning inserted text again
  // would never finish for "a" replaced by "aa".
  struct TokenCase {
    std::string text, token, replacement, erased, replaced;
  };
  const std::vector<TokenCase> cases = {
      {"aaa", "aa", "b", "a", "ba"},
      {"aXbXc", "X", "--", "abc", "a--b--c"},
      {"XaX", "X", "", "a", "a"},
      {"abab", "ab", "ab", "", "abab"},       // the inserted text is not scanned again
      {"aa", "a", "aa", "", "aaaa"},
      {"", "X", "Y", "", ""},
      {"abc", "", "Y", "abc", "abc"},         // an empty token never occurs
  };
  for (const TokenCase& c : cases) {
    // `out` holds old text before both calls, first "stale" and then the erased result, so each
    // call must overwrite it.
    std::string out = "stale";
    StringTool::EraseStringTokens(c.text, c.token, out);
    EXPECT_EQ(out, c.erased) << "erase \"" << c.token << "\" from \"" << c.text << "\"";
    StringTool::ReplaceStringTokens(c.text, c.token, c.replacement, out);
    EXPECT_EQ(out, c.replaced) << "replace \"" << c.token << "\" in \"" << c.text << "\"";
  }
}

TEST(StringToolTest, ReplaceIntoItsOwnInput) {
  std::string text = "a-b-c";
  // One string is input, replacement and output, so the result must be built before `text` is
  // overwritten. Both dashes take the old value: "a" + "a-b-c" + "b" + "a-b-c" + "c".
  StringTool::ReplaceStringTokens(text, "-", text, text);
  EXPECT_EQ(text, "aa-b-cba-b-cc");
}

TEST(StringToolTest, Utf8Split) {
  // Joining the pieces gives the text back in each row, since invalid bytes are kept and not
  // dropped.
  struct ParseCase {
    std::string text;
    Pieces pieces;
  };
  // Some literals are split, as in "\xC3" "ab", because a hex escape takes in every hex digit
  // after it and would swallow the letters.
  const std::vector<ParseCase> cases = {
      // 1, 2, 3 and 4 bytes: "a", e-acute, a CJK character, an emoji.
      {"a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80"}},
      {"", {}},
      // The length comes from the lead byte alone: bytes after it are not checked.
      {"\xC3" "ab", {"\xC3" "a", "b"}},
      // A truncated last character is a shorter last piece.
      {"a\xE4\xB8", {"a", "\xE4\xB8"}},
      {"\xF0\x9F", {"\xF0\x9F"}},
      // Bytes that cannot start a character are one piece each.
      {"\x80\xBF\xC0\xC1\xFE\xFF", {"\x80", "\xBF", "\xC0", "\xC1", "\xFE", "\xFF"}},
      // Five- and six-byte lead bytes of the old form.
      {"\xF8\x88\x80\x80\x80z", {"\xF8\x88\x80\x80\x80", "z"}},
      {"\xFC\x84\x80\x80\x80\x80", {"\xFC\x84\x80\x80\x80\x80"}},
      {std::string("a\0b", 3), {"a", std::string(1, '\0'), "b"}},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(StringTool::parse(c.text), c.pieces) << testing::PrintToString(c.text);
}

class CreateFileDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override { root = folder.path().string(); }
  test_support::TempFolder folder{"vantor-mkdir"};
  // False both when nothing exists at the path and when something other than a folder does.
  static bool isFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }
  std::string root;
};

TEST_F(CreateFileDirectoryTest, CreatesOneLevelForTheOwnerAloneWhateverTheMask) {
  // With the mask cleared, the mode found below is the one that was asked for. Under a mask of 077
  // a request for 0777 would also end as 0700 and pass unnoticed.
  mode_t previous = umask(0);
  EXPECT_TRUE(FileSystemUtil::CreateFileDirectory(root + "/log"));
  // umask returns the mask it replaces, so this line restores the old one and also shows that the
  // call left the mask at 0.
  EXPECT_EQ(umask(previous), 0u);
  struct stat info {};
  ASSERT_EQ(stat((root + "/log").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // st_mode also holds the file type, which 0777 masks away.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(CreateFileDirectoryTest, ExistingFolderIsSuccess) {
  ASSERT_TRUE(FileSystemUtil::CreateFileDirectory(root + "/a"));
  EXPECT_TRUE(FileSystemUtil::CreateFileDirectory(root + "/a"));
  EXPECT_TRUE(FileSystemUtil::CreateFileDirectory(root + "/a/"));
}

TEST_F(CreateFileDirectoryTest, Failures) {
  EXPECT_FALSE(FileSystemUtil::CreateFileDirectory(root + "/missing/child"));
  EXPECT_FALSE(isFolder(root + "/missing")) << "parents are not created";
  // A name already taken counts as success only when it belongs to a folder, so a plain file is
  // put there first.
  FILE* f = fopen((root + "/file").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_FALSE(FileSystemUtil::CreateFileDirectory(root + "/file")) << "a file is not a folder";
  EXPECT_FALSE(FileSystemUtil::CreateFileDirectory(""));
  // The cast selects the overload for character pointers.
  EXPECT_FALSE(FileSystemUtil::CreateFileDirectory(static_cast<const char*>(nullptr)));
  // The length of 4 keeps the zero byte and the "y" after it. Read as a C string the path would
  // end at "/x", so the next check makes sure that no such folder appeared.
  EXPECT_FALSE(FileSystemUtil::CreateFileDirectory(root + std::string("/x\0y", 4)));
  EXPECT_FALSE(isFolder(root + "/x"));
}

}  // namespace
