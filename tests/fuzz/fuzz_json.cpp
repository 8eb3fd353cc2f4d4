// The engine's JSON reader on any bytes, in both syntaxes: no fault, and
// whatever it accepts holds one member for each name, each found by name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/io/Json.h"

namespace {

void check(const engine::json::Value& v) {
  for (const engine::json::Value& item : v.items()) check(item);
  for (const engine::json::Member& m : v.members()) {
    if (v.find(m.name) != &m.value) std::abort();
    check(m.value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  for (engine::json::Syntax syntax : {engine::json::Syntax::Strict, engine::json::Syntax::Lenient}) {
    engine::json::Value value;
    std::string error;
    if (engine::json::parse(input, &value, &error, syntax))
      check(value);
    else if (error.empty())
      std::abort();
  }
  return 0;
}
