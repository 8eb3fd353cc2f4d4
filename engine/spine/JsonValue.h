#pragma once
// A small JSON document model for the skeleton reader: strict JSON plus the
// lenient spellings skeleton exporters write (unquoted names and bare string
// values), with bounded depth so that a hostile file cannot exhaust the stack.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {
namespace spine {

class JsonValue {
 public:
  enum class Type { Null, Boolean, Number, String, Array, Object };

  // Parses text; on failure returns null and sets *error to what is wrong and where.
  static std::unique_ptr<JsonValue> parse(std::string_view text, std::string* error);

  Type type() const { return m_type; }
  bool isNull() const { return m_type == Type::Null; }
  bool isNumber() const { return m_type == Type::Number; }
  bool isString() const { return m_type == Type::String; }
  bool isArray() const { return m_type == Type::Array; }
  bool isObject() const { return m_type == Type::Object; }
  bool isBoolean() const { return m_type == Type::Boolean; }

  double asNumber(double fallback = 0) const { return m_type == Type::Number ? m_number : fallback; }
  bool asBoolean(bool fallback = false) const { return m_type == Type::Boolean ? m_boolean : fallback; }
  const std::string& asString() const { return m_string; }

  // Array items, or the values of an object's members in file order.
  const std::vector<JsonValue>& items() const { return m_items; }
  size_t size() const { return m_items.size(); }
  const JsonValue& operator[](size_t i) const { return m_items[i]; }
  // Member names of an object, parallel to items().
  const std::string& nameAt(size_t i) const { return m_names[i]; }

  // The member of an object, or null when absent or this is no object.
  const JsonValue* get(std::string_view name) const;
  double number(std::string_view name, double fallback) const;
  // Text members only; anything else gives the fallback.
  std::string string(std::string_view name, const std::string& fallback = std::string()) const;
  bool boolean(std::string_view name, bool fallback) const;
  bool has(std::string_view name) const { return get(name) != nullptr; }

 private:
  friend class JsonParser;
  Type m_type = Type::Null;
  bool m_boolean = false;
  double m_number = 0;
  std::string m_string;
  std::vector<JsonValue> m_items;
  std::vector<std::string> m_names;
};

}  // namespace spine
}  // namespace engine
