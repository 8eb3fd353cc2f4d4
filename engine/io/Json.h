#pragma once
// The engine's JSON reader for its data files (sprite sheets, UI layouts,
// skeletons): the whole text into a tree of values, object members in file
// order, with bounds on size and nesting so that a damaged or hostile file
// fails with a message instead of exhausting memory or the stack.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {
namespace json {

struct Member;

class Value {
 public:
  enum class Type { Null, Boolean, Number, String, Array, Object };

  Type type() const { return static_cast<Type>(m_body.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isNumber() const { return type() == Type::Number; }
  bool isString() const { return type() == Type::String; }
  bool isArray() const { return type() == Type::Array; }
  bool isObject() const { return type() == Type::Object; }
  bool isBoolean() const { return type() == Type::Boolean; }

  // Each gives the fallback when the value is of another type.
  double number(double fallback = 0) const { return isNumber() ? std::get<double>(m_body) : fallback; }
  bool boolean(bool fallback = false) const { return isBoolean() ? std::get<bool>(m_body) : fallback; }
  const std::string& string() const;
  std::string stringOr(const std::string& fallback) const { return isString() ? string() : fallback; }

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
  struct Object {
    std::vector<Member> members;
    // Large objects only: member places ordered by name, searched by halving.
    std::vector<uint32_t> byName;
  };
  // One alternative for each type, in the order of Type: a value holds only
  // what its type needs, so the many numbers of a large file take little room.
  std::variant<std::monostate, bool, double, std::string, std::vector<Value>, Object> m_body;
};

struct Member {
  std::string name;
  Value value;
};

// Strict: JSON as written by any JSON writer. Lenient adds the spellings
// skeleton exporters write: unquoted member names, bare words as text values
// (a version such as 4.1.20, a blend name such as additive), // comments to
// the end of the line, a comma before the closing bracket, and control
// characters inside quoted text.
enum class Syntax { Strict, Lenient };

constexpr size_t kMaxDocumentBytes = 16u << 20;
constexpr int kMaxDepth = 64;
// Values of one document (items, members and everything in them): with the
// size bound alone, 16 MiB of "0," would make 8 M values.
constexpr size_t kMaxValues = size_t{2} << 20;

// False with a message ("line L: ...") for text that is not one value of the
// syntax, is larger than kMaxDocumentBytes, nests deeper than kMaxDepth or
// holds more than kMaxValues values.
// A name repeated in one object keeps the place of its first member and the
// value of its last.
bool parse(std::string_view text, Value* out, std::string* error, Syntax syntax = Syntax::Strict);

}  // namespace json
}  // namespace engine
