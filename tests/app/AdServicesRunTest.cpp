#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"

namespace {

using brio::testing::Has;

// The ad services without an ad provider: the countdown starts with the run,
// comes due after the first wait (the declared 240 s without the shipped
// experiment data) and is refused while no interstitial can play; the banner is
// loaded once the SDK has started and shown after its first delay, and a later
// run on the same data waits the later delay. The provider's SDK calls are
// counted in the summary.
TEST(HeadlessRunAdServices, TheCountdownComesDueAndIsRefusedWithoutAnAdAndTheBannerFollowsItsDelays) {
  brio::testing::TempDir dir;
  auto o = brio::testing::QuietRun(dir, 1000);
  o.step = 0.25;  // 250 s
  std::ostringstream first, second;
  ASSERT_EQ(brio::app::Run(o, first), 0);
  o.frames = 40;
  ASSERT_EQ(brio::app::Run(o, second), 0);

  const std::string a = first.str(), b = second.str();
  for (const char* line :
       {"ads: interstitial countdown started at 240.00 s", "ads: banner loaded under \"default\"",
        "ads: banner shown after 10.00 s (delay 10 s)", "ads: rewarded video offered under \"DemoReward\"",
        "ads: interstitial due (countdown ", "SDK started: yes, interstitial available: no",
        "ads: interstitial request refused: no interstitial available", " (due), shown 0, closed 0, refused 1",
        "ads: rewarded offers 1, requests 0, callbacks 0", "ads: banner shown (timer ",
        "analytics: SDK calls by kind: design ", "rewarded suggested ", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_LT(a.find("countdown started"), a.find("interstitial due"));
  EXPECT_FALSE(Has(a, "interstitial shown under")) << a;
  EXPECT_FALSE(Has(a, "analytics: SDK calls by kind: design 0,")) << a;
  EXPECT_FALSE(Has(a, "rewarded suggested 0\n")) << a;

  EXPECT_TRUE(Has(b, "ads: banner shown after 5.00 s (delay 5 s)")) << b;
}

}  // namespace
