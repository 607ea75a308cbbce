#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

using brio::testing::Has;

struct Reading {
  double gameSeconds = 0;
  long liveObjects = 0;
  long cafeServed = 0;
};

// The number after `key` in `line` (-1 when the key is missing).
double After(const std::string& line, const std::string& key) {
  const auto at = line.find(key);
  return at == std::string::npos ? -1 : std::strtod(line.c_str() + at + key.size(), nullptr);
}

// The "stats:" lines of a run, in order.
std::vector<Reading> Readings(const std::string& text) {
  std::vector<Reading> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("stats: ", 0) != 0) continue;
    out.push_back({After(line, "game time "), static_cast<long>(After(line, "live objects ")),
                   static_cast<long>(After(line, "cafe customers served "))});
  }
  return out;
}

TEST(LongRun, StatsLineShowsTheCountersAndTheMostNumerousNames) {
  brio::app::RunStats stats{12.5, 750, 1042, 18.31, "cafe customers served 7"};
  EXPECT_EQ(brio::app::StatsLine(stats, {{"DriveCoin", 198}, {"Gem", 40}}),
            "stats: game time 12.5 s, frame 750, live objects 1042, resident 18.3 MiB, cafe customers served 7; most: "
            "DriveCoin 198 Gem 40\n");
  stats.counters.clear();
  EXPECT_EQ(brio::app::StatsLine(stats, {}), "stats: game time 12.5 s, frame 750, live objects 1042, resident 18.3 MiB\n");
}

TEST(LongRun, StatsEveryTakesAPositiveNumberOfSeconds) {
  brio::app::RunOptions o;
  EXPECT_FALSE(brio::app::ParseArguments({"--stats-every", "600"}, o));
  ASSERT_TRUE(o.statsEvery);
  EXPECT_DOUBLE_EQ(*o.statsEvery, 600.0);
  for (const char* bad : {"0", "-5", "nan", "x", ""}) {
    brio::app::RunOptions r;
    EXPECT_TRUE(brio::app::ParseArguments({"--stats-every", bad}, r)) << bad;
  }
}

// Forty minutes of game time at a coarse step: what the venues make is used up or
// stays within its piles and pools, so the live objects level off; the player
// keeps on its rounds, waking the cafe's cashier, collecting the till and
// sending the cleaner, so the cafe keeps serving in the second half.
TEST(LongRun, ALongRunKeepsTheObjectsLevelAndTheCafeServing) {
  brio::testing::TempDir dir;
  auto o = brio::testing::QuietRun(dir, 0);
  o.frames.reset();
  o.seconds = 2400;
  o.step = 0.25;
  o.statsEvery = 600;
  std::ostringstream out;
  ASSERT_EQ(brio::app::Run(o, out), 0);
  const std::string text = out.str();
  const auto r = Readings(text);
  ASSERT_EQ(r.size(), 4u) << text;
  EXPECT_NEAR(r[0].gameSeconds, 600, 1);
  // Past the first ten minutes the venues run at their steady load: the count
  // moves with the customers and items on the way, not with time.
  constexpr long kMargin = 60;
  for (std::size_t i = 2; i < r.size(); ++i) EXPECT_LE(r[i].liveObjects, r[1].liveObjects + kMargin) << text;
  EXPECT_LT(r.back().liveObjects, 2000) << text;
  EXPECT_GT(r[3].cafeServed, r[1].cafeServed + 100) << text;  // the second half alone
  for (const char* line : {"player: keeps on its rounds", "; then ", " rounds of the cafe's wake area",
                           "cafe: the player starts the cleaner booster", "live objects: ", "errors: 0"})
    EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
}

}  // namespace
