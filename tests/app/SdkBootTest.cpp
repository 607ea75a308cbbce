/*
 * Checks that readable balancing JSON comes out compact with its keys in their given order, and
 * that refused input yields only a note.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/SdkBoot.h"

namespace {

std::string Nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

TEST(SdkBootBalancing, PrintsCompactJsonOrANoteThatNeverQuotesTheValue) {
  EXPECT_EQ(brio::app::BalancingLine(R"({ "Floats": {"b": 1.5, "a": 2} })"), R"({"Floats":{"b":1.5,"a":2}})");
  EXPECT_EQ(brio::app::BalancingLine(Nested(64)), Nested(64));
  // The outer array puts Nested(64) at 65 levels, one deeper than the input accepted above.
  for (const std::string& bad : {std::string(R"({"s3cr3t")"), std::string(), "[\"s3cr3t\"," + Nested(64) + "]",
                                 "[\"s3cr3t\"," + Nested(100000) + "]"}) {
    const std::string line = brio::app::BalancingLine(bad);
    EXPECT_EQ(line.rfind("(not readable: ", 0), 0u) << line;
    EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
  }
}

}  // namespace
