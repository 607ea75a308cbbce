// What the ad reporting and attribution keep reaches the next process: lifetime
// counters, first-time marks, the analytics database, the attribution counts and
// the ad-view accumulators; the onboarding flag is false there.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "engine/Application.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "sdk/ads/EventSafeInvoker.h"
#include "sdk/ads/analytics/AdsAnalytics.h"
#include "sdk/ads/attribution/AttributionEventCounter.h"
#include "sdk/core/facades/AttributionTracking.h"
#include "sdk/core/facades/OnboardingSessionInfo.h"
#include "tests/sdk/ads/analytics/FakeAdLayer.h"
#include "tests/support/EngineTest.h"

extern char** environ;

namespace {

using namespace brio::testing::ads;
using namespace ZephyrGames::ZephyrKit;
using C = AttributionEventCounter;
using Manager = AttributionAdViewEventManager;

constexpr const char* kDirVariable = "BRIO_ADS_REPORTING_FIRST_PROCESS_DIR";

// One run of the application on `dir`: its world, the reporting bound to fake providers.
struct AppRun {
  explicit AppRun(const std::filesystem::path& dir) {
    engine::Application::UseFolders(dir);
    world = std::make_unique<engine::World>();
    RegisterAttributionTypes();
    AnalyticsEventTracker::AddBackend(recorder);
    AttributionConfig config;
    config.InterstitialSettings.SetCadence(3);
    analytics = std::make_shared<AdsAnalytics>(Analytics::Database(), std::make_shared<GameplayClock>());
    AdsAnalytics::AdLayer layer;
    layer.InterstitialAdProvider = interstitial;
    layer.RewardedAdProvider = rewarded;
    analytics->Initialize(layer, std::make_shared<Zephyr::Sdk::Configuration::ConfigHandle<AttributionConfig>>(
                                     std::make_shared<const AttributionConfig>(config)));
    C::Initialize();
  }
  ~AppRun() {
    analytics.reset();
    world.reset();  // the quit saves the store
  }
  void Reward(const std::string& placement) {
    Zephyr::Sdk::Ads::EventSafeInvoker::SafeInvoke<const AdInfoPtr&, const AdRewardPtr&>(rewarded->reward, nullptr,
                                                                                         At(placement), nullptr);
  }
  void ShowInterstitial(const std::string& placement) {
    Zephyr::Sdk::Ads::EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(interstitial->e.shown, nullptr, At(placement));
  }
  void PayInterstitial(double revenue) {
    AdRevenueData paid;
    paid.Revenue = revenue;
    paid.Currency = "USD";
    Zephyr::Sdk::Ads::EventSafeInvoker::SafeInvoke<const AdRevenueData&>(interstitial->e.revenue, nullptr, paid);
    world->Frames(2);
  }

  std::unique_ptr<engine::World> world;
  std::shared_ptr<TrackedRecorder> recorder = std::make_shared<TrackedRecorder>();
  std::shared_ptr<FakeInterstitial> interstitial = std::make_shared<FakeInterstitial>();
  std::shared_ptr<FakeFullScreen> rewarded = std::make_shared<FakeFullScreen>();
  std::shared_ptr<AdsAnalytics> analytics;
};

// The first process: run only by the test below, in a process of its own.
TEST(AdsReportingRestartTest, FirstProcess) {
  const char* dir = std::getenv(kDirVariable);
  if (!dir) GTEST_SKIP() << "started by ASecondProcessGoesOnFromTheFirst";
  AppRun run(dir);
  EXPECT_TRUE(OnboardingSessionInfo::IsOnboardingSession());
  run.Reward("shop");
  run.Reward("shop");
  run.ShowInterstitial("level_end");
  run.PayInterstitial(0.25);
  EXPECT_EQ(C::GetValue(C::RvWatched), 2);
  EXPECT_EQ(engine::Prefs::GetInt(Manager::DisplayKey("interstitial")), 1);
}

TEST(AdsReportingRestartTest, ASecondProcessGoesOnFromTheFirst) {
  brio::testing::TempDir folder;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=AdsReportingRestartTest.FirstProcess";
  std::string dirVar = std::string(kDirVariable) + "=" + folder.Path().string();
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(dirVar.data());
  env.push_back(nullptr);
  std::vector<char*> argv{const_cast<char*>(self.c_str()), filter.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), env.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the first process failed";

  AppRun run(folder.Path());
  EXPECT_FALSE(OnboardingSessionInfo::IsOnboardingSession());
  EXPECT_EQ(run.analytics->RewardedAdsWatched(), 2);
  EXPECT_EQ(run.analytics->InterstitialAdsWatched(), 1);
  EXPECT_EQ(C::GetValue(C::RvWatched), 2);
  EXPECT_EQ(C::GetValue(C::IsWatched), 1);
  EXPECT_FALSE(engine::Prefs::GetString(C::INSTALL_DATE_STORAGE_KEY).empty());

  run.Reward("shop");
  // A new session's first reward on the placement, but not the first ever; the
  // third reward ever is odd, and the rewarded count passes no milestone.
  EXPECT_EQ(run.recorder->Names(),
            (std::vector<std::string>{"rewarded_ad_first_taken_session", "rewarded_ad_taken", "count_rv-is_watched"}));
  EXPECT_EQ(engine::Prefs::GetInt(AdsAnalytics::kLifetimeRewardedWatchedKey), 3);
  run.ShowInterstitial("level_end");
  EXPECT_EQ(engine::Prefs::GetInt(AdsAnalytics::kLifetimeInterstitialWatchedKey), 2);
  EXPECT_EQ(run.recorder->Names().back(), "count_2is_watched");
  for (const auto& e : run.recorder->events) EXPECT_NE(e.name, "interstitial_ad_first_watched_ever");

  // The accumulator goes on from the first process's payment: the third sends.
  AttributionSink::ClearRecorded();
  run.PayInterstitial(0.25);
  EXPECT_TRUE(AttributionSink::Recorded().empty());
  run.PayInterstitial(0.5);
  ASSERT_EQ(AttributionSink::Recorded().size(), 1u);
  EXPECT_EQ(AttributionSink::Recorded()[0].PartnerParameters,
            (AttributionParameters{{"ad_type", "interstitial"}, {"revenue", "1"}, {"currency", "USD"}}));
}

}  // namespace
