/*
 * Builds a tree of JsonValue nodes from text and answers typed lookups by member name.
 * JsonValue::parse runs one JsonParser over the text. The parser moves a single read position
 * forward, picks a method by the first character of each value and fills the given node in place,
 * recursing into objects and arrays. A failing step records its message and position and returns
 * false through all its callers, and parse then drops the half-built tree. Lookups return the
 * caller's fallback when the member is absent or has another type.
 */
#include "engine/spine/JsonValue.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine {
namespace spine {

namespace {
// The root has depth 0, so 65 nested brackets parse and a 66th fails. Raising this deepens the
// recursion through parseValue.
constexpr int kMaxDepth = 64;

// Bytes from 0x80 up count as name characters, so UTF-8 names need no quotes. The cast matters
// where char is signed, since such bytes would compare as negative.
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == '/' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Lead byte first, then six bits per following byte: 0x20AC becomes E2 82 AC. Four bytes are
// enough for what parseString passes, at most 0x10FFFF.
void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}
}  // namespace

// Serves one parse: position and error are not rewound. It looks at the text without copying it,
// so the text must stay alive until error() has been called.
class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : m_text(text) {}

  // Expects a fresh node in out. Exactly one value is accepted, with space and comments around it;
  // empty text fails with "unexpected end".
  bool parseDocument(JsonValue* out) {
    skipSpace();
    if (!parseValue(out, 0)) return false;
    skipSpace();
    if (m_pos != m_text.size()) return fail("text after the document");
    return true;
  }

  std::string error() const {
    size_t line = 1;
    for (size_t i = 0; i < m_errorPos && i < m_text.size(); ++i)
      if (m_text[i] == '\n') ++line;
    return m_error + " at line " + std::to_string(line);
  }

 private:
  // Returns false so that a caller can record the failure and leave in one statement. A message
  // already set is kept.
  bool fail(const char* what) {
    if (m_error.empty()) {
      m_error = what;
      m_errorPos = m_pos;
    }
    return false;
  }

  // A // comment counts as space up to its newline. A single slash is left in place, because it
  // may begin a bare word.
  void skipSpace() {
    while (m_pos < m_text.size()) {
      char c = m_text[m_pos];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++m_pos;
      } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
        while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
      } else {
        break;
      }
    }
  }

  // Numbers are tried before bare words because digits and '-' are name characters too.
  bool parseValue(JsonValue* out, int depth) {
    if (depth > kMaxDepth) return fail("nesting too deep");
    if (m_pos >= m_text.size()) return fail("unexpected end");
    char c = m_text[m_pos];
    if (c == '{') return parseObject(out, depth);
    if (c == '[') return parseArray(out, depth);
    if (c == '"') {
      out->m_type = JsonValue::Type::String;
      return parseString(&out->m_string);
    }
    if (c == '-' || (c >= '0' && c <= '9')) return parseNumber(out);
    // Bare words: literals, or the unquoted strings of the lenient flavours.
    size_t start = m_pos;
    while (m_pos < m_text.size() && isNameChar(m_text[m_pos])) ++m_pos;
    // The word ends at the first character isNameChar refuses, so a bare value with a space in it
    // leaves its second word behind, and the caller then fails on the missing separator.
    std::string_view word = m_text.substr(start, m_pos - start);
    if (word.empty()) return fail("unexpected character");
    if (word == "true" || word == "false") {
      out->m_type = JsonValue::Type::Boolean;
      out->m_boolean = word == "true";
    } else if (word == "null") {
      out->m_type = JsonValue::Type::Null;
    } else {
      out->m_type = JsonValue::Type::String;
      out->m_string.assign(word);
    }
    return true;
  }

  bool parseNumber(JsonValue* out) {
    size_t start = m_pos;
    if (m_text[m_pos] == '-') ++m_pos;
    while (m_pos < m_text.size() && std::strchr("0123456789.eE+-", m_text[m_pos])) ++m_pos;
    // strtod needs a terminated string, which a view into the text does not provide.
    std::string digits(m_text.substr(start, m_pos - start));
    char* end = nullptr;
    double value = std::strtod(digits.c_str(), &end);
    // The number must use up every collected character. For 4.1.20 strtod stops after 4.1, so the
    // text is read again as a word; 1e999 overflows to infinity and also becomes a string.
    if (end != digits.c_str() + digits.size() || !std::isfinite(value)) {
      // The lenient flavours write bare values such as 4.1.20.
      m_pos = start;
      while (m_pos < m_text.size() && isNameChar(m_text[m_pos])) ++m_pos;
      std::string_view word = m_text.substr(start, m_pos - start);
      if (word.empty()) {
        m_pos = start;
        return fail("bad number");
      }
      out->m_type = JsonValue::Type::String;
      out->m_string.assign(word);
      return true;
    }
    out->m_type = JsonValue::Type::Number;
    out->m_number = value;
    return true;
  }

  // Checks the length once for all four digits, then shifts them in from the left: 00e9 gives
  // 0xE9. The result is written only on success.
  bool parseHex4(unsigned* code) {
    if (m_pos + 4 > m_text.size()) return fail("bad escape");
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      char h = m_text[m_pos++];
      value <<= 4;
      if (h >= '0' && h <= '9') value |= unsigned(h - '0');
      else if (h >= 'a' && h <= 'f') value |= unsigned(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') value |= unsigned(h - 'A' + 10);
      else return fail("bad escape");
    }
    *code = value;
    return true;
  }

  // Appends to out, which must therefore start empty. Characters other than the quote and the
  // backslash are taken as they are, raw newlines included.
  bool parseString(std::string* out) {
    ++m_pos;  // opening quote
    while (true) {
      if (m_pos >= m_text.size()) return fail("unterminated string");
      char c = m_text[m_pos++];
      if (c == '"') return true;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (m_pos >= m_text.size()) return fail("unterminated string");
      char e = m_text[m_pos++];
      switch (e) {
        case '"': case '\\': case '/': *out += e; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          unsigned code = 0;
          if (!parseHex4(&code)) return false;
          if (code >= 0xD800 && code < 0xDC00 && m_pos + 1 < m_text.size() && m_text[m_pos] == '\\' &&
              m_text[m_pos + 1] == 'u') {
            m_pos += 2;
            unsigned low = 0;
            if (!parseHex4(&low)) return false;
            // Each half of a surrogate pair carries ten bits: D83D and DE00 give 0x10000 + (0x3D
            // << 10) + 0x200 = 0x1F600.
            if (low >= 0xDC00 && low < 0xE000) code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(*out, code);
          break;
        }
        default: return fail("bad escape");
      }
    }
  }

  // A quoted name may be empty; a bare one needs at least one character.
  bool parseName(std::string* out) {
    if (m_pos < m_text.size() && m_text[m_pos] == '"') return parseString(out);
    size_t start = m_pos;
    while (m_pos < m_text.size() && isNameChar(m_text[m_pos])) ++m_pos;
    if (m_pos == start) return fail("expected a member name");
    out->assign(m_text.substr(start, m_pos - start));
    return true;
  }

  bool parseObject(JsonValue* out, int depth) {
    out->m_type = JsonValue::Type::Object;
    ++m_pos;
    skipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == '}') {
      ++m_pos;
      return true;
    }
    while (true) {
      skipSpace();
      std::string name;
      if (!parseName(&name)) return false;
      skipSpace();
      if (m_pos >= m_text.size() || m_text[m_pos] != ':') return fail("expected ':'");
      ++m_pos;
      skipSpace();
      // Name and value slot are added together before the value is read, which keeps the two lists
      // parallel.
      out->m_names.push_back(std::move(name));
      out->m_items.emplace_back();
      // The pointer to the new slot stays valid during the call, because the recursion only grows
      // the child's own lists.
      if (!parseValue(&out->m_items.back(), depth + 1)) return false;
      skipSpace();
      if (m_pos >= m_text.size()) return fail("unterminated object");
      char c = m_text[m_pos++];
      if (c == '}') return true;
      if (c != ',') return fail("expected ',' or '}'");
      skipSpace();
      // A trailing comma before the closing brace is tolerated.
      if (m_pos < m_text.size() && m_text[m_pos] == '}') {
        ++m_pos;
        return true;
      }
    }
  }

  bool parseArray(JsonValue* out, int depth) {
    out->m_type = JsonValue::Type::Array;
    ++m_pos;
    skipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == ']') {
      ++m_pos;
      return true;
    }
    while (true) {
      skipSpace();
      out->m_items.emplace_back();
      if (!parseValue(&out->m_items.back(), depth + 1)) return false;
      skipSpace();
      if (m_pos >= m_text.size()) return fail("unterminated array");
      char c = m_text[m_pos++];
      if (c == ']') return true;
      if (c != ',') return fail("expected ',' or ']'");
      skipSpace();
      // A trailing comma ends the array without adding an item: [1,2,] has two. [,] still fails,
      // as parseValue finds no value at the comma.
      if (m_pos < m_text.size() && m_text[m_pos] == ']') {
        ++m_pos;
        return true;
      }
    }
  }

  std::string_view m_text;
  // The next unread character. Each read is preceded by a check against the text's size.
  size_t m_pos = 0;
  std::string m_error;
  size_t m_errorPos = 0;
};

// The caller owns the returned tree. The error pointer may be null, and its string is left
// untouched on success.
std::unique_ptr<JsonValue> JsonValue::parse(std::string_view text, std::string* error) {
  auto root = std::make_unique<JsonValue>();
  JsonParser parser(text);
  if (!parser.parseDocument(root.get())) {
    if (error) *error = parser.error();
    return nullptr;
  }
  return root;
}

// A linear search in file order, so the first of two equal names wins: {"a":1,"a":2} yields 1. The
// pointer leads into this node's own list and lives no longer than the node.
const JsonValue* JsonValue::get(std::string_view name) const {
  if (m_type != Type::Object) return nullptr;
  for (size_t i = 0; i < m_names.size(); ++i)
    if (m_names[i] == name) return &m_items[i];
  return nullptr;
}

// Nothing is converted: a member "12" in quotes is a string and gives the fallback, as an explicit
// null does.
double JsonValue::number(std::string_view name, double fallback) const {
  const JsonValue* v = get(name);
  return v && v->isNumber() ? v->m_number : fallback;
}

std::string JsonValue::string(std::string_view name, const std::string& fallback) const {
  const JsonValue* v = get(name);
  return v && v->isString() ? v->m_string : fallback;
}

bool JsonValue::boolean(std::string_view name, bool fallback) const {
  const JsonValue* v = get(name);
  return v && v->isBoolean() ? v->m_boolean : fallback;
}

}  // namespace spine
}  // namespace engine
