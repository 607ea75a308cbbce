#include <gtest/gtest.h>

#include <sstream>

#include <limits>

#include "app/HeadlessRun.h"
#include "app/SdkBoot.h"
#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/PreferenceStore.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

using brio::app::ParseArguments;
using brio::app::RunOptions;
using brio::testing::Has;
using brio::testing::QuietRun;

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


TEST(HeadlessRunArguments, WholeFiniteRangeCheckedValuesInEitherForm) {
  RunOptions o;
  EXPECT_FALSE(ParseArguments({"--frames=10", "--seed", "18446744073709551615", "--step=0.5", "--data=d",
                               "--log-level=none", "--liveops=http://127.0.0.1:8080"},
                              o));
  EXPECT_EQ(*o.frames, 10);
  EXPECT_EQ(o.seed, std::numeric_limits<std::uint64_t>::max());
  EXPECT_DOUBLE_EQ(o.step, 0.5);
  EXPECT_EQ(o.dataFolder, "d");
  EXPECT_TRUE(o.logNone);
  EXPECT_EQ(*o.liveops, "http://127.0.0.1:8080");

  RunOptions s;
  EXPECT_FALSE(ParseArguments({"--seconds", "2.5", "--step", "0.25"}, s));
  EXPECT_DOUBLE_EQ(*s.seconds, 2.5);

  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--seconds", "nan"}, {"--seconds", "inf"}, {"--seconds", "1e300"}, {"--seconds", "-1"},
           {"--step", "1e-300", "--seconds", "1"},  // more frames than a run may have
           {"--frames", "nan"}, {"--frames", "inf"}, {"--frames", "1e300"}, {"--frames", "2.5"}, {"--frames", "-1"},
           {"--frames", "0x10"}, {"--frames", "99999999999999999999"},
           {"--seed", "-1"}, {"--seed", "nan"}, {"--seed", "1e300"}, {"--seed", "18446744073709551616"},
           {"--step", "inf"}, {"--step", "nan"}, {"--step", "-0.1"},
           {"--frames", "1", "--seconds", "1"}, {"--data="}, {"stray"}}) {
    RunOptions r;
    EXPECT_TRUE(ParseArguments(bad, r)) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
  }
}

TEST(HeadlessRunArguments, LiveOpsHostIsCheckedOnWhatTheUrlParserFinds) {
  for (const char* good : {"https://liveops.example.com", "https://liveops.example.com:8443/base/",
                           "http://127.0.0.1:8080", "http://localhost", "http://[::1]:9000/"})
    EXPECT_FALSE(brio::app::CheckLiveOpsHost(good)) << good;
  for (const char* bad : {"http://localhost:80@host", "http://localhost@evil.example", "http://localhost.evil.example",
                          "http://127.0.0.1.evil.example/", "http://example.com", "https://user:secret@example.com",
                          "https://", "localhost:8080", "ftp://localhost", "https://example.com/?q=1", ""})
    EXPECT_TRUE(brio::app::CheckLiveOpsHost(bad)) << bad;
}

struct MainResult {
  int code;
  std::string out, err;
};

MainResult RunMain(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = brio::app::Main(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(HeadlessRunMain, UsageErrorsGoToStderrWithExitTwoAndHelpAndVersionToStdout) {
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--seconds", "nan"}, {"--step", "1e-300", "--seconds", "1"}, {"--frames", "2.5"}, {"--seed", "-1"},
           {"--step", "inf"}, {"--liveops", "http://localhost:80@host"}, {"--what"}}) {
    const MainResult r = RunMain(bad);
    EXPECT_EQ(r.code, 2) << bad[0];
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_TRUE(Has(r.err, "brio: ")) << r.err;
    EXPECT_TRUE(Has(r.err, bad[0])) << r.err;
  }
  const MainResult help = RunMain({"--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* option : {"--frames", "--seconds", "--step", "--data", "--seed", "--liveops", "--version"})
    EXPECT_TRUE(Has(help.out, option)) << option << "\n" << help.out;
  const MainResult version = RunMain({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(Has(version.out, "brio ")) << version.out;
  EXPECT_TRUE(version.err.empty());
}

TEST(HeadlessRunMain, AFolderThatCannotBeMadeIsAFailureOnStderr) {
  const MainResult r = RunMain({"--data", "/proc/brio-no-such-folder", "--frames", "1", "--log-level", "none"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(Has(r.err, "cannot create the data folder")) << r.err;
  EXPECT_FALSE(Has(r.out, "cannot create")) << r.out;
}

TEST(HeadlessRun, TheRunCountStopsAtItsLargestValue) {
  brio::testing::TempDir dir;
  {
    engine::PreferenceStore prefs(dir.Path() / "persistent");
    prefs.SetInt("RunCount", std::numeric_limits<std::int32_t>::max());
    ASSERT_TRUE(prefs.Save());
  }
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(QuietRun(dir, 5), out), 0);
  EXPECT_TRUE(Has(out.str(), "run number 2147483647 ")) << out.str();
  EXPECT_EQ(engine::PreferenceStore(dir.Path() / "persistent").GetInt("RunCount"), 2147483647);
}

TEST(HeadlessRun, AnOfflineStartLogsAnOrdinaryLineAndTheSummaryTellsTheSdksState) {
  brio::testing::TempDir dir;
  std::ostringstream started, early;
  EXPECT_EQ(brio::app::Run(QuietRun(dir, 120), started), 0);
  EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Log, "No live-ops host is set"));
  EXPECT_FALSE(engine::Console::ContainsSubstring(engine::LogType::Warning, "live-ops host")) << started.str();
  EXPECT_TRUE(Has(started.str(), "\nsdk: started\n")) << started.str();

  // A live-ops server that cannot answer within no frame at all: the start is still on.
  RunOptions o = QuietRun(dir, 0);
  o.liveops = "http://127.0.0.1:9";
  EXPECT_EQ(brio::app::Run(o, early), 0);
  EXPECT_TRUE(Has(early.str(), "\nsdk: still starting at the end of the run")) << early.str();
}

TEST(HeadlessRun, StartsBehindTheSplashAndASecondRunContinuesInTheLevelTravelledTo) {
  brio::testing::TempDir dir;
  RunOptions o = QuietRun(dir, 400);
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

// The goods demo: the player walks its stack from the shelf to the counter
// and back, the second time under the stack booster.
TEST(HeadlessRun, TheCarrierMovesGoodsFromTheShelfToTheCounterAndTheBoosterDoublesItsLoad) {
  brio::testing::TempDir dir;
  const RunOptions o = QuietRun(dir, 600);
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  const std::string a = out.str();
  for (const char* line :
       {"stacking: before the prewarm: BunShelf 3/12, Counter 0/10", "stacking: before the walk: BunShelf ",
        "player holds 3 Bun (capacity 3, booster off)", "the tower vanishes in the hide area",
        "stack booster started for 3 s: capacity 6", "player holds 6 Bun (capacity 6, booster on)",
        "stack booster over: capacity 3", "stacking: after the walk: BunShelf ", "Counter 9/10",
        "piles: BunShelf ", "/12, Counter 9/10",  // what the prewarm left on the shelf depends on the random draws
        "goods: the player walked shelf, counter, shelf, counter, took 9 Bun from the shelf, left 9 on the counter, "
        "held at most 6 (capacity 3, 6 under the booster), holds 0",
        "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_LT(a.find("before the prewarm"), a.find("before the walk"));
  EXPECT_LT(a.find("booster on"), a.find("after the walk"));
  // One player: its stack's walk sets off the zones on the way.
  EXPECT_LT(a.find("walking to the counter past"), a.find("trigger Door: Enter (Player)"));
  EXPECT_LT(a.find("trigger Door: Enter (Player)"), a.find("stacking: at the counter's take area"));
}

}  // namespace
