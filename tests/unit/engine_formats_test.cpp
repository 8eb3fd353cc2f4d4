// The engine's data readers that take outside text: the JSON reader of
// sprite sheets and layouts, and Base64.
#include <gtest/gtest.h>

#include <string>

#include "engine/io/Crypto.h"
#include "engine/io/Json.h"

using engine::json::Value;

namespace {

TEST(JsonTest, ReadsDocuments) {
  Value v;
  std::string error;
  ASSERT_TRUE(engine::json::parse(
      R"( {"a": [1, -2.5e1, true, null, "x\"\u00e9\ud83d\ude00"], "b": {"c": {}}, "a2": []} )", &v, &error))
      << error;
  ASSERT_EQ(v["a"].items().size(), 5u);
  EXPECT_EQ(v["a"].items()[1].number(), -25);
  EXPECT_TRUE(v["a"].items()[2].boolean());
  EXPECT_TRUE(v["a"].items()[3].isNull());
  EXPECT_EQ(v["a"].items()[4].string(), "x\"\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_TRUE(v["b"]["c"].isObject());
  EXPECT_TRUE(v["missing"]["deeper"].isNull()) << "lookups through missing members give null";
  EXPECT_EQ(v["a"].string(), "") << "a value of another type gives the fallback";
}

TEST(JsonTest, RefusesBrokenAndHostileText) {
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "value expected"},
      {"{\"a\": 1,}", "member name expected"},
      {"[1 2]", "',' or ']' expected"},
      {"{\"a\" 1}", "':' expected"},
      {"\"open", "unterminated text"},
      {"\"tab\there\"", "control character"},
      {"[1]\n[2]", "line 2: text after the value"},
      {"nul", "unknown word"},
      {"-", "value expected"},
      {"1.2.3", "malformed number"},
      {"\"\\q\"", "bad escape"},
      {"\"\\u12zz\"", "bad \\u escape"},
      {std::string(200, '['), "nested too deeply"},
      {std::string(engine::json::kMaxDocumentBytes + 1, ' '), "larger than"},
  };
  for (const auto& c : cases) {
    Value v;
    std::string error;
    EXPECT_FALSE(engine::json::parse(c.text, &v, &error)) << c.text.substr(0, 40);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text.substr(0, 40) << " gave: " << error;
  }
}

TEST(Base64Test, DecodesStrictlyAndRoundTrips) {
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
    if (c.ok) {
      EXPECT_EQ(out, c.bytes) << c.text;
    }
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  std::string back;
  ASSERT_TRUE(engine::crypto::base64Decode(engine::crypto::base64Encode(all), &back));
  EXPECT_EQ(back, all);
}

}  // namespace
