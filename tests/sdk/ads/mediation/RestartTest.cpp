// A process that dies while a full-screen ad is on screen leaves the "app
// killed during ad" record; the next start reports it once.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/Application.h"
#include "engine/PreferenceStore.h"
#include "engine/Prefs.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "sdk/ads/mediation/MediationProviders.h"
#include "tests/sdk/ads/mediation/MediationFixture.h"
#include "tests/support/ChildProcess.h"

namespace {

using namespace brio::testing::mediation;
namespace Kit = ZephyrGames::ZephyrKit;

constexpr const char* kDirVariable = "BRIO_MEDIATION_KILLED_DIR";

// The dying process: run only by the test below, in a process of its own.
TEST(MediationRestartTest, DiesWhileAnInterstitialIsOnScreen) {
  const char* dir = std::getenv(kDirVariable);
  if (dir == nullptr) GTEST_SKIP() << "run by AppKilledDuringAnAdIsReportedOnceAtTheNextStart";
  engine::Application::UseFolders(dir);
  auto world = std::make_unique<engine::World>();
  Zephyr::Sdk::Foundation::ThreadInfo::PinMainThread();
  auto external = std::make_shared<RecordingAnalytics>();
  auto init = std::make_shared<MediationInitializer>(external, nullptr, nullptr);
  auto provider = std::make_shared<MediationInterstitialAdProvider>(
      Zephyr::Sdk::Logging::LoggerFactory::Create("Test.Interstitial"), init,
      std::make_shared<AdAnalytics>(external, Kit::AdType::Interstitial), std::vector<std::shared_ptr<IInterstitialAdMonitor>>{});
  engine::Spawn(provider->InitializeAsync());  // subscribes; the start itself is not needed here
  auto load = provider->LoadAdAsync("is-1");
  for (int i = 0; i < 10 && !load.IsCompleted(); ++i) world->Frame(0.01);
  ASSERT_TRUE(load.Result());
  Sdk::MediationStandIn::ScriptShow(Sdk::AdFormat::Interstitial, "is-1", {Sdk::ShowStep::Display()});
  engine::WallClock::SetUtcNow(1798304709.5);
  provider->ShowAd("is-1", "common");
  world->Frames(200, 0.01);  // the autosave takes the record to disk
  engine::Prefs::Current().WaitForAutosave();
  std::_Exit(0);  // killed: no quit, no save
}

TEST(MediationRestartTest, AppKilledDuringAnAdIsReportedOnceAtTheNextStart) {
  brio::testing::TempDir dir;
  ASSERT_EQ(brio::testing::RunTestInChild("MediationRestartTest.DiesWhileAnInterstitialIsOnScreen",
                                          {std::string(kDirVariable) + "=" + dir.Path().string()}),
            0);
  engine::Application::UseFolders(dir.Path());
  for (int start = 0; start < 2; ++start) {
    auto world = std::make_unique<engine::World>();
    auto external = std::make_shared<RecordingAnalytics>();
    AdAnalytics rewarded(external, Kit::AdType::RewardedVideo);
    AdAnalytics interstitial(external, Kit::AdType::Interstitial);
    auto a = rewarded.Initialize();
    auto b = interstitial.Initialize();
    world->Frames(3, 0.01);
    auto killed = external->Of<Kit::AppKilledDuringAdEvent>();
    if (start == 0) {
      ASSERT_EQ(killed.size(), 1u);
      EXPECT_EQ(killed[0]->AdType, "is");
      EXPECT_EQ(killed[0]->AdUnit, "is-1");
      EXPECT_EQ(killed[0]->AdOpenTimestamp, "2026-12-26T17:05:09.5000000Z");
    } else {
      EXPECT_TRUE(killed.empty());
    }
  }
}

}  // namespace
