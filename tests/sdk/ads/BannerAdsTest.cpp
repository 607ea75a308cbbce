// The banner controller over a scripted banner provider: loads, shows, pending
// shows, superseded loads, hiding against the policies, and style changes.

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <thread>

#include "sdk/ads/BannerAds.h"
#include "sdk/core/foundation/ThreadInfo.h"
#include "tests/sdk/ads/ScriptedProvider.h"
#include "tests/sdk/ads/ShowReports.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace Zephyr::Sdk::Ads;
using brio::testing::ads::UnitInfo;
using Zephyr::Sdk::Configuration::ConfigHandle;

// Hang and HangThenFill both wait until their load is released; they differ in the result, since a
// released Hang ends without an ad.
enum class BannerLoad { Fill, NoFill, Hang, HangThenFill };

// Writes each command it gets to calls and plays one scripted outcome per load. Loads are numbered
// from 1 in the order they were asked for, and a hanging load ends once released reaches its
// number, so a test decides which of two overlapping loads finishes first. Events are raised in
// place or, with queued set, held until DeliverFromThread.
class ScriptedBanner final : public IBannerAdProvider {
 public:
  engine::Task<> InitializeAsync() override { co_return; }
  // The provider never objects, so a show that is held back in these tests was held back by the
  // controller or its policies.
  bool CanShowAd(const std::string&) override { return true; }
  void ShowAd(const std::string& id) override { calls.push_back("show:" + id); }
  void HideAd(const std::string& id) override { calls.push_back("hide:" + id); }
  void DestroyAd(const std::string& id) override { calls.push_back("destroy:" + id); }
  std::shared_ptr<const IReadOnlyBannerStyle> GetAdStyle(const std::string&) override { return nullptr; }
  void SetAdStyle(const std::string& id, const IReadOnlyBannerStyle& s) override {
    // Any position other than Top is written as "/bottom"; the tests use just these two.
    calls.push_back("style:" + id + (s.Position() == BannerPosition::Top ? "/top" : "/bottom"));
  }
  engine::Task<bool> LoadAdAsync(const std::string& unit, const std::string& placement, const IReadOnlyBannerStyle&) override {
    calls.push_back("load:" + unit + "/" + placement);
    // A load asked for after the script has run out ends without an ad.
    BannerLoad outcome = BannerLoad::NoFill;
    if (!script.empty()) {
      outcome = script.front();
      script.pop_front();
    }
    return Run(unit, outcome, ++tickets);
  }
  RectInt GetAdRect(const std::string&) override { return {0, 0, 1080, 160}; }
  AdEvent<const AdInfoPtr&>& AdLoaded() override { return loaded; }
  AdEvent<const AdInfoPtr&>& AdLoadFailed() override { return loadFailed; }
  AdEvent<const AdInfoPtr&>& AdClicked() override { return clicked; }
  AdEvent<const AdRevenueData&>& AdRevenuePaid() override { return revenue; }

  // Raises the held events on another thread and joins it, so every handler has run by the time
  // this returns. The list is swapped out under the lock and run outside it; otherwise a handler
  // that led back into Raise would block on the same mutex.
  void DeliverFromThread() {
    std::thread t([this] {
      std::vector<std::function<void()>> now;
      {
        std::lock_guard lock(mutex);
        now.swap(held);
      }
      for (auto& f : now) f();
    });
    t.join();
  }

  std::deque<BannerLoad> script;
  std::vector<std::string> calls;
  bool queued = false;
  // The highest load number allowed to finish, not a count of releases: setting it to 2 lets loads
  // 1 and 2 both end.
  int released = 0;

 private:
  // The unit is taken by value because the coroutine can outlive the caller's string while it
  // waits. With queued off the event is raised before the result is returned, so subscribers hear
  // of the load first; with queued on the result comes first and the event follows at the
  // delivery.
  engine::Task<bool> Run(std::string unit, BannerLoad outcome, int ticket) {
    if (outcome == BannerLoad::Hang || outcome == BannerLoad::HangThenFill) {
      auto wait = engine::WaitUntil([this, ticket] { return released >= ticket; });
      co_await wait;
    }
    const bool fill = outcome == BannerLoad::Fill || outcome == BannerLoad::HangThenFill;
    const AdInfoPtr info = std::make_shared<UnitInfo>(unit, "");
    Raise([this, info, fill] {
      EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(fill ? loaded : loadFailed, nullptr, info);
    });
    co_return fill;
  }
  // The event's data is captured in the function, so it can be held and run later on another
  // thread without depending on the load that made it.
  void Raise(std::function<void()> f) {
    if (!queued) return f();
    std::lock_guard lock(mutex);
    held.push_back(std::move(f));
  }
  int tickets = 0;
  std::mutex mutex;
  std::vector<std::function<void()>> held;
  AdEvent<const AdInfoPtr&> loaded, loadFailed, clicked;
  AdEvent<const AdRevenueData&> revenue;
};

struct Always final : IConnectivity {
  bool IsInternetReachable() override { return true; }
};

class BannerAdsTest : public brio::testing::EngineTest {
 protected:
  // Builds the controller over one ad unit with one attempt, so each LoadAd leads to a single
  // provider load. The default style is set to Top, which makes a later change to Top a change to
  // the same value. A test may pass policies and mark the session as the first.
  void Make(bool firstSession = false, AdPolicyConfig policy = {}) {
    Zephyr::Sdk::Foundation::ThreadInfo::PinMainThread();
    BannerWaterfallConfig config;
    config.Ads = {{"bn", false}};
    config.ExtraLoadAttempts = 0;
    config.MaxWaterfallAttempts = 1;
    config.DefaultBannerStyle.SetPosition(BannerPosition::Top);
    controller = std::make_unique<AdsGameStateController>(firstSession);
    policies = std::make_shared<ConfigHandle<AdPolicyConfig>>(std::make_shared<const AdPolicyConfig>(policy));
    blocker = std::make_shared<PolicyAdBlocker>(controller->GameStatePtr());
    blocker->FollowConfig(policies);
    banner = std::make_unique<PolicyBasedBannerAdProvider>(
        provider, std::make_shared<ConfigHandle<BannerWaterfallConfig>>(std::make_shared<const BannerWaterfallConfig>(config)),
        std::make_shared<TypedAdBlocker>(blocker, AdType::Banner), controller->GameState().GameClockPtr(),
        std::make_shared<Always>(), Zephyr::Sdk::Logging::LoggerFactory::Create("Zephyr.Sdk.Ads.BannerAds"));
    // Events go into the same list as the provider's calls, so one comparison checks their order
    // relative to each other. The handler also checks that the loaded config is already set, since
    // a game may show the banner from within AdLoaded.
    banner->Events().AdLoaded().Subscribe([this](const AdInfoPtr& info) {
      EXPECT_TRUE(banner->LoadedAdConfig.has_value()) << "AdLoaded raised before the loaded config was set";
      calls().push_back("AdLoaded:" + info->AdUnitId());
    });
    // No frame is run here: the scripted provider completes its initialization at once, and the
    // controller must not add a wait of its own.
    auto init = banner->InitializeAsync();
    ASSERT_TRUE(init.IsCompletedSuccessfully());
  }
  // The banner controller is destroyed while the engine world still exists, before the base class
  // takes the world down.
  void TearDown() override {
    banner.reset();
    EngineTest::TearDown();
  }
  std::vector<std::string>& calls() { return provider->calls; }

  std::shared_ptr<ScriptedBanner> provider = std::make_shared<ScriptedBanner>();
  std::unique_ptr<AdsGameStateController> controller;
  std::shared_ptr<ConfigHandle<AdPolicyConfig>> policies;
  std::shared_ptr<PolicyAdBlocker> blocker;
  std::unique_ptr<PolicyBasedBannerAdProvider> banner;
};

TEST_F(BannerAdsTest, ALoadedBannerShowsTakesStyleChangesAndIsDestroyed) {
  Make();
  EXPECT_EQ(banner->GetAdRect(), RectInt{});
  banner->DestroyAd();  // nothing loaded: nothing
  provider->script = {BannerLoad::Fill};
  banner->LoadAd("home");
  // A Fill outcome waits for nothing, so one frame is enough for the load to end.
  World().Frame(0.01);
  EXPECT_EQ(calls(), (std::vector<std::string>{"load:bn/home", "AdLoaded:bn"}));
  EXPECT_FALSE(banner->IsLoading());
  banner->ShowAd();
  EXPECT_EQ(banner->GetAdRect(), (RectInt{0, 0, 1080, 160}));
  banner->AdStyle().SetPosition(BannerPosition::Top);  // the default style already: no change
  banner->AdStyle().SetPosition(BannerPosition::Bottom);
  banner->DestroyAd();
  EXPECT_EQ(banner->GetAdRect(), RectInt{});
  // Just one style call appears although the position was set twice, and the first DestroyAd left
  // no entry because no banner was loaded then.
  EXPECT_EQ(calls(), (std::vector<std::string>{"load:bn/home", "AdLoaded:bn", "show:bn", "style:bn/bottom", "destroy:bn"}));
}

TEST_F(BannerAdsTest, AShowAskedWhileLoadingOnAnotherThreadHappensAtTheNextFlip) {
  Make();
  provider->queued = true;
  provider->script = {BannerLoad::HangThenFill};
  banner->LoadAd("home");
  banner->ShowAd();
  EXPECT_TRUE(banner->IsShowPending());  // still loading
  // Lets load number 1 end. Its task finishes in the next frames while its event stays in the
  // provider's queue.
  provider->released = 1;
  World().Frames(3, 0.01);
  provider->DeliverFromThread();
  EXPECT_EQ(calls(), std::vector<std::string>{"load:bn/home"});  // nothing handled yet
  // The handlers ran on the other thread but only queued their work. These 1.1 s let the main
  // thread handle the load and then reach the one-second tick at which the pending show goes out.
  World().Frames(110, 0.01);
  EXPECT_EQ(calls(), (std::vector<std::string>{"load:bn/home", "AdLoaded:bn", "show:bn"}));
  EXPECT_FALSE(banner->IsShowPending());
}

TEST_F(BannerAdsTest, APolicyRefusalKeepsTheShowPendingUntilItAllowsUnlessHiddenMeanwhile) {
  AdPolicyConfig on;
  on.UseAdPolicies = true;  // first session: 400 s before a banner may show
  // The same wait is run twice: once left alone, so the show goes out when the delay ends, and
  // once with a HideAd in between, which must cancel it.
  for (bool hideFirst : {false, true}) {
    SCOPED_TRACE(hideFirst);
    // Drops the controller before the world it was built in is replaced, then builds a new one
    // with a fresh provider so that no calls carry over from the first pass.
    banner.reset();
    RestartWorld();  // the start-up delay counts from a fresh start
    provider = std::make_shared<ScriptedBanner>();
    provider->script = {BannerLoad::Fill};
    Make(true, on);
    banner->LoadAd("home");
    World().Frame(0.01);
    banner->ShowAd();
    EXPECT_TRUE(banner->IsShowPending());
    if (hideFirst) banner->HideAd();
    // 410 frames of one second each pass the 400 s delay with a margin for the check that notices
    // it.
    World().Frames(410, 1.0);
    const bool shown = std::find(calls().begin(), calls().end(), "show:bn") != calls().end();
    EXPECT_EQ(shown, !hideFirst);
    // False in both passes for different reasons: the show was carried out, or the hide withdrew
    // it.
    EXPECT_FALSE(banner->IsShowPending());
  }
}

TEST_F(BannerAdsTest, HideWorksWhateverThePoliciesSayNow) {
  AdPolicyConfig on;
  on.UseAdPolicies = true;
  Make(false, on);
  provider->script = {BannerLoad::Fill};
  banner->LoadAd("home");
  World().Frame(0.01);
  banner->ShowAd();
  on.BannerAdPolicies.AllowAds = false;  // e.g. patched remotely while the banner is up
  // Changing the local copy alone would do nothing, because the handle was given its own copy in
  // Make. The new values take effect when they are published here.
  policies->NotifyConfigChange(std::make_shared<const AdPolicyConfig>(on), typeid(AdPolicyConfig));
  // Confirms that the stricter policy is in force, so that the hide below is tested against a real
  // refusal.
  EXPECT_FALSE(banner->IsAdAvailable());
  banner->HideAd();
  EXPECT_EQ(calls().back(), "hide:bn");
}

TEST_F(BannerAdsTest, ASupersededLoadNeitherWritesTheResultNorEndsTheNewerRun) {
  Make();
  // The first load takes number 1 and will end without an ad, the second takes number 2 and will
  // fill. Neither ends by itself, so the test fixes the order in which they do.
  provider->script = {BannerLoad::Hang, BannerLoad::HangThenFill};
  banner->LoadAd("first");
  banner->LoadAd("second");
  World().Frame(0.01);
  provider->released = 1;  // the superseded attempt ends (no fill)
  World().Frames(3, 0.01);
  EXPECT_TRUE(banner->IsLoading());  // the newer run keeps its source
  // The older load's empty result must not be taken for the outcome of the newer one, which is
  // still waiting.
  EXPECT_FALSE(banner->LoadedAdConfig.has_value());
  provider->released = 2;
  World().Frames(3, 0.01);
  EXPECT_FALSE(banner->IsLoading());
  ASSERT_TRUE(banner->LoadedAdConfig.has_value());

  // And the other way round: an older run finishing late does not clear the newer result.
  provider->script = {BannerLoad::Hang, BannerLoad::Fill};
  banner->DestroyAd();
  banner->LoadAd("third");
  banner->LoadAd("fourth");
  World().Frames(3, 0.01);
  ASSERT_TRUE(banner->LoadedAdConfig.has_value());
  // Releases load 3, whose empty result arrives after the fourth has already stored an ad and must
  // leave it alone.
  provider->released = 3;
  World().Frames(3, 0.01);
  EXPECT_TRUE(banner->LoadedAdConfig.has_value());
}

TEST_F(BannerAdsTest, ShowsReportTheAttemptAndTheRequestButNeverARefusal) {
  const auto reports = brio::testing::ads::ShowReports::Install();
  Make();
  provider->script = {BannerLoad::Fill};
  banner->ShowAd();  // nothing loaded yet: pending, under the default placement
  // The attempt is reported but no refusal follows, since the show is kept for later and has not
  // failed.
  EXPECT_EQ(reports->calls, std::vector<std::string>{"tries:banner/defaultPlacementName"});
  reports->calls.clear();
  banner->LoadAd("home");
  World().Frames(110, 0.01);  // the pending show goes out at the next flip
  EXPECT_EQ(calls().back(), "show:bn");
  // When the pending show goes out it is reported as a new attempt, now under the placement of the
  // load, "home", and followed by the request made to the provider.
  EXPECT_EQ(reports->calls, (std::vector<std::string>{"tries:banner/home", "request:banner/home"}));
}

}  // namespace
