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
  EXPECT_FALSE(ParseArguments({"--frames", "10", "--step", "0.02", "--data", "d", "--log-level", "warning"}, o));
  EXPECT_EQ(*o.frames, 10);
  EXPECT_DOUBLE_EQ(o.step, 0.02);
  EXPECT_EQ(o.dataFolder, "d");
  EXPECT_EQ(o.logLevel, engine::LogType::Warning);

  struct Bad {
    std::vector<std::string> args;
  };
  for (const Bad& b : {Bad{{"--frames"}}, Bad{{"--frames", "x"}}, Bad{{"--step", "0"}}, Bad{{"--log-level", "loud"}},
                       Bad{{"--what"}}}) {
    RunOptions r;
    EXPECT_TRUE(ParseArguments(b.args, r)) << b.args[0];
  }
}

TEST(HeadlessRun, ASecondRunContinuesFromTheSavedData) {
  brio::testing::TempDir dir;
  RunOptions o;
  o.frames = 60;
  o.dataFolder = dir.Path();
  o.readOnlyFolder = dir.Path() / "readonly";
  o.logNone = true;
  std::ostringstream first, second;
  EXPECT_EQ(brio::app::Run(o, first), 0);
  EXPECT_EQ(brio::app::Run(o, second), 0);
  EXPECT_NE(first.str().find("run number 1"), std::string::npos) << first.str();
  EXPECT_NE(second.str().find("run number 2"), std::string::npos) << second.str();
  EXPECT_NE(first.str().find("scenes loaded: Level #1"), std::string::npos) << first.str();
}

}  // namespace
