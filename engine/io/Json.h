#pragma once
// A JSON document reader for the engine's data files (sprite sheets, UI
// layouts): the whole text into a tree of values, with bounds on size and
// nesting so that a damaged or hostile file fails with a message instead of
// exhausting memory or the stack.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace json {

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
  // Object members in key order; empty for other types.
  const std::map<std::string, Value>& members() const;
  // The member `key`, or a null value.
  const Value& operator[](const std::string& key) const;

 private:
  friend class Parser;
  Type m_type = Type::Null;
  bool m_boolean = false;
  double m_number = 0;
  std::string m_string;
  std::vector<Value> m_items;
  std::map<std::string, Value> m_members;
};

constexpr size_t kMaxDocumentBytes = 16u << 20;
constexpr int kMaxDepth = 64;

// False with a message ("line L: ...") for text that is not one JSON value,
// is larger than kMaxDocumentBytes or nests deeper than kMaxDepth.
bool parse(const std::string& text, Value* out, std::string* error);

}  // namespace json
}  // namespace engine
