// Every policy, the groups built from "sdk-ad-policies", the blocker's answers
// and texts, and the ad game state with its clock.

#include <gtest/gtest.h>

#include "engine/Time.h"
#include "sdk/ads/AdPolicies.h"
#include "sdk/core/facades/Analytics.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace Zephyr::Sdk::Ads;
using Zephyr::Sdk::Configuration::ConfigHandle;

TimeSpan S(double seconds) { return TimeSpanFromSeconds(seconds); }

// Time stands still until a test sets it, so limits can be checked to the exact second. Delay
// finishes at once and scheduled callbacks are dropped, which makes this clock fit for rules that
// just read the time.
struct ManualClock final : IGameClock {
  TimeSpan TimeSinceStartup() const override { return now; }
  engine::Task<> Delay(TimeSpan, engine::CancelToken) override { co_return; }
  void ScheduleCallback(std::function<void()>, TimeSpan, engine::CancelToken) override {}
  TimeSpan now{0};
};

// Members are initialised in the order they are declared, not in the order of the initialiser
// list. The clock must stay above the state, and the state above the blocker, or a constructor
// would receive a pointer that has not been set up yet.
struct Fixture {
  explicit Fixture(bool first) : state(std::make_shared<AdsGameState>(first, clock)), blocker(state) {}
  void At(double seconds) { clock->now = S(seconds); }
  // The clock is moved first because the state stamps an impression with the time at which it is
  // recorded.
  void Shown(AdType type, double at) {
    At(at);
    state->RecordAdImpression(type);
  }
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<AdsGameState> state;
  PolicyAdBlocker blocker;
};

// The policies are off by default; all other settings keep their defaults.
AdPolicyConfig On() {
  AdPolicyConfig c;
  c.UseAdPolicies = true;
  return c;
}

TEST(TimeSpanFormatTest, TheShortGeneralForm) {
  // Days appear only once there is a whole one: 27 hours become 1 day and 3 hours. Hours have no
  // leading zero, minutes and seconds do. The fraction loses its trailing zeros, and one tick is a
  // ten-millionth of a second.
  const std::pair<TimeSpan, const char*> cases[] = {
      {S(0), "0:00:00"},
      {S(90), "0:01:30"},
      {S(300), "0:05:00"},
      {S(90.5), "0:01:30.5"},
      {S(3600 * 27 + 16 * 60 + 50.25), "1:3:16:50.25"},
      {S(-90), "-0:01:30"},
      {TimeSpan{1}, "0:00:00.0000001"},
      {S(36000), "10:00:00"},
  };
  for (const auto& [span, text] : cases) EXPECT_EQ(FormatTimeSpanG(span), text);
}

TEST(AdPolicyTest, EveryPolicyDescribesItself) {
  EXPECT_EQ(FeatureTogglePolicy(false).Description(), "Ad is disabled");
  EXPECT_EQ(GameStartupDelayPolicy(S(300)).Description(), "Game startup delay (0:05:00)");
  EXPECT_EQ(XLevelsCompletedPolicy(3).Description(), "Level startup delay (3)");
  // This text gives plain seconds, where the startup delay and the cooldown use the time span
  // form.
  EXPECT_EQ(TimeSinceLastAdPolicy(AdType::RewardedVideo, S(90)).Description(),
            "Cannot show 90 seconds after RewardedVideo.");
  EXPECT_EQ(LevelsSinceLastAdPolicy(AdType::Interstitial, 2).Description(),
            "Complete 2 levels since last Interstitial impression");
  EXPECT_EQ(CooldownOnXImpressionsPolicy(AdType::RewardedVideo, 50, S(300)).Description(),
            "Cooldown every 50 RewardedVideo (0:05:00)");
}

TEST(AdPolicyTest, EachPolicyDecidesOnTheGameState) {
  Fixture f(false);
  f.At(100);
  EXPECT_TRUE(GameStartupDelayPolicy(S(100)).IsAdAllowed(*f.state));  // at least
  EXPECT_FALSE(GameStartupDelayPolicy(S(100.5)).IsAdAllowed(*f.state));
  // A negative delay counts as already over.
  EXPECT_TRUE(GameStartupDelayPolicy(S(-5)).IsAdAllowed(*f.state));

  EXPECT_TRUE(XLevelsCompletedPolicy(0).IsAdAllowed(*f.state));
  EXPECT_FALSE(XLevelsCompletedPolicy(1).IsAdAllowed(*f.state));
  f.state->RecordLevelCompleted();
  EXPECT_TRUE(XLevelsCompletedPolicy(1).IsAdAllowed(*f.state));

  // No impression yet: the "since last" rules allow.
  EXPECT_TRUE(TimeSinceLastAdPolicy(AdType::Interstitial, S(90)).IsAdAllowed(*f.state));
  EXPECT_TRUE(LevelsSinceLastAdPolicy(AdType::Interstitial, 5).IsAdAllowed(*f.state));
  f.Shown(AdType::Interstitial, 100);
  // The impression was at 100, so this is 89 seconds later and still refused. At 190 the full 90
  // have passed, and that is enough.
  f.At(189);
  EXPECT_FALSE(TimeSinceLastAdPolicy(AdType::Interstitial, S(90)).IsAdAllowed(*f.state));
  f.At(190);
  EXPECT_TRUE(TimeSinceLastAdPolicy(AdType::Interstitial, S(90)).IsAdAllowed(*f.state));
  // One level was complete at the impression and one is complete now, a difference of 0. The next
  // completion makes it 1 and meets the requirement.
  EXPECT_FALSE(LevelsSinceLastAdPolicy(AdType::Interstitial, 1).IsAdAllowed(*f.state));
  EXPECT_TRUE(LevelsSinceLastAdPolicy(AdType::Interstitial, 0).IsAdAllowed(*f.state));
  f.state->RecordLevelCompleted();
  EXPECT_TRUE(LevelsSinceLastAdPolicy(AdType::Interstitial, 1).IsAdAllowed(*f.state));

  GameSessionSnapshot snapshot;
  ASSERT_TRUE(f.state->TryGetLastImpressionGameSnapshot(AdType::Interstitial, snapshot));
  // The snapshot keeps the values from the moment of the impression: one level, although two are
  // complete by now.
  EXPECT_EQ(snapshot, (GameSessionSnapshot{1, S(100)}));
  EXPECT_FALSE(f.state->TryGetLastImpressionGameSnapshot(AdType::Banner, snapshot));
}

TEST(AdPolicyTest, TheFiftiethRewardedVideoStartsACooldownThatEndsStrictlyAfterItsDuration) {
  Fixture f(false);
  const CooldownOnXImpressionsPolicy policy(AdType::RewardedVideo, 50, S(300));
  // Zero impressions are a multiple of 50 as well, yet must not start a cooldown.
  EXPECT_TRUE(policy.IsAdAllowed(*f.state));
  for (int i = 0; i < 49; ++i) f.Shown(AdType::RewardedVideo, 1000);
  EXPECT_TRUE(policy.IsAdAllowed(*f.state));  // 49 is not a multiple of 50
  f.Shown(AdType::RewardedVideo, 1000);
  // The fiftieth impression was at 1000, so the cooldown covers everything up to and including
  // 1300. The rule about the time since the last ad differs here: it allows the ad once its
  // duration is reached.
  f.At(1299);
  EXPECT_FALSE(policy.IsAdAllowed(*f.state));
  f.At(1300);
  EXPECT_FALSE(policy.IsAdAllowed(*f.state));  // exactly the duration is still refused
  f.At(1300.001);
  EXPECT_TRUE(policy.IsAdAllowed(*f.state));
  // Back at the moment of the last impression, where any running cooldown would refuse, so the
  // answer can only come from the limit of 0.
  f.At(1000);
  EXPECT_TRUE(CooldownOnXImpressionsPolicy(AdType::RewardedVideo, 0, S(300)).IsAdAllowed(*f.state));  // 0: off
}

TEST(AdPolicyBlockerTest, OffPoliciesAllowEverythingAndNoPoliciesAllowNothing) {
  Fixture f(true);
  // Until policies are set the blocker refuses everything, so no ad can slip through before the
  // configuration is there.
  EXPECT_FALSE(f.blocker.CanShowAd(AdType::Interstitial));
  EXPECT_FALSE(f.blocker.CanPreloadAd(AdType::Banner));
  EXPECT_FALSE(f.blocker.IsAdTypeAllowed(AdType::RewardedVideo));
  EXPECT_EQ(f.blocker.CreateCannotShowAdMessage(AdType::RewardedVideo), "PolicyAdBlocker is not initialized.");

  AdPolicyConfig off;  // UseAdPolicies false by default
  // The main switch outranks the settings of a group: with it off, even types that are not allowed
  // on their own pass all three checks.
  off.InterstitialAdPolicies.AllowAds = false;
  off.BannerAdPolicies.AllowAds = false;
  f.blocker.SetPolicies(AdPolicies::FromConfig(off, true));
  for (AdType type : {AdType::Interstitial, AdType::Banner, AdType::RewardedVideo}) {
    EXPECT_TRUE(f.blocker.IsAdTypeAllowed(type));
    EXPECT_TRUE(f.blocker.CanPreloadAd(type));
    EXPECT_TRUE(f.blocker.CanShowAd(type));
  }

  AdPolicies noBanner = AdPolicies::FromConfig(On(), true);
  // A type without a group is allowed, though the message for it reports the gap. The text alone
  // therefore does not mean that the ad was refused.
  noBanner.AdPolicyGroups.erase(AdType::Banner);
  f.blocker.SetPolicies(std::move(noBanner));
  EXPECT_TRUE(f.blocker.CanShowAd(AdType::Banner));
  EXPECT_EQ(f.blocker.CreateCannotShowAdMessage(AdType::Banner),
            "No policies are defined for this ad type. Something went wrong.");
}

TEST(AdPolicyBlockerTest, TheDefaultsInTheFirstSessionAndLater) {
  struct Case {
    bool first;
    AdType type;
    double at;
    bool canShow;
  };
  const Case cases[] = {
      {true, AdType::Interstitial, 299, false}, {true, AdType::Interstitial, 300, true},
      {true, AdType::Banner, 399, false},       {true, AdType::Banner, 400, true},
      {false, AdType::Interstitial, 0, true},   {false, AdType::Banner, 0, true},
      {true, AdType::RewardedVideo, 0, true},
  };
  for (const Case& c : cases) {
    Fixture f(c.first);
    // The first-session flag goes in when the policies are built, so the startup delays are fixed
    // then. A first session waits 300 seconds for interstitials and 400 for banners; a later one
    // does not wait.
    f.blocker.SetPolicies(AdPolicies::FromConfig(On(), f.state->IsFirstGameSession()));
    f.At(c.at);
    EXPECT_EQ(f.blocker.CanShowAd(c.type), c.canShow) << AdTypeName(c.type) << " at " << c.at << " first " << c.first;
    // The startup delay holds back showing, not preloading, so an ad can be ready when the delay
    // ends.
    EXPECT_TRUE(f.blocker.CanPreloadAd(c.type));
  }
}

TEST(AdPolicyBlockerTest, ARecentRewardedVideoBlocksAnInterstitialAndTheMessageListsEveryRefusal) {
  Fixture f(false);
  auto config = On();
  config.InterstitialAdPolicies.ShowFinishLevels = 2;
  config.InterstitialAdPolicies.PreloadBootDelay = 1000;
  f.blocker.SetPolicies(AdPolicies::FromConfig(config, false));
  f.Shown(AdType::Interstitial, 10);
  f.Shown(AdType::RewardedVideo, 500);
  // Three rules refuse now: 60 of 90 seconds have passed since the rewarded video, 0 of 2 levels
  // are complete, and 560 is below the preload delay of 1000, written as 0:16:40. The message
  // joins the show and preload refusals, one to a line.
  f.At(560);
  EXPECT_FALSE(f.blocker.CanShowAd(AdType::Interstitial));
  EXPECT_FALSE(f.blocker.CanPreloadAd(AdType::Interstitial));
  EXPECT_EQ(f.blocker.CreateCannotShowAdMessage(AdType::Interstitial),
            "Cannot show 90 seconds after RewardedVideo.\nLevel startup delay (2)\nGame startup delay (0:16:40)");
  // Exactly 90 seconds after the rewarded video, and with two levels done, showing is allowed.
  // Preloading has its own delay and waits on, since 590 is below 1000.
  f.At(590);
  f.state->RecordLevelCompleted();
  f.state->RecordLevelCompleted();
  EXPECT_TRUE(f.blocker.CanShowAd(AdType::Interstitial));
  EXPECT_FALSE(f.blocker.CanPreloadAd(AdType::Interstitial));

  // The toggle refuses and is not listed.
  config.InterstitialAdPolicies.AllowAds = false;
  config.InterstitialAdPolicies.PreloadBootDelay = 0;
  f.blocker.SetPolicies(AdPolicies::FromConfig(config, false));
  EXPECT_FALSE(f.blocker.IsAdTypeAllowed(AdType::Interstitial));
  EXPECT_FALSE(f.blocker.CanShowAd(AdType::Interstitial));
  // The levels are done, the 90 seconds are over and the preload delay is 0, so the toggle is the
  // sole refusal left. A refused ad can thus have an empty message.
  EXPECT_EQ(f.blocker.CreateCannotShowAdMessage(AdType::Interstitial), "");

  // This shared pointer points at the blocker but owns nothing, so it never deletes it. The
  // fixture must outlive both typed blockers.
  const auto shared = std::shared_ptr<const IAdBlocker>(std::shared_ptr<void>(), &f.blocker);
  TypedAdBlocker typed(shared, AdType::Interstitial);
  EXPECT_FALSE(typed.IsAdAllowed());
  EXPECT_FALSE(typed.CanShowAd());
  EXPECT_TRUE(TypedAdBlocker(shared, AdType::RewardedVideo).CanShowAd());
}

TEST(AdPolicyBlockerTest, AConfigUpdateReplacesTheRulesAtOnceAndKeepsTheCounts) {
  Fixture f(false);
  auto handle = std::make_shared<ConfigHandle<AdPolicyConfig>>(std::make_shared<const AdPolicyConfig>(On()));
  f.blocker.FollowConfig(handle);
  for (int i = 0; i < 3; ++i) f.Shown(AdType::RewardedVideo, 100);
  f.At(110);
  EXPECT_TRUE(f.blocker.CanShowAd(AdType::RewardedVideo));

  auto lower = On();
  // Three impressions are a multiple of the new limit, and the last was 10 seconds ago, so the
  // cooldown applies at once.
  lower.RewardedAdPolicies.ShowImprLimit = 3;
  handle->NotifyConfigChange(std::make_shared<const AdPolicyConfig>(lower), typeid(AdPolicyConfig));
  EXPECT_TRUE(handle->IsUpToDate());
  EXPECT_FALSE(f.blocker.CanShowAd(AdType::RewardedVideo));  // the 3rd impression now starts a cooldown
  // The counts live in the game state and not in the policies, so replacing the policies cannot
  // reset them.
  EXPECT_EQ(f.state->GetAdImpressionCount(AdType::RewardedVideo), 3);
}

class AdsGameStateTest : public brio::testing::EngineTest {};

TEST_F(AdsGameStateTest, TheControllerCountsLevelCompletionsAndFullScreenImpressions) {
  AdsGameStateController controller(true);
  EXPECT_TRUE(controller.GameState().IsFirstGameSession());
  // A started level does not count; the two completions do.
  ZephyrGames::ZephyrKit::Analytics::LevelStarted(1);
  ZephyrGames::ZephyrKit::Analytics::LevelCompleted();
  ZephyrGames::ZephyrKit::Analytics::LevelCompleted();
  World().Frame();
  EXPECT_EQ(controller.GameState().LevelCompletedCount(), 2);

  World().Frame(2.0);
  controller.OnInterstitialAdShown();
  controller.OnRewardedAdShown();
  controller.OnRewardedAdShown();
  EXPECT_EQ(controller.GameState().GetAdImpressionCount(AdType::Interstitial), 1);
  EXPECT_EQ(controller.GameState().GetAdImpressionCount(AdType::RewardedVideo), 2);
  EXPECT_EQ(controller.GameState().GetAdImpressionCount(AdType::Banner), 0);
  GameSessionSnapshot snapshot;
  ASSERT_TRUE(controller.GameState().TryGetLastImpressionGameSnapshot(AdType::RewardedVideo, snapshot));
  // The second rewarded impression replaces the snapshot of the first. The two seconds that passed
  // before it make its time differ from that of the level completions.
  EXPECT_EQ(snapshot.LevelsCompleted, 2);
  EXPECT_NEAR(TotalSeconds(snapshot.TimeSinceGameLaunch), engine::Time::RealtimeSinceStartupAsDouble(), 1e-3);
}

TEST_F(AdsGameStateTest, TheScheduleCallsOneIntervalLaterInTurnAndNeverCatchesUp) {
  RuntimeGameClock clock;
  engine::CancelSource cancel;
  std::vector<double> calls;
  const double start = engine::Time::RealtimeSinceStartupAsDouble();
  clock.ScheduleCallback(
      [&] {
        calls.push_back(engine::Time::RealtimeSinceStartupAsDouble() - start);
        // The third call is made by the long frame below. Its exception must neither leave the
        // frame nor stop later calls.
        if (calls.size() == 3) throw std::runtime_error("a failing call is logged and the schedule goes on");
      },
      S(1), cancel.Token());
  EXPECT_TRUE(calls.empty());  // not at once
  World().Frames(9, 0.25);     // 2.25 s
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_NEAR(calls[0], 1.0, 1e-6);
  EXPECT_NEAR(calls[1], 2.0, 1e-6);
  // Five intervals fit into this frame, but the missed ones are dropped. The 1.25 seconds that
  // follow bring one more call, not a burst.
  World().Frame(5.0);  // one long frame: one call
  EXPECT_EQ(calls.size(), 3u);
  World().Frames(5, 0.25);
  EXPECT_EQ(calls.size(), 4u);
  cancel.Cancel();
  // Five more seconds would be room for several calls if cancelling had not ended the schedule.
  World().Frames(20, 0.25);
  EXPECT_EQ(calls.size(), 4u);

  // An empty token means that the delay cannot be cancelled. It is still open after 0.25 seconds
  // and done by 0.75.
  auto delay = clock.Delay(S(0.5), {});
  World().Frames(1, 0.25);
  EXPECT_FALSE(delay.IsCompleted());
  World().Frames(2, 0.25);
  EXPECT_TRUE(delay.IsCompleted());
  EXPECT_NEAR(TotalSeconds(clock.TimeSinceStartup()), engine::Time::RealtimeSinceStartupAsDouble(), 1e-3);
}

TEST_F(AdsGameStateTest, QuittingCancelsTheGameQuitToken) {
  AdsGameState state(false, nullptr);
  // The token is taken before the game quits, so a copy already handed out has to see the
  // cancellation. No clock is needed, as nothing here reads the time.
  const auto token = state.GameQuitCancellationToken();
  EXPECT_FALSE(token.IsCancelled());
  World().Quit();
  EXPECT_TRUE(token.IsCancelled());
}

}  // namespace
