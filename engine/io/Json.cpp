#include "engine/io/Json.h"

#include <cstdlib>
#include <cstring>

namespace engine {
namespace json {

namespace {
const std::string kEmptyString;
const std::vector<Value> kNoItems;
const std::map<std::string, Value> kNoMembers;
const Value kNull;
}  // namespace

const std::string& Value::string() const { return m_type == Type::String ? m_string : kEmptyString; }
const std::vector<Value>& Value::items() const { return m_type == Type::Array ? m_items : kNoItems; }
const std::map<std::string, Value>& Value::members() const {
  return m_type == Type::Object ? m_members : kNoMembers;
}
const Value& Value::operator[](const std::string& key) const {
  if (m_type != Type::Object) return kNull;
  auto it = m_members.find(key);
  return it == m_members.end() ? kNull : it->second;
}

class Parser {
 public:
  explicit Parser(const std::string& text) : m_text(text) {}

  bool document(Value* out) {
    skipSpace();
    if (!value(out, 0)) return false;
    skipSpace();
    if (m_pos != m_text.size()) return fail("text after the value");
    return true;
  }

  std::string error() const { return "line " + std::to_string(m_line) + ": " + m_error; }

 private:
  bool fail(const char* what) {
    if (m_error.empty()) m_error = what;
    return false;
  }

  void skipSpace() {
    while (m_pos < m_text.size()) {
      const char c = m_text[m_pos];
      if (c == '\n') ++m_line;
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
      ++m_pos;
    }
  }

  bool literal(const char* word) {
    const size_t n = std::strlen(word);
    if (m_text.compare(m_pos, n, word) != 0) return fail("unknown word");
    m_pos += n;
    return true;
  }

  bool value(Value* out, int depth) {
    if (depth > kMaxDepth) return fail("nested too deeply");
    if (m_pos >= m_text.size()) return fail("value expected");
    const char c = m_text[m_pos];
    switch (c) {
      case '{':
        return object(out, depth);
      case '[':
        return array(out, depth);
      case '"':
        out->m_type = Value::Type::String;
        return string(&out->m_string);
      case 't':
        out->m_type = Value::Type::Boolean;
        out->m_boolean = true;
        return literal("true");
      case 'f':
        out->m_type = Value::Type::Boolean;
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number(out);
    }
  }

  bool number(Value* out) {
    const size_t start = m_pos;
    if (m_pos < m_text.size() && m_text[m_pos] == '-') ++m_pos;
    while (m_pos < m_text.size() && std::strchr("0123456789.eE+-", m_text[m_pos]) && m_text[m_pos] != '\0') ++m_pos;
    const std::string digits = m_text.substr(start, m_pos - start);
    if (digits.empty() || digits == "-") return fail("value expected");
    char* end = nullptr;
    const double v = std::strtod(digits.c_str(), &end);
    if (*end != '\0') return fail("malformed number");
    out->m_type = Value::Type::Number;
    out->m_number = v;
    return true;
  }

  static void appendUtf8(std::string* s, unsigned cp) {
    if (cp < 0x80) {
      s->push_back(char(cp));
    } else if (cp < 0x800) {
      s->push_back(char(0xC0 | (cp >> 6)));
      s->push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      s->push_back(char(0xE0 | (cp >> 12)));
      s->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      s->push_back(char(0x80 | (cp & 0x3F)));
    } else {
      s->push_back(char(0xF0 | (cp >> 18)));
      s->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      s->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      s->push_back(char(0x80 | (cp & 0x3F)));
    }
  }

  bool hex4(unsigned* out) {
    if (m_pos + 4 > m_text.size()) return fail("short \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = m_text[m_pos++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= unsigned(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= unsigned(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= unsigned(c - 'A' + 10);
      else
        return fail("bad \\u escape");
    }
    *out = v;
    return true;
  }

  bool string(std::string* out) {
    ++m_pos;  // the opening quote
    while (m_pos < m_text.size()) {
      const char c = m_text[m_pos++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a text");
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      if (m_pos >= m_text.size()) break;
      const char e = m_text[m_pos++];
      switch (e) {
        case '"': case '\\': case '/': out->push_back(e); break;
        case 'b': out->push_back('\b'); break;
        case 'f': out->push_back('\f'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'u': {
          unsigned cp = 0;
          if (!hex4(&cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && m_text.compare(m_pos, 2, "\\u") == 0) {
            m_pos += 2;
            unsigned low = 0;
            if (!hex4(&low)) return false;
            cp = (low >= 0xDC00 && low < 0xE000) ? 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
          } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
          }
          appendUtf8(out, cp);
          break;
        }
        default:
          return fail("bad escape");
      }
    }
    return fail("unterminated text");
  }

  bool array(Value* out, int depth) {
    out->m_type = Value::Type::Array;
    ++m_pos;
    skipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == ']') {
      ++m_pos;
      return true;
    }
    for (;;) {
      out->m_items.emplace_back();
      skipSpace();
      if (!value(&out->m_items.back(), depth + 1)) return false;
      skipSpace();
      if (m_pos >= m_text.size()) return fail("unterminated array");
      const char c = m_text[m_pos++];
      if (c == ']') return true;
      if (c != ',') return fail("',' or ']' expected");
    }
  }

  bool object(Value* out, int depth) {
    out->m_type = Value::Type::Object;
    ++m_pos;
    skipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == '}') {
      ++m_pos;
      return true;
    }
    for (;;) {
      skipSpace();
      if (m_pos >= m_text.size() || m_text[m_pos] != '"') return fail("member name expected");
      std::string key;
      if (!string(&key)) return false;
      skipSpace();
      if (m_pos >= m_text.size() || m_text[m_pos] != ':') return fail("':' expected");
      ++m_pos;
      skipSpace();
      Value member;
      if (!value(&member, depth + 1)) return false;
      out->m_members[key] = std::move(member);  // a repeated key: the last one holds
      skipSpace();
      if (m_pos >= m_text.size()) return fail("unterminated object");
      const char c = m_text[m_pos++];
      if (c == '}') return true;
      if (c != ',') return fail("',' or '}' expected");
    }
  }

  const std::string& m_text;
  size_t m_pos = 0;
  int m_line = 1;
  std::string m_error;
};

bool parse(const std::string& text, Value* out, std::string* error) {
  if (text.size() > kMaxDocumentBytes) {
    if (error) *error = "larger than " + std::to_string(kMaxDocumentBytes) + " bytes";
    return false;
  }
  Parser parser(text);
  Value result;
  if (!parser.document(&result)) {
    if (error) *error = parser.error();
    return false;
  }
  *out = std::move(result);
  return true;
}

}  // namespace json
}  // namespace engine
