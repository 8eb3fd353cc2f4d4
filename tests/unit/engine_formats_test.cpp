// The engine's data readers that take outside text: the JSON reader of
// sprite sheets, layouts and skeletons, and Base64.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/io/Crypto.h"
#include "engine/io/Json.h"

using engine::json::Value;

namespace {

// A compact spelling of a value: members in their order, texts quoted as
// they are, numbers as %g.
std::string spell(const Value& v) {
  // There is no default case; a type outside the six falls through to the "?" at the end, which
  // matches no expected spelling.
  switch (v.type()) {
    case Value::Type::Null: return "null";
    case Value::Type::Boolean: return v.boolean() ? "true" : "false";
    case Value::Type::Number: {
      char digits[32];
      // %g drops trailing zeros and keeps six significant digits, so -0.5e1 is spelled -5 and an
      // overflowed number is spelled inf.
      std::snprintf(digits, sizeof digits, "%g", v.number());
      return digits;
    }
    // The quotes are what tells the text "4.1.20" from a number. Nothing inside is escaped, so a
    // line break in the value shows up as a line break in the spelling.
    case Value::Type::String: return "\"" + v.string() + "\"";
    case Value::Type::Array: {
      std::string out = "[";
      // A length above 1 means an item already follows the opening bracket, so a comma is due. The
      // object case below uses the same test.
      for (const Value& item : v.items()) out += (out.size() > 1 ? "," : "") + spell(item);
      return out + "]";
    }
    case Value::Type::Object: {
      std::string out = "{";
      for (const engine::json::Member& m : v.members())
        out += (out.size() > 1 ? "," : "") + m.name + ":" + spell(m.value);
      return out + "}";
    }
  }
  return "?";
}

TEST(JsonTest, ReadsDocuments) {
  Value v;
  std::string error;
  ASSERT_TRUE(engine::json::parse(
      R"( {"a": [1, -2.5e1, true, null, "x\"\u00e9\ud83d\ude00"], "b": {"c": {}}, "a2": []} )", &v, &error))
      << error;
  // This is an ASSERT because the lines below index the items up to 4, which would run past a
  // shorter array.
  ASSERT_EQ(v["a"].items().size(), 5u);
  EXPECT_EQ(v["a"].items()[1].number(), -25);
  EXPECT_TRUE(v["a"].items()[2].boolean());
  EXPECT_TRUE(v["a"].items()[3].isNull());
  EXPECT_EQ(v["a"].items()[4].string(), "x\"\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_TRUE(v["b"]["c"].isObject());
  EXPECT_TRUE(v["missing"]["deeper"].isNull()) << "lookups through missing members give null";
  EXPECT_EQ(v.find("missing"), nullptr) << "find tells a missing member from a null one";
  EXPECT_EQ(v["a"].string(), "") << "a value of another type gives the fallback";
  // size() counts members for an object and items for an array.
  EXPECT_EQ(v.size(), 3u);
  EXPECT_EQ(v["a"].size(), 5u);
}

// Each syntax's reading of texts, spelled out: members keep the file's order;
// a repeated name keeps its first place and its last value.
TEST(JsonTest, BothSyntaxesReadMembersInFileOrder) {
  using engine::json::Syntax;
  const struct {
    Syntax syntax;
    const char* text;
    // The expected result as spell() writes it. For a name repeated with different types the last
    // value replaces the earlier ones outright: 1, then {"x": 1}, then [2] leaves [2].
    const char* spelled;
  } cases[] = {
      {Syntax::Strict, R"({"z": 1, "a": {"y": [], "b": null}, "m": "t"})", R"({z:1,a:{y:[],b:null},m:"t"})"},
      {Syntax::Strict, R"({"a": 1, "b": 2, "a": 3})", "{a:3,b:2}"},
      {Syntax::Strict, R"({"a": 1, "a": {"x": 1}, "a": [2]})", "{a:[2]}"},
      {Syntax::Strict, R"("\ud800\u0041 \udc00 \ud800")", "\"\xef\xbf\xbd" "A \xef\xbf\xbd \xef\xbf\xbd\""},
      {Syntax::Strict, "[1e999, .5, +1]", "[inf,0.5,1]"},
      {Syntax::Lenient, R"({"z": 1, "a": {"y": [], "b": null}, "m": "t"})", R"({z:1,a:{y:[],b:null},m:"t"})"},
      {Syntax::Lenient, "{ spine: 4.1.20, blend: additive, path: a/b-c_d.png, $x: \xc3\xa9t\xc3\xa9 }",
       R"({spine:"4.1.20",blend:"additive",path:"a/b-c_d.png",$x:"été"})"},
      {Syntax::Lenient, "[true, false, null, trueish, -, 1e999, -0.5e1]",
       R"([true,false,null,"trueish","-","1e999",-5])"},
      {Syntax::Lenient, "// head\n{ a: [1, 2, ], // to the end\n b: {c: 1,}, }", "{a:[1,2],b:{c:1}}"},
      {Syntax::Lenient, "{ \"tab\there\": \"line\nbreak\" }", "{tab\there:\"line\nbreak\"}"},
      {Syntax::Lenient, "{ a: 1, b: 2, a: 3 }", "{a:3,b:2}"},
  };
  for (const auto& c : cases) {
    Value v;
    std::string error;
    // The loop stops at the first text that fails to parse, since there would be no result to
    // spell.
    ASSERT_TRUE(engine::json::parse(c.text, &v, &error, c.syntax)) << c.text << ": " << error;
    EXPECT_EQ(spell(v), c.spelled) << c.text;
  }
}

// Objects past a handful of members are searched through their index by
// name: every member is found, repeats are merged, absent names are not.
TEST(JsonTest, LargeObjectsFindEveryMemberAndMergeRepeats) {
  std::string text = "{";
  // 7919 shares no factor with 500, so i * 7919 % 500 gives the numbers 0 to 499 once each in
  // scrambled order: k0, k419, k338 and so on. File order and name order therefore differ, and a
  // reader that sorted members would be caught.
  for (int i = 0; i < 500; ++i) text += "\"k" + std::to_string(i * 7919 % 500) + "\": " + std::to_string(i) + ", ";
  // k3 is a repeat and takes a new value in its old place, while the empty name is new. That makes
  // 500 + 1 = 501 members.
  text += "\"k3\": \"last\", \"\": 0}";
  Value v;
  std::string error;
  ASSERT_TRUE(engine::json::parse(text, &v, &error)) << error;
  ASSERT_EQ(v.members().size(), 501u);
  for (size_t i = 0; i < v.members().size(); ++i) {
    const engine::json::Member& m = v.members()[i];
    // Addresses are compared, not contents, so find must return this very member and not a copy.
    EXPECT_EQ(v.find(m.name), &m.value) << m.name;
    // The last member, at index 500, is the empty name and does not follow the formula.
    if (i < 500) {
      EXPECT_EQ(m.name, "k" + std::to_string(i * 7919 % 500)) << "the file's order";
    }
  }
  EXPECT_EQ(v["k3"].string(), "last");
  // Most of these names come close to real ones, so a search that matched a prefix or ignored
  // length would be caught.
  for (const char* absent : {"k500", "k", "k00", "z", " "}) EXPECT_EQ(v.find(absent), nullptr) << absent;
}

// An array of n zeros.
std::string zeros(size_t n) {
  // The array counts as a value itself, so this text holds n + 1 values. The limit tests below
  // depend on that.
  std::string text = "[";
  for (size_t i = 0; i < n; ++i) text += i ? ",0" : "0";
  return text + "]";
}

TEST(JsonTest, RefusesBrokenAndHostileText) {
  using engine::json::Syntax;
  const struct {
    Syntax syntax;
    std::string text;
    // Part of the message that must appear, with the line number included where the case is about
    // lines.
    const char* error;
  } cases[] = {
      {Syntax::Strict, "", "value expected"},
      {Syntax::Strict, "{\"a\": 1,}", "member name expected"},
      {Syntax::Strict, "[1 2]", "',' or ']' expected"},
      {Syntax::Strict, "{\"a\" 1}", "':' expected"},
      {Syntax::Strict, "\"open", "unterminated text"},
      {Syntax::Strict, "\"tab\there\"", "control character"},
      {Syntax::Strict, "[1]\n[2]", "line 2: text after the value"},
      {Syntax::Strict, "nul", "unknown word"},
      {Syntax::Strict, "-", "value expected"},
      {Syntax::Strict, "1.2.3", "malformed number"},
      {Syntax::Strict, "\"\\q\"", "bad escape"},
      {Syntax::Strict, "\"\\u12zz\"", "bad \\u escape"},
      {Syntax::Strict, "\"\\u12", "bad \\u escape"},
      {Syntax::Strict, std::string(200, '['), "nested too deeply"},
      {Syntax::Strict, std::string(engine::json::kMaxDocumentBytes + 1, ' '), "larger than"},
      // What only the lenient syntax allows stays refused by the strict one.
      {Syntax::Strict, "{a: 1}", "member name expected"},
      {Syntax::Strict, "[1,]", "value expected"},
      {Syntax::Strict, "{\"v\": 4.1.20}", "malformed number"},
      {Syntax::Strict, "[additive]", "value expected"},
      {Syntax::Strict, "[trueish]", "',' or ']' expected"},
      {Syntax::Strict, "// note\n1", "line 1: value expected"},
      {Syntax::Strict, "\"line\nbreak\"", "control character"},
      {Syntax::Lenient, "{ bones: [ { name: a } ", "line 1: unterminated array"},
      {Syntax::Lenient, "{\n\n a: }", "line 3: value expected"},
      {Syntax::Lenient, "{ a 1 }", "':' expected"},
      {Syntax::Lenient, "{ : 1 }", "member name expected"},
      {Syntax::Lenient, "[1,,]", "value expected"},
      {Syntax::Lenient, "{ a: 1 } x", "text after the value"},
      {Syntax::Lenient, "[+1]", "value expected"},
      {Syntax::Lenient, "\"\\q\"", "bad escape"},
      {Syntax::Lenient, std::string(200, '['), "nested too deeply"},
      {Syntax::Lenient, std::string(engine::json::kMaxDocumentBytes + 1, ' '), "larger than"},
      // Small values under the size bound: the count bound holds memory down.
      {Syntax::Strict, zeros(engine::json::kMaxValues), "more than 2097152 values"},
      {Syntax::Lenient, "{a: " + zeros(engine::json::kMaxValues - 1) + "}", "more than 2097152 values"},
  };
  // Both count cases go one value over the bound: the strict one has an array and kMaxValues
  // items, the lenient one an object, an array and kMaxValues - 1 items.
  for (const auto& c : cases) {
    Value v;
    std::string error;
    // The text is cut to 40 characters for the failure message, because some cases are megabytes
    // long.
    EXPECT_FALSE(engine::json::parse(c.text, &v, &error, c.syntax)) << c.text.substr(0, 40);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text.substr(0, 40) << " gave: " << error;
  }
  // The array and its items make exactly the bound.
  Value full;
  std::string error;
  ASSERT_TRUE(engine::json::parse(zeros(engine::json::kMaxValues - 1), &full, &error)) << error;
  EXPECT_EQ(full.size(), engine::json::kMaxValues - 1);
  // A small array around a large one keeps no room grown for the large one.
  ASSERT_TRUE(engine::json::parse("[0, " + zeros(100000) + "]", &full, &error)) << error;
  EXPECT_EQ(full.items()[1].size(), 100000u);
  // The outer array has two items. The bound of 100 leaves room for ordinary growth but catches a
  // buffer that was sized for the 100000 inner items.
  EXPECT_LT(full.items().capacity(), 100u);
}

TEST(Base64Test, DecodesStrictlyAndRoundTrips) {
  // Four characters carry three bytes, and a shorter last group may omit its padding: "Yg" at the
  // end gives one byte. Padding must be complete or absent, so "Zg=" fails, and a lone "Z" fails
  // because its six bits do not fill a byte. Line breaks are skipped, while text after padding is
  // refused.
  const struct {
    const char* text;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"", true, ""},
      {"Zg==", true, "f"},
      {"Zm8=", true, "fo"},
      {"Zm9v", true, "foo"},
      {"Zm9vYg", true, "foob"},  // padding left out
      {"Zm9v\nYmFy\r\n", true, "foobar"},
      {"Zg=", false, ""},
      {"Z", false, ""},
      {"Zg==Zg==", false, ""},
      {"Zm9v!", false, ""},
      {"Zm9-", false, ""},  // the URL alphabet is another format
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(engine::crypto::base64Decode(c.text, &out), c.ok) << c.text;
    // The output is checked after a success alone; a refused text sets no expectation for it.
    if (c.ok) {
      EXPECT_EQ(out, c.bytes) << c.text;
    }
  }
  std::string all;
  // The 256 byte values include zero and those above 127. As 256 is 85 * 3 + 1, the encoding also
  // ends in a group with a single byte.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  std::string back;
  ASSERT_TRUE(engine::crypto::base64Decode(engine::crypto::base64Encode(all), &back));
  EXPECT_EQ(back, all);
}

}  // namespace
