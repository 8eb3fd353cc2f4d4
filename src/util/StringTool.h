#pragma once
// Stateless text and path operations on byte strings (UTF-8 in practice).
// Paths use "/"; the path operations also take the backslash as a separator.
#include <string>
#include <string_view>
#include <vector>

// A text argument: a C text, where a null pointer counts as the empty text,
// or a string (embedded NUL bytes kept).
class TextRef {
 public:
  TextRef(const char* text) : m_view(text ? text : "") {}
  TextRef(const std::string& text) : m_view(text) {}
  TextRef(std::string_view text) : m_view(text) {}

  std::string_view view() const { return m_view; }

 private:
  std::string_view m_view;
};

class StringTool {
 public:
  // Case and file names.
  static std::string toUpper(TextRef text);
  static std::string toLower(TextRef text);
  static std::string UpperCaseStr(TextRef text);
  static std::string LowerCaseStr(TextRef text);
  static std::string getFileNamePostfix(TextRef text, bool lower);
  static std::string GetFileNameWithoutPostfix(TextRef text);
  static std::string GetFileNameInPath(TextRef text);
  static std::string GetFileNameWithoutPostfixInPath(TextRef text);
  static std::string GetFilePathWithoutFileName(TextRef text);
  static bool IsFilePath(TextRef text);
  static std::string AddBackslashToFileFolderPathStrEnd(TextRef text);
  static std::string RemoveDotDotFormPath(TextRef text);

  // URLs.
  static std::string ConvertBlankForHttp(TextRef text);
  static unsigned char ToHex(unsigned char n);
  static unsigned char FromHex(unsigned char c);
  static std::string UrlEncode(TextRef text);
  // A "%" with fewer than two characters after it is copied as it is.
  static std::string UrlDecode(TextRef text);

  // Tokens. An empty separator or token never occurs: the split gives the
  // whole text as its one piece, erase and replace give the text unchanged.
  static void SplitStringByString(TextRef text, TextRef separator, std::vector<std::string>& out);
  static void EraseStringTokens(TextRef text, TextRef token, std::string& out);
  static void ReplaceStringTokens(TextRef text, TextRef token, TextRef replacement, std::string& out);

  // UTF-8 characters, the length taken from the lead byte alone. A byte that
  // cannot start a character (0x80-0xC1, 0xFE, 0xFF) is a piece of its own.
  static std::vector<std::string> parse(TextRef text);
};
