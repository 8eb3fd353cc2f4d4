/*
 * Builds new strings from text for names, paths and URLs, working on bytes and keeping nothing
 * between calls. Splitting is the base of several methods: ReplaceStringTokens joins the pieces of
 * SplitStringByString, EraseStringTokens and ConvertBlankForHttp go through that replacement, and
 * RemoveDotDotFormPath filters the pieces itself. The path methods take both slash kinds as
 * separators except RemoveDotDotFormPath, which splits at "/" alone.
 */
#include "src/util/StringTool.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string_view::size_type lastSeparator(std::string_view text) {
  return text.find_last_of("/\\");
}

// The C locale's case mappings, written out so that no locale set by a
// library can make them touch bytes of UTF-8 characters.
char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

template <char (*Map)(char)>
std::string mapBytes(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Map(c);
  return out;
}

// Byte length of the UTF-8 character that `lead` starts.
size_t utf8PieceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xF8 && lead <= 0xFB) return 5;
  if (lead >= 0xFC && lead <= 0xFD) return 6;
  // Continuation bytes and invalid leads count as one byte, so parse moves on whatever the input
  // holds.
  return 1;
}

bool isUrlUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string StringTool::toUpper(TextRef text) { return mapBytes<asciiUpper>(text.view()); }

std::string StringTool::toLower(TextRef text) { return mapBytes<asciiLower>(text.view()); }

std::string StringTool::UpperCaseStr(TextRef text) { return toUpper(text); }

std::string StringTool::LowerCaseStr(TextRef text) { return toLower(text); }

std::string StringTool::getFileNamePostfix(TextRef text, bool lower) {
  std::string_view t = text.view();
  auto dot = t.rfind('.');
  if (dot == std::string_view::npos) return std::string();
  std::string_view postfix = t.substr(dot + 1);
  return lower ? toLower(postfix) : toUpper(postfix);
}

std::string StringTool::GetFileNameWithoutPostfix(TextRef text) {
  std::string_view t = text.view();
  return std::string(t.substr(0, t.rfind('.')));
}

std::string StringTool::GetFileNameInPath(TextRef text) {
  std::string_view t = text.view();
  auto sep = lastSeparator(t);
  return std::string(sep == std::string_view::npos ? t : t.substr(sep + 1));
}

std::string StringTool::GetFileNameWithoutPostfixInPath(TextRef text) {
  // The folder goes first, so a dot in its name is not taken for the postfix: "v1.2/readme" gives
  // "readme", where the other order would give "v1".
  return GetFileNameWithoutPostfix(GetFileNameInPath(text));
}

std::string StringTool::GetFilePathWithoutFileName(TextRef text) {
  std::string_view t = text.view();
  auto sep = lastSeparator(t);
  return sep == std::string_view::npos ? std::string() : std::string(t.substr(0, sep + 1));
}

bool StringTool::IsFilePath(TextRef text) { return lastSeparator(text.view()) != std::string_view::npos; }

std::string StringTool::AddBackslashToFileFolderPathStrEnd(TextRef text) {
  std::string out(text.view());
  // Empty text stays empty, since a lone "/" would name the root folder.
  if (!out.empty() && !isSeparator(out.back())) out += '/';
  return out;
}

std::string StringTool::RemoveDotDotFormPath(TextRef text) {
  std::string_view t = text.view();
  if (t.find("/../") == std::string_view::npos) return std::string(t);
  std::vector<std::string> pieces;
  SplitStringByString(t, "/", pieces);
  std::vector<std::string> kept;
  // "a/b/../c" splits into a, b, .. and c; the .. drops b, and the rest joins to "a/c".
  for (std::string& piece : pieces) {
    if (piece != "..") {
      kept.push_back(std::move(piece));
    } else if (kept.empty()) {
      return std::string();  // climbs above the start
    } else {
      kept.pop_back();
    }
  }
  std::string out;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  return out;
}

std::string StringTool::ConvertBlankForHttp(TextRef text) {
  std::string out;
  // "%20" rather than the "+" of UrlEncode: a plus stands for a blank only in form-encoded text,
  // not in a URL's path.
  ReplaceStringTokens(text, " ", "%20", out);
  return out;
}

unsigned char StringTool::ToHex(unsigned char n) { return static_cast<unsigned char>(n > 9 ? n + 55 : n + 48); }

unsigned char StringTool::FromHex(unsigned char c) {
  // 'A' (65) - 55 and 'a' (97) - 87 both give 10, so either letter case decodes; bytes that are
  // neither letters nor digits count as 0.
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 55);
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 87);
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
  return 0;
}

std::string StringTool::UrlEncode(TextRef text) {
  std::string out;
  for (char ch : text.view()) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (isUrlUnreserved(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += static_cast<char>(ToHex(c >> 4));
      out += static_cast<char>(ToHex(c & 15));
    }
  }
  return out;
}

std::string StringTool::UrlDecode(TextRef text) {
  std::string_view t = text.view();
  std::string out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && t.size() - i > 2) {
      // Reached only with two characters after the percent sign, so a "%2" at the end is copied as
      // it stands. "%41" gives 4 * 16 + 1 = 65, 'A'.
      unsigned high = FromHex(static_cast<unsigned char>(t[i + 1]));
      unsigned low = FromHex(static_cast<unsigned char>(t[i + 2]));
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

void StringTool::SplitStringByString(TextRef text, TextRef separator, std::vector<std::string>& out) {
  std::string_view t = text.view();
  std::string_view sep = separator.view();
  // text must not refer to a string inside out, which is emptied before text is read.
  out.clear();
  // An empty separator would be found at start again and again without moving it, so the loop
  // would never end; the text becomes one piece instead.
  if (sep.empty()) {
    out.emplace_back(t);
    return;
  }
  size_t start = 0;
  for (size_t found; (found = t.find(sep, start)) != std::string_view::npos; start = found + sep.size())
    out.emplace_back(t.substr(start, found - start));
  // The rest is added even when empty, so n separators give n + 1 pieces: "a,,b" split at ","
  // gives "a", "" and "b".
  out.emplace_back(t.substr(start));
}

void StringTool::EraseStringTokens(TextRef text, TextRef token, std::string& out) {
  ReplaceStringTokens(text, token, "", out);
}

void StringTool::ReplaceStringTokens(TextRef text, TextRef token, TextRef replacement, std::string& out) {
  std::vector<std::string> pieces;
  SplitStringByString(text, token, pieces);
  std::string joined;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) joined += replacement.view();
    joined += pieces[i];
  }
  // out is written last, so it may be the same string as text, token or replacement.
  out = std::move(joined);
}

std::vector<std::string> StringTool::parse(TextRef text) {
  std::string_view t = text.view();
  std::vector<std::string> out;
  for (size_t pos = 0; pos < t.size();) {
    size_t length = utf8PieceLength(static_cast<unsigned char>(t[pos]));
    // substr stops at the end of the text, so a character cut off there gives a shorter piece.
    out.emplace_back(t.substr(pos, length));
    pos += length;
  }
  return out;
}
