// Callbacks from the stand-ins' own threads: nothing changes before the main
// thread has handled them (run under ThreadSanitizer with the "threads" label).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/Completion.h"
#include "engine/PreferenceStore.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "sdk/core/facades/ZephyrKitManifest.h"
#include "platform/prebid/PreBidSdk.h"
#include "sdk/ads/mediation/MediationProviders.h"
#include "sdk/ads/mediation/PreBidAdMonitor.h"
#include "tests/sdk/ads/mediation/MediationFixture.h"

namespace {

using namespace brio::testing::mediation;

class ThreadsTest : public MediationTest {};

TEST_F(ThreadsTest, ACompletionFinishedOnAnotherThreadResumesItsAwaiterOnTheMainThread) {
  engine::Completion<int> done;
  std::thread::id resumedOn;
  int value = 0;
  // The lambda captures nothing: a coroutine reads captures from the lambda object, while
  // parameters live in the coroutine's own frame. The two references point at locals of the test,
  // which outlive the task.
  auto waiter = [](engine::Completion<int> c, std::thread::id& on, int& out) -> engine::Task<> {
    out = co_await c;
    on = std::this_thread::get_id();
  };
  auto task = waiter(done, resumedOn, value);
  // The thread works on a copy of done that shares its state with the copy the waiter awaits. The
  // first result wins: 7 is stored and answered with true, 8 is refused with false, so value ends
  // up as 7.
  std::thread other([done]() mutable {
    EXPECT_TRUE(done.TrySetResult(7));
    EXPECT_FALSE(done.TrySetResult(8));
  });
  // After the join the result is certainly set, so the unfinished task below means that resuming
  // waits for a pump of the main thread, not that the other thread was slow.
  other.join();
  EXPECT_FALSE(task.IsCompleted());  // not inline on the completing thread
  World().Pump();
  World().Pump();
  ASSERT_TRUE(task.IsCompletedSuccessfully());
  EXPECT_EQ(value, 7);
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST_F(ThreadsTest, MediationCallbacksFromTheStandInsThreadChangeNothingBeforeTheMainThreadRuns) {
  engine::Prefs::Current().SetRecordOffMainWrites(true);
  auto external = std::make_shared<RecordingAnalytics>();
  auto service = Service({"is-1"}, {"rv-1"}, {"bn-1"});
  auto init = std::make_shared<MediationInitializer>(external, service, nullptr);
  auto provider = std::make_shared<MediationRewardedAdProvider>(
      Zephyr::Sdk::Logging::LoggerFactory::Create("Test.Rewarded"), init,
      std::make_shared<AdAnalytics>(external, ZephyrGames::ZephyrKit::AdType::RewardedVideo),
      std::vector<std::shared_ptr<IRewardedAdMonitor>>{});
  Sdk::MediationStandIn::SetDelivery(platform::Delivery::OwnThread);
  auto start = provider->InitializeAsync();
  RunUntilDone(start);
  ASSERT_TRUE(start.IsCompletedSuccessfully());

  std::vector<std::string> events;
  provider->AdLoaded().Subscribe([&events](const AdInfoPtr&) { events.push_back("Loaded"); });
  provider->AdShown().Subscribe([&events](const AdInfoPtr&) { events.push_back("Shown"); });
  provider->AdHidden().Subscribe([&events](const AdInfoPtr&) { events.push_back("Hidden"); });
  provider->AdRewardEarned().Subscribe([&events](const AdInfoPtr&, const AdRewardPtr&) { events.push_back("Reward"); });
  // Counted after the start, so what initialization tracked stays out of the check for one new
  // event.
  const auto tracked = external->events.size();
  auto load = provider->LoadAdAsync("rv-1");
  Sdk::MediationStandIn::Deliveries().WaitIdle();
  // The fill has been delivered on the stand-in's thread; nothing reacted yet.
  EXPECT_FALSE(load.IsCompleted());
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(external->events.size(), tracked + 1);  // only the load start, from the main thread
  RunUntilDone(load);
  ASSERT_TRUE(load.Result());
  EXPECT_EQ(events, (std::vector<std::string>{"Loaded"}));

  provider->ShowAd("rv-1", "shop");
  Sdk::MediationStandIn::Deliveries().WaitIdle();
  EXPECT_EQ(events.size(), 1u);
  EXPECT_TRUE(engine::Prefs::HasKey("com.zephyrgames.analytics.app_killed_key"));  // set by the show itself
  World().Pump();
  EXPECT_EQ(events, (std::vector<std::string>{"Loaded", "Shown", "Reward", "Hidden"}));
  EXPECT_FALSE(engine::Prefs::HasKey("com.zephyrgames.analytics.app_killed_key"));
  EXPECT_TRUE(engine::Prefs::Current().OffMainWrites().empty());
}

TEST_F(ThreadsTest, PreBidAnswersFromAnotherThreadReachTheMediationSdkFromTheMainThread) {
  nlohmann::json entries = nlohmann::json::array();
  entries.push_back({{"key", {"mediation_prebid", "s_android_app_id"}}, {"value", "app"}});
  entries.push_back({{"key", {"mediation_prebid", "s_android_banner_ad_unit_id"}}, {"value", "slot"}});
  engine::Resources::RegisterText("zephyr_data", entries.dump());
  ZephyrGames::ZephyrKit::ZephyrKitManifestConfiguration::Load();
  PreBid::PreBidAdMonitor monitor;
  monitor.Platform = Zephyr::Sdk::Foundation::TargetRuntimePlatform::Android;
  auto init = static_cast<IBannerAdMonitor&>(monitor).Initialize();
  RunUntilDone(init);
  // Switched once Initialize is done, so the start runs with the default delivery and the bid is
  // answered from the other thread.
  platform::prebid::PreBidStandIn::SetDelivery(platform::Delivery::OwnThread);
  Zephyr::Sdk::Ads::BannerStyle style;
  auto bid = static_cast<IBannerAdMonitor&>(monitor).BeforeAdLoadAsync("bn-1", style);
  platform::prebid::PreBidStandIn::Deliveries().WaitIdle();
  // An answer that beat the monitor to its wait is taken inline, on this thread; one that came while it
  // waited resumes it only on the next frame.
  if (!bid.IsCompleted()) {
    EXPECT_EQ(Sdk::MediationStandIn::LocalParameter(Sdk::AdFormat::Banner, "bn-1", "prebid_ad_response"), nullptr);
  }
  RunUntilDone(bid);
  ASSERT_TRUE(bid.IsCompletedSuccessfully());
  // The loop would also pass with no such call in the journal, so the check after it requires the
  // parameter to be present.
  for (const auto& e : Sdk::MediationStandIn::Journal()) {
    if (e.call == "SetLocalExtraParameter") {
      EXPECT_EQ(e.thread, std::this_thread::get_id());
    }
  }
  EXPECT_NE(Sdk::MediationStandIn::LocalParameter(Sdk::AdFormat::Banner, "bn-1", "prebid_ad_response"), nullptr);
}

}  // namespace
