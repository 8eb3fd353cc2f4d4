#pragma once
// The engine's JSON reader for its data files (sprite sheets, UI layouts,
// skeletons): the whole text into a tree of values, object members in file
// order, with bounds on size and nesting so that a damaged or hostile file
// fails with a message instead of exhausting memory or the stack.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
namespace json {

struct Member;

class Value {
 public:
  enum class Type { Null, Boolean, Number, String, Array, Object };

  Type type() const { return m_type; }
  bool isNull() const { return m_type == Type::Null; }
  bool isNumber() const { return m_type == Type::Number; }
  bool isString() const { return m_type == Type::String; }
  bool isArray() const { return m_type == Type::Array; }
  bool isObject() const { return m_type == Type::Object; }
  bool isBoolean() const { return m_type == Type::Boolean; }

  // Each gives the fallback when the value is of another type.
  double number(double fallback = 0) const { return m_type == Type::Number ? m_number : fallback; }
  bool boolean(bool fallback = false) const { return m_type == Type::Boolean ? m_boolean : fallback; }
  const std::string& string() const;
  std::string stringOr(const std::string& fallback) const { return isString() ? m_string : fallback; }

  // Array items; empty for other types.
  const std::vector<Value>& items() const;
  // Object members in file order, one for each name; empty for other types.
  const std::vector<Member>& members() const;
  // The count of an array's items or an object's members; 0 for other types.
  size_t size() const;
  // The member `name`, or nullptr when there is none or this is no object.
  const Value* find(std::string_view name) const;
  // The member `name`, or a null value.
  const Value& operator[](std::string_view name) const;

 private:
  friend class Parser;
  Type m_type = Type::Null;
  bool m_boolean = false;
  double m_number = 0;
  std::string m_string;
  std::vector<Value> m_items;
  std::vector<Member> m_members;
  // Large objects only: member places ordered by name, searched by halving.
  std::vector<uint32_t> m_byName;
};

struct Member {
  std::string name;
  Value value;
};

// Strict: JSON as written by any JSON writer. Lenient adds the spellings
// skeleton exporters write: unquoted member names, bare words as text values
// (4.1.20, additive), // comments to the end of the line, a comma before the
// closing bracket, and control characters inside quoted text.
enum class Syntax { Strict, Lenient };

constexpr size_t kMaxDocumentBytes = 16u << 20;
constexpr int kMaxDepth = 64;

// False with a message ("line L: ...") for text that is not one value of the
// syntax, is larger than kMaxDocumentBytes or nests deeper than kMaxDepth.
// A name repeated in one object keeps the place of its first member and the
// value of its last.
bool parse(std::string_view text, Value* out, std::string* error, Syntax syntax = Syntax::Strict);

}  // namespace json
}  // namespace engine
