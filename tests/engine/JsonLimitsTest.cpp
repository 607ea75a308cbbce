/*
 * Checks the bounded JSON reader against nlohmann's own parser, then feeds it input past its
 * depth, size and value limits. A result converts to true on success and otherwise carries an
 * error text that gives a limit or a byte position. The depth counter is also tried on a value
 * nested far deeper than the reader's default allows.
 */
#include "engine/JsonLimits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Nested(3) gives "[[[]]]", which is three levels deep.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonLimitsTest, ReadsWhatTheLibraryReadsKeepingMemberOrder) {
  const std::string text = R"({"z":1,"a":[true,null,2.5,"s",{"k":-3}],"m":{}})";
  const auto r = engine::ReadJson<ordered_json>(text);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r->dump(), ordered_json::parse(text).dump());
  // A sorted object would start with "a", so "z" shows that the input order survived.
  EXPECT_EQ(r->begin().key(), "z");
  const auto plain = engine::ReadJson<json>(text);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, json::parse(text));
}

TEST(JsonLimitsTest, DuplicateKeysKeepTheLastValueWithOrWithoutTheIndex) {
  for (int members : {3, 40}) {
    std::string text = "{";
    for (int i = 0; i < members; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // The repeated k1 replaces a value instead of adding a member, so the size stays at 3 or 40.
    text += "\"k1\":\"again\"}";
    const auto r = engine::ReadJson<ordered_json>(text);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r->size(), static_cast<std::size_t>(members));
    EXPECT_EQ((*r)["k1"], "again");
    EXPECT_EQ(std::next(r->begin())->get<std::string>(), "again");  // keeps its first place
  }
}

TEST(JsonLimitsTest, RefusesInputPastItsLimitsWithoutQuotingIt) {
  struct Case {
    std::string text;
    engine::JsonLimits limits;
    std::string error;
  };
  // In the value limit case the array counts too: one array and three numbers make 4 values, over
  // the limit of 3. In the "secret" case byte 14 is the closing brace, met where the last letter
  // of "true" should be.
  const Case cases[] = {
      {Nested(64), {}, ""},
      {Nested(65), {}, "JSON nested deeper than 64 levels"},
      {Nested(200000), {}, "JSON nested deeper than 64 levels"},
      {R"({"a":{"b":[1]}})", {.maxDepth = 2}, "JSON nested deeper than 2 levels"},
      {"[1,2,3]", {.maxBytes = 6}, "JSON input is larger than 6 bytes"},
      {"[1,2,3]", {.maxValues = 3}, "JSON has more than 3 values"},
      {R"({"secret":tru})", {}, "JSON syntax error at byte 14"},
      {"[1] [2]", {}, "JSON syntax error at byte 5"},
      {"", {}, "JSON syntax error at byte 1"},
  };
  for (const auto& c : cases) {
    const auto r = engine::ReadJson<ordered_json>(c.text, c.limits);
    // The text is cut to 40 characters because the deepest case is 400000 characters long.
    EXPECT_EQ(r.error, c.error) << c.text.substr(0, 40);
    EXPECT_EQ(static_cast<bool>(r), c.error.empty());
  }
}

TEST(JsonLimitsTest, DepthIsMeasuredWithoutRecursion) {
  EXPECT_EQ(engine::JsonDepth(json(3)), 0);
  // Empty containers count as levels: the object, its array and the empty array inside make 3.
  EXPECT_EQ(engine::JsonDepth(json::parse(R"({"a":[[]],"b":{}})")), 3);
  // Built by hand, past what any reader accepts.
  ordered_json deep = ordered_json::array();
  // One empty array wrapped 10000 times gives the 10001 levels expected below.
  for (int i = 0; i < 10000; ++i) deep = ordered_json::array({std::move(deep)});
  EXPECT_EQ(engine::JsonDepth(deep), 10001);
}

}  // namespace
