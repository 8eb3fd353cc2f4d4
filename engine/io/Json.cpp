/*
 * Turns JSON text into a tree of values by recursive descent and answers lookups in that tree. The
 * entry function at the end checks the size, then a parser walks the text once with a single
 * position; one dispatching method looks at the next character and hands over to the reader for
 * that kind of value, and containers call back into it for their contents. Finished children wait
 * on two stacks shared by all nesting levels until their container closes and takes them. Objects
 * then merge repeated names and, when large, gain a sorted index that lookups use. The first
 * failure is recorded and false travels straight back up, so the caller's output is set only on
 * success.
 */
#include "engine/io/Json.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace engine {
namespace json {

namespace {
// Shared empties let the accessors return a reference even when the value is of another type.
const std::string kEmptyString;
const std::vector<Value> kNoItems;
const std::vector<Member> kNoMembers;
const Value kNull;

// Objects up to this size are searched member by member; larger ones get an
// index by name, which also finds their repeated names in n log n.
constexpr size_t kLinearMembers = 8;

// Characters of unquoted names and bare words in the lenient syntax.
bool isWordChar(char c) {
  // Bytes from 0x80 up are accepted so that UTF-8 names pass whole; ':' and ',' are not, so a word
  // ends at them.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == '/' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Only gathers a run of characters; whether the run forms a number is decided by toNumber.
bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; }

// Each branch puts the length mark in the first byte and six bits in each byte after it: U+20AC
// gives E2 82 AC. Surrogate halves do not arrive here, as unicodeEscape replaces them first.
void appendUtf8(std::string* s, unsigned cp) {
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
}  // namespace

const std::string& Value::string() const { return isString() ? std::get<std::string>(m_body) : kEmptyString; }
const std::vector<Value>& Value::items() const { return isArray() ? std::get<std::vector<Value>>(m_body) : kNoItems; }
const std::vector<Member>& Value::members() const { return isObject() ? std::get<Object>(m_body).members : kNoMembers; }

size_t Value::size() const {
  if (isArray()) return items().size();
  if (isObject()) return members().size();
  return 0;
}

const Value* Value::find(std::string_view name) const {
  if (!isObject()) return nullptr;
  const Object& object = std::get<Object>(m_body);
  const std::vector<Member>& members = object.members;
  // An empty index is the sign for a linear search, so an index left out of step with the members
  // would give wrong answers here.
  if (object.byName.empty()) {
    for (const Member& m : members)
      if (m.name == name) return &m.value;
    return nullptr;
  }
  // The index holds places, not names, so the comparison goes through the members. The search
  // stops at the first name not less than the wanted one, hence the equality test afterwards.
  auto it = std::lower_bound(object.byName.begin(), object.byName.end(), name,
                             [&members](uint32_t place, std::string_view n) { return members[place].name < n; });
  return it != object.byName.end() && members[*it].name == name ? &members[*it].value : nullptr;
}

const Value& Value::operator[](std::string_view name) const {
  const Value* v = find(name);
  // A missing name gives a null value rather than a failure, so lookups can be chained through
  // absent members.
  return v ? *v : kNull;
}

class Parser {
 public:
  Parser(std::string_view text, Syntax syntax) : m_text(text), m_lenient(syntax == Syntax::Lenient) {}

  bool document(Value* out) {
    skipSpace();
    if (!value(out, 0)) return false;
    skipSpace();
    if (m_pos != m_text.size()) return fail("text after the value");
    return true;
  }

  std::string error() const {
    const size_t line = 1 + size_t(std::count(m_text.begin(), m_text.begin() + long(m_errorPos), '\n'));
    return "line " + std::to_string(line) + ": " + m_error;
  }

 private:
  bool fail(const char* what) {
    // Keeps the first message and its position; a later call cannot overwrite them.
    if (m_error.empty()) {
      m_error = what;
      m_errorPos = std::min(m_pos, m_text.size());
    }
    return false;
  }

  bool at(char c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }

  void skipSpace() {
    while (m_pos < m_text.size()) {
      const char c = m_text[m_pos];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++m_pos;
      } else if (m_lenient && c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
        while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
      } else {
        break;
      }
    }
  }

  // After a comma: the lenient syntax lets the closing bracket follow.
  bool closesAfterComma(char close) {
    // In the strict syntax nothing is consumed, so the caller's loop goes on to read another entry
    // and fails on the bracket.
    if (!m_lenient) return false;
    skipSpace();
    if (!at(close)) return false;
    ++m_pos;
    return true;
  }

  // Expects a fresh, null `out`, because reading null leaves it untouched. The outermost value has
  // depth 0, so 65 nested arrays still pass when the innermost is empty, while a number inside
  // that one is refused. This limit is what bounds the recursion.
  bool value(Value* out, int depth) {
    if (depth > kMaxDepth) return fail("nested too deeply");
    // The count runs over the whole document, and members later dropped as repeats have been
    // counted too.
    if (++m_values > kMaxValues) return fail(("more than " + std::to_string(kMaxValues) + " values").c_str());
    if (m_pos >= m_text.size()) return fail("value expected");
    const char c = m_text[m_pos];
    if (c == '{') return object(out, depth);
    if (c == '[') return array(out, depth);
    if (c == '"') return string(&out->m_body.emplace<std::string>());
    // Only a digit or '-' starts a number here, so a lenient .5 becomes the text ".5".
    if (m_lenient) return (c == '-' || (c >= '0' && c <= '9')) ? lenientNumber(out) : bareWord(out);
    switch (c) {
      case 't':
        out->m_body = true;
        return literal("true");
      case 'f':
        out->m_body = false;
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number(out);
    }
  }

  bool literal(const char* word) {
    const size_t n = std::strlen(word);
    // The comparison is cut at the end of the text, so a shortened word simply differs. Letters
    // after a matching word are left for the caller, which finds no comma or bracket there and
    // fails.
    if (m_text.compare(m_pos, n, word) != 0) return fail("unknown word");
    m_pos += n;
    return true;
  }

  std::string_view scan(bool (*accepts)(char)) {
    const size_t start = m_pos;
    while (m_pos < m_text.size() && accepts(m_text[m_pos])) ++m_pos;
    return m_text.substr(start, m_pos - start);
  }

  // The digits as a whole, or false; `finite` refuses what overflows.
  static bool toNumber(std::string_view digits, double* out, bool finite) {
    // strtod needs a terminating NUL, which a view does not promise, hence the copy. An empty run
    // would count as fully read, so callers make sure that there is at least one character.
    const std::string text(digits);
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && (!finite || std::isfinite(*out));
  }

  bool number(Value* out) {
    const std::string_view digits = scan(isNumberChar);
    if (digits.empty() || digits == "-") return fail("value expected");
    double number = 0;
    if (!toNumber(digits, &number, false)) return fail("malformed number");
    out->m_body = number;
    return true;
  }

  // Exporters write bare values such as 4.1.20 where a number could start.
  bool lenientNumber(Value* out) {
    const size_t start = m_pos;
    double number = 0;
    // For 4.1.20 the scan takes all six characters but strtod stops after 4.1, so the position is
    // put back and the whole is read again as a word. 1e999 overflows and likewise becomes text.
    if (toNumber(scan(isNumberChar), &number, true)) {
      out->m_body = number;
      return true;
    }
    m_pos = start;
    return bareWord(out);
  }

  bool bareWord(Value* out) {
    const std::string_view word = scan(isWordChar);
    if (word.empty()) return fail("value expected");
    if (word == "true" || word == "false")
      out->m_body = word == "true";
    else if (word != "null")
      out->m_body.emplace<std::string>(word);
    return true;
  }

  bool hex4(unsigned* out) {
    // Checked once up front, so the loop can read four characters without testing for the end.
    if (m_pos + 4 > m_text.size()) return fail("bad \\u escape");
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

  // A \u escape (the "\u" read): a surrogate pair makes one character; a
  // half of a pair alone becomes U+FFFD, and an escape after it that does not
  // complete it is read on its own.
  bool unicodeEscape(std::string* out) {
    unsigned cp = 0;
    if (!hex4(&cp)) return false;
    if (cp >= 0xD800 && cp < 0xDC00 && m_text.compare(m_pos, 2, "\\u") == 0) {
      const size_t next = m_pos;
      m_pos += 2;
      unsigned low = 0;
      if (!hex4(&low)) return false;
      if (low >= 0xDC00 && low < 0xE000) {
        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        appendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
        return true;
      }
      m_pos = next;
      cp = 0xFFFD;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    appendUtf8(out, cp);
    return true;
  }

  // Appends to `out`, which callers pass in empty. Bytes other than escapes are copied as they
  // stand.
  bool string(std::string* out) {
    ++m_pos;  // the opening quote
    while (m_pos < m_text.size()) {
      const char c = m_text[m_pos++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20 && !m_lenient) return fail("control character in a text");
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      // A backslash as the very last character ends up in the unterminated case below.
      if (m_pos >= m_text.size()) break;
      const char e = m_text[m_pos++];
      switch (e) {
        case '"': case '\\': case '/': out->push_back(e); break;
        case 'b': out->push_back('\b'); break;
        case 'f': out->push_back('\f'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'u':
          if (!unicodeEscape(out)) return false;
          break;
        default:
          return fail("bad escape");
      }
    }
    return fail("unterminated text");
  }

  bool memberName(std::string* out) {
    if (at('"')) return string(out);
    if (m_lenient) {
      const std::string_view word = scan(isWordChar);
      if (!word.empty()) {
        out->assign(word);
        return true;
      }
    }
    return fail("member name expected");
  }

  bool array(Value* out, int depth) {
    // This reference points into `out`, which stays in place until the call returns, so it
    // survives the recursion below.
    std::vector<Value>& items = out->m_body.emplace<std::vector<Value>>();
    ++m_pos;
    skipSpace();
    if (at(']')) {
      ++m_pos;
      return true;
    }
    // Marks where this array's items begin on the shared stack. Nested arrays remove their own
    // before returning, so at the closing bracket everything from here up belongs to this one. In
    // [1,[2,3]] the inner array starts at 1, takes 2 and 3, and leaves only the 1 beneath it.
    const size_t first = m_items.size();
    for (;;) {
      skipSpace();
      Value item;
      if (!value(&item, depth + 1)) return false;
      m_items.push_back(std::move(item));
      skipSpace();
      if (m_pos >= m_text.size()) return fail("unterminated array");
      const char c = m_text[m_pos++];
      if (c == ']' || (c == ',' && closesAfterComma(']'))) {
        takeFrom(&m_items, first, &items);
        return true;
      }
      if (c != ',') return fail("',' or ']' expected");
    }
  }

  // Items and members gather on the parser's stacks, so that each array or
  // object gets one allocation of its final size.
  // A container that owns the whole stack, and fills most of it, takes it as
  // it is, with no second copy (the top-level array of a large file); one
  // that would keep room grown for what was nested in it takes a copy.
  template <class T>
  static void takeFrom(std::vector<T>* stack, size_t first, std::vector<T>* out) {
    // Spare room may be at most half the size: 100 entries in a capacity of 150 are swapped over,
    // in a capacity of 160 they are moved into a new allocation.
    if (first == 0 && stack->capacity() - stack->size() <= stack->size() / 2) {
      out->swap(*stack);
      stack->clear();
      return;
    }
    // Entries below `first` belong to containers still open and must stay.
    out->assign(std::make_move_iterator(stack->begin() + long(first)), std::make_move_iterator(stack->end()));
    stack->erase(stack->begin() + long(first), stack->end());
  }

  bool object(Value* out, int depth) {
    Value::Object& body = out->m_body.emplace<Value::Object>();
    ++m_pos;
    skipSpace();
    if (at('}')) {
      ++m_pos;
      return true;
    }
    const size_t first = m_members.size();
    for (;;) {
      skipSpace();
      Member member;
      if (!memberName(&member.name)) return false;
      skipSpace();
      if (!at(':')) return fail("':' expected");
      ++m_pos;
      skipSpace();
      if (!value(&member.value, depth + 1)) return false;
      m_members.push_back(std::move(member));
      skipSpace();
      if (m_pos >= m_text.size()) return fail("unterminated object");
      const char c = m_text[m_pos++];
      if (c == '}' || (c == ',' && closesAfterComma('}'))) {
        takeFrom(&m_members, first, &body.members);
        // Must follow takeFrom, since the index refers to places in the final member list. Places,
        // unlike pointers, also stay right when the object is moved into its parent.
        return finishObject(&body);
      }
      if (c != ',') return fail("',' or '}' expected");
    }
  }

  // One member for each name: a repeated name keeps its first place and its
  // last value. Large objects keep their index by name.
  static bool finishObject(Value::Object* out) {
    const std::vector<Member>& members = out->members;
    if (members.size() <= kLinearMembers) {
      // At most 28 name comparisons for eight members, with no allocation unless a repeat turns
      // up.
      for (size_t i = 1; i < members.size(); ++i)
        for (size_t j = 0; j < i; ++j)
          if (members[j].name == members[i].name) {
            indexByName(out);
            mergeRepeats(out);
            // Merging shifts the members, so the old places no longer hold; small objects go back
            // to having no index.
            out->byName.clear();
            return true;
          }
      return true;
    }
    if (indexByName(out)) {
      mergeRepeats(out);
      // Rebuilt for the same reason; this time no name can repeat.
      indexByName(out);
    }
    return true;
  }

  // Orders the member places by name (the first place first among equal
  // names); true when a name repeats.
  static bool indexByName(Value::Object* out) {
    const std::vector<Member>& members = out->members;
    std::vector<uint32_t>& index = out->byName;
    index.resize(members.size());
    // 32 bits are enough, because kMaxValues limits the members of a document to about two
    // million.
    for (size_t i = 0; i < index.size(); ++i) index[i] = uint32_t(i);
    // The sort has to be stable: mergeRepeats takes the first entry of a run as the earliest
    // member and the last entry as the latest.
    std::stable_sort(index.begin(), index.end(),
                     [&](uint32_t a, uint32_t b) { return members[a].name < members[b].name; });
    for (size_t i = 1; i < index.size(); ++i)
      if (members[index[i - 1]].name == members[index[i]].name) return true;
    return false;
  }

  // With the index in place: each run of one name leaves its first member,
  // holding the last one's value.
  static void mergeRepeats(Value::Object* out) {
    // For a:1, b:2, a:3 the index is 0, 2, 1. The run of a covers places 0 and 2, so place 0
    // receives 3 and place 2 is dropped, leaving a:3, b:2. The index is stale afterwards, and the
    // caller clears or rebuilds it.
    std::vector<Member>& members = out->members;
    const std::vector<uint32_t>& index = out->byName;
    std::vector<bool> dropped(members.size(), false);
    for (size_t i = 0; i < index.size();) {
      size_t j = i + 1;
      while (j < index.size() && members[index[j]].name == members[index[i]].name) ++j;
      if (j - i > 1) {
        members[index[i]].value = std::move(members[index[j - 1]].value);
        for (size_t k = i + 1; k < j; ++k) dropped[index[k]] = true;
      }
      i = j;
    }
    size_t kept = 0;
    for (size_t i = 0; i < members.size(); ++i)
      if (!dropped[i]) {
        // The test avoids moving a member onto itself while nothing has been dropped yet.
        if (kept != i) members[kept] = std::move(members[i]);
        ++kept;
      }
    members.erase(members.begin() + long(kept), members.end());
  }

  // A view only, so the text must outlive the parser; the tree holds its own copies of names and
  // strings.
  std::string_view m_text;
  const bool m_lenient;
  size_t m_pos = 0;
  std::string m_error;
  size_t m_errorPos = 0;
  size_t m_values = 0;
  // Shared by all open arrays, innermost on top; `m_members` does the same for objects. A failed
  // parse leaves entries behind, which go away with the parser.
  std::vector<Value> m_items;
  std::vector<Member> m_members;
};

bool parse(std::string_view text, Value* out, std::string* error, Syntax syntax) {
  if (text.size() > kMaxDocumentBytes) {
    if (error) *error = "larger than " + std::to_string(kMaxDocumentBytes) + " bytes";
    return false;
  }
  Parser parser(text, syntax);
  // Built apart from `out`, so a failure partway leaves the caller's value as it was.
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
