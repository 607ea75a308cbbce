#include <gtest/gtest.h>

#include <sstream>

#include "app/HeadlessRun.h"
#include "engine/Application.h"
#include "tests/support/EngineTest.h"

namespace {

using brio::app::ParseArguments;
using brio::app::RunOptions;

TEST(HeadlessRunArguments, AcceptsOptionsAndRejectsBadOnes) {
  RunOptions o;
  EXPECT_FALSE(ParseArguments(
      {"--frames", "10", "--step", "0.02", "--data", "d", "--log-level", "warning", "--travel", "1"}, o));
  EXPECT_EQ(*o.frames, 10);
  EXPECT_DOUBLE_EQ(o.step, 0.02);
  EXPECT_EQ(o.dataFolder, "d");
  EXPECT_EQ(o.logLevel, engine::LogType::Warning);
  EXPECT_EQ(*o.travel, 1);

  struct Bad {
    std::vector<std::string> args;
  };
  for (const Bad& b : {Bad{{"--frames"}}, Bad{{"--frames", "x"}}, Bad{{"--step", "0"}}, Bad{{"--log-level", "loud"}},
                       Bad{{"--what"}}, Bad{{"--travel"}}, Bad{{"--travel", "1.5"}}, Bad{{"--travel", "1e30"}}}) {
    RunOptions r;
    EXPECT_TRUE(ParseArguments(b.args, r)) << b.args[0];
  }
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(HeadlessRun, StartsBehindTheSplashAndASecondRunContinuesInTheLevelTravelledTo) {
  brio::testing::TempDir dir;
  RunOptions o;
  o.frames = 400;
  o.dataFolder = dir.Path();
  o.readOnlyFolder = dir.Path() / "readonly";
  o.logNone = true;
  o.travel = 1;
  std::ostringstream first, second;
  EXPECT_EQ(brio::app::Run(o, first), 0);
  o.travel.reset();
  o.frames = 200;
  EXPECT_EQ(brio::app::Run(o, second), 0);

  const std::string a = first.str(), b = second.str();
  for (const char* line : {"run number 1", "stored level 0 (Cafe)", "splash shown: \"PLEASE WAIT\"",
                           "scenes loaded: Loader #1", "scenes loaded: Cafe #2", "prewarm begins", "time scale 15",
                           "ready: level 0 (Cafe)", "travel: ChangeLevel(1)", "scenes loaded: Bakery #3",
                           "ready: level 1 (Bakery)", "level: 1 (Bakery), ready: yes", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  // The loader comes before the level, and the splash hides with Ready.
  EXPECT_LT(a.find("Loader #1"), a.find("Cafe #2"));
  EXPECT_LT(a.find("splash hidden"), a.find("travel:"));

  for (const char* line : {"run number 2", "stored level 1 (Bakery)", "scenes loaded: Bakery #3",
                           "ready: level 1 (Bakery)", "errors: 0"})
    EXPECT_TRUE(Has(b, line)) << line << "\n" << b;
  EXPECT_FALSE(Has(b, "Cafe #2")) << b;
}

}  // namespace

namespace {

// The goods demo: the carrier walks its stack from the shelf to the counter
// and back, the second time under the stack booster.
TEST(HeadlessRun, TheCarrierMovesGoodsFromTheShelfToTheCounterAndTheBoosterDoublesItsLoad) {
  brio::testing::TempDir dir;
  RunOptions o;
  o.frames = 600;
  o.dataFolder = dir.Path();
  o.readOnlyFolder = dir.Path() / "readonly";
  o.logNone = true;
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  const std::string a = out.str();
  for (const char* line :
       {"stacking: before the prewarm: BunShelf 3/12, Counter 0/10", "stacking: before the walk: BunShelf ",
        "carrier holds 3 Bun (capacity 3, booster off)", "the tower vanishes in the hide area",
        "stack booster started for 3 s: capacity 6", "carrier holds 6 Bun (capacity 6, booster on)",
        "stack booster over: capacity 3", "stacking: after the walk: BunShelf ", "Counter 9/10", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_LT(a.find("before the prewarm"), a.find("before the walk"));
  EXPECT_LT(a.find("booster on"), a.find("after the walk"));
}

}  // namespace
