#include <gtest/gtest.h>

#include <thread>

#include "engine/World.h"
#include "platform/mediation/MediationSdk.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace platform::mediation;
using platform::Delivery;

class MediationSdkTest : public brio::testing::EngineTest {
 protected:
  // The base set-up runs first, so that the listeners are added to the world the test will use.
  void SetUp() override {
    EngineTest::SetUp();
    auto& cb = MediationSdk::Callbacks(AdFormat::Interstitial);
    cb.Loaded.Add([this](const std::string& u, const AdInfo&) { Note("loaded:" + u); });
    cb.LoadFailed.Add([this](const std::string& u, const ErrorInfo& e) { Note("failed:" + u + ":" + std::to_string(e.code)); });
    cb.Displayed.Add([this](const std::string& u, const AdInfo& i) { Note("displayed:" + u + "@" + i.placement); });
    cb.Hidden.Add([this](const std::string& u, const AdInfo&) { Note("hidden:" + u); });
    cb.RevenuePaid.Add([this](const std::string&, const AdInfo& i) { Note("revenue:" + std::to_string(i.revenue)); });
    cb.DisplayFailed.Add([this](const std::string& u, const ErrorInfo&, const AdInfo&) { Note("displayfailed:" + u); });
  }
  // Text and thread id are added under one lock, so entry i of both lists belongs to the same
  // callback.
  void Note(std::string s) {
    std::lock_guard lock(mutex);
    seen.push_back(std::move(s));
    threads.push_back(std::this_thread::get_id());
  }
  // Returns a copy, so the caller can compare it without holding the lock.
  std::vector<std::string> Seen() {
    std::lock_guard lock(mutex);
    return seen;
  }
  // Guards seen and threads, which callbacks may fill from another thread.
  std::mutex mutex;
  std::vector<std::string> seen;
  std::vector<std::thread::id> threads;
};

// The same two loads must give the same callbacks in the same order in each delivery mode. Only
// the thread they arrive on differs.
TEST_F(MediationSdkTest, CallbacksArriveInlineQueuedOrFromTheStandInsThread) {
  for (Delivery mode : {Delivery::Inline, Delivery::Queued, Delivery::OwnThread}) {
    seen.clear();
    threads.clear();
    MediationStandIn::SetDelivery(mode);
    // Outcomes are used up in order: the first load gets no fill, reported with code 204, and the
    // second gets a fill.
    MediationStandIn::ScriptLoads(AdFormat::Interstitial, "is-1", {LoadOutcome::NoFill(), LoadOutcome::Fill()});
    MediationSdk::LoadAd(AdFormat::Interstitial, "is-1");
    MediationSdk::LoadAd(AdFormat::Interstitial, "is-1");
    if (mode == Delivery::Queued) {
      EXPECT_TRUE(Seen().empty());
      EXPECT_EQ(MediationStandIn::Deliveries().Pending(), 2u);
      // Queued callbacks run on the thread that delivers them, so a helper thread is used to get
      // them off the main one.
      std::thread tester([] { MediationStandIn::Deliveries().DeliverAll(); });
      tester.join();
    }
    MediationStandIn::Deliveries().WaitIdle();
    EXPECT_EQ(Seen(), (std::vector<std::string>{"failed:is-1:204", "loaded:is-1"}));
    const bool onMain = threads[0] == std::this_thread::get_id();
    // Only inline delivery calls back on the thread that made the request.
    EXPECT_EQ(onMain, mode == Delivery::Inline);
  }
}

// No delivery mode is set and the notes are read right after each call, so this relies on
// callbacks arriving inline by default.
TEST_F(MediationSdkTest, ShowsFollowTheirScriptAndReadinessLastsFromAFillUntilTheShow) {
  EXPECT_FALSE(MediationSdk::IsAdReady(AdFormat::Interstitial, "is-1"));
  // No outcome is scripted here, and an unscripted load is filled.
  MediationSdk::LoadAd(AdFormat::Interstitial, "is-1");
  EXPECT_TRUE(MediationSdk::IsAdReady(AdFormat::Interstitial, "is-1"));
  MediationStandIn::ScriptShow(AdFormat::Interstitial, "is-1", {ShowStep::Display(), ShowStep::Revenue(-1), ShowStep::Hidden()});
  seen.clear();
  MediationSdk::ShowAd(AdFormat::Interstitial, "is-1", "common", "{}");
  EXPECT_FALSE(MediationSdk::IsAdReady(AdFormat::Interstitial, "is-1"));
  // The placement passed to ShowAd comes back in the ad info, and std::to_string prints the
  // revenue of -1 with six decimals.
  EXPECT_EQ(Seen(), (std::vector<std::string>{"displayed:is-1@common", "revenue:-1.000000", "hidden:is-1"}));
  // A show without a fill fails to display.
  seen.clear();
  MediationSdk::ShowAd(AdFormat::Interstitial, "is-1", "common", "{}");
  EXPECT_EQ(Seen(), (std::vector<std::string>{"displayfailed:is-1"}));
  // A late fill waits its real time.
  MediationStandIn::ScriptLoads(AdFormat::Interstitial, "is-2", {LoadOutcome::Fill().After(1)});
  seen.clear();
  MediationSdk::LoadAd(AdFormat::Interstitial, "is-2");
  // 50 frames of 0.01 s make 0.5 s, short of the 1 s delay. The 60 frames below bring the total to
  // 1.1 s.
  World().Frames(50, 0.01);
  EXPECT_TRUE(Seen().empty());
  World().Frames(60, 0.01);
  EXPECT_EQ(Seen(), (std::vector<std::string>{"loaded:is-2"}));
  // Hang never answers; throw fails the call.
  MediationStandIn::ScriptLoads(AdFormat::Interstitial, "is-3", {LoadOutcome::Hang(), LoadOutcome::ThrowOnCall()});
  seen.clear();
  MediationSdk::LoadAd(AdFormat::Interstitial, "is-3");
  // The failure reaches the caller as an exception, and the check below shows that no callback
  // comes as well.
  EXPECT_THROW(MediationSdk::LoadAd(AdFormat::Interstitial, "is-3"), MediationSdkError);
  World().Frames(10, 0.01);
  EXPECT_TRUE(Seen().empty());
}

// Parameters set before the banner exists must be in place when it is created.
TEST_F(MediationSdkTest, BannerParametersWaitForTheBannerAndASecondCreateIsScripted) {
  MediationSdk::SetLocalExtraParameter(AdFormat::Banner, "bn-1", "bid",
                                       std::make_shared<const platform::NativeToken>(platform::NativeToken{"response", 4}));
  MediationSdk::SetExtraParameter(AdFormat::Banner, "bn-1", "adaptive_banner", "true");
  MediationSdk::CreateBanner("bn-1", BannerPosition::TopCenter);
  auto journal = MediationStandIn::Journal();
  // The token appears by its number, #4, and not by its text.
  EXPECT_EQ(journal.back().inPlace, (std::vector<std::string>{"adaptive_banner=true", "bid=#4"}));
  // No frame has run yet.
  EXPECT_EQ(journal.back().frame, 0);
  struct Case {
    SecondCreate behaviour;
    bool throws;
    int creations;
  } cases[] = {{SecondCreate::Ignore, false, 1}, {SecondCreate::Throw, true, 1}, {SecondCreate::Replace, false, 2}};
  // The count carries over between cases on the same banner: ignoring and throwing leave it at 1,
  // replacing raises it to 2.
  for (const auto& c : cases) {
    MediationStandIn::SetSecondCreate(c.behaviour);
    if (c.throws) {
      EXPECT_THROW(MediationSdk::CreateBanner("bn-1", BannerPosition::BottomCenter), MediationSdkError);
    } else {
      MediationSdk::CreateBanner("bn-1", BannerPosition::BottomCenter);
    }
    EXPECT_EQ(MediationStandIn::Banner("bn-1").creations, c.creations);
  }
  // An empty placement is accepted and stays empty.
  MediationSdk::SetBannerPlacement("bn-1", std::nullopt);
  MediationSdk::ShowBanner("bn-1");
  MediationStandIn::SetBannerLayout("bn-1", {1, 2, 320, 50});
  EXPECT_EQ(MediationSdk::GetBannerLayout("bn-1").y, 2);
  auto banner = MediationStandIn::Banner("bn-1");
  EXPECT_TRUE(banner.exists && banner.shown);
  EXPECT_EQ(banner.placement, std::nullopt);
  MediationSdk::DestroyBanner("bn-1");
  // The layout set above was 320 wide. After the banner is destroyed the query still answers, with
  // width 0.
  EXPECT_EQ(MediationSdk::GetBannerLayout("bn-1").width, 0);
}

}  // namespace
