/*
 * Checks the rewarded service from the request to the grant. A test calls Show with a callback and
 * a placement, reads the log to see which video was asked for, then plays the SDK by raising the
 * reward and close events. The service keeps one callback along with a pending state, and the
 * tests pin down when that pair pays, is replaced or stays untouched. Several also run an
 * interstitial service beside it, since requests and closes push that countdown back.
 */
#include "core/remote/DVR.h"
#include "monetisation/ads/ServiceInterstitial.h"
#include "monetisation/ads/ServiceRewarded.h"
#include "tests/monetisation/ads/AdsFixture.h"

namespace ads_test {
namespace {

using Monetisation::Ads::ServiceInterstitial;
using Monetisation::Ads::ServiceRewarded;

class RewardedTest : public AdsTest {
 protected:
  // The frame matters: events raised before the service has started would find no handler.
  ServiceRewarded& Service() {
    auto& s = World().CreateObject("Rewarded")->AddComponent<ServiceRewarded>();
    Run(1);  // started: the reward and close handlers are added
    return s;
  }
  // Only the activator is assigned, so in these tests the interstitial runs without a no-ads node.
  ServiceInterstitial& Interstitial() {
    auto* activator = Node("activator", 1);
    return World().CreateObject("Interstitial")->AddComponent<ServiceInterstitial>(
        [&](ServiceInterstitial& s) { s.activator = activator; });
  }
  // A caller's grant: the impression ids it was paid with.
  ServiceRewarded::RewardCallback Grant(std::vector<std::string>& paid) {
    // The list is captured by reference and the service keeps its callback after paying, so the
    // list has to outlive any reward a test still raises.
    return [&paid](const std::string& id) { paid.push_back(id); };
  }
};

// The normal video's availability is left false in both cases and the request still goes out, so
// Show does not depend on it; only the high-value flag picks the kind. Each show logs two lines,
// one from the bridge's object and one from the facade it passes on to.
TEST_F(RewardedTest, ShowPlaysTheHighValueVideoWhenOneIsLoadedUnderTheCallersPlacement) {
  struct Case {
    bool highValue;
    CallLog shown;
  };
  const Case cases[] = {
      {false, {"rv show Upgrade_till_2", "rewarded show Upgrade_till_2"}},
      {true, {"hv show Upgrade_till_2", "rewarded show Upgrade_till_2"}},
  };
  init.started = true;
  auto& s = Service();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.highValue ? "high value" : "normal");
    adverts_->highValueRewardedAvailable = c.highValue;
    Take();
    s.Show([](const std::string&) {}, "Upgrade_till_2");
    EXPECT_EQ(Take(), c.shown);
  }
}

TEST_F(RewardedTest, TheCallbackRunsOnTheRewardWithTheImpressionIdAndAtMostOncePerShow) {
  init.started = true;
  auto& s = Service();
  std::vector<std::string> first, second;
  int closed = 0;
  s.Closed.AddListener(Core::MVVM::Listener<>([&closed] { ++closed; }));

  RaiseRewarded();
  EXPECT_TRUE(first.empty()) << "no callback kept yet: nothing happens";

  s.Show(Grant(first), "Offer_Booster");
  EXPECT_TRUE(s.RewardPending());
  RaiseRewarded();
  // The first reward has used up the pending state, so this one finds nothing to pay although the
  // callback is still kept.
  RaiseRewarded();  // a repeated reward of the same video
  RaiseRewardedClosed();
  EXPECT_EQ(first, (std::vector<std::string>{"impression"}));
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(s.RewardPending());
  EXPECT_TRUE(static_cast<bool>(s.Callback())) << "the callback is kept";

  // A video that closes without a reward pays nobody, and a later video pays only its own caller.
  s.Show(Grant(first), "Offer_Booster");
  // A close without a reward still counts as a close, which is why the total ends at 2.
  RaiseRewardedClosed();
  // The new request replaces the unpaid callback; the reward below therefore adds nothing to the
  // first list.
  s.Show(Grant(second), "PassiveIncome");
  RaiseRewarded();
  EXPECT_EQ(first, (std::vector<std::string>{"impression"}));
  EXPECT_EQ(second, (std::vector<std::string>{"impression"}));
  EXPECT_EQ(closed, 2);
}

// A throw must not leave the reward pending, or the second reward would run the grant again.
TEST_F(RewardedTest, ACallbackThatThrowsIsLoggedAndNeverPaidTwice) {
  init.started = true;
  auto& s = Service();
  int calls = 0;
  s.Show([&calls](const std::string&) {
    ++calls;
    throw std::runtime_error("grant failed");
  }, "p");
  RaiseRewarded();
  RaiseRewarded();
  EXPECT_EQ(calls, 1);
  // Holds if either kind of log entry exists, so the test does not fix which of the two the
  // service uses.
  EXPECT_FALSE(Logged(engine::LogType::Exception).empty() && Logged(engine::LogType::Error).empty());
}

TEST_F(RewardedTest, ADestroyedServiceHearsNoMoreRewardsOrCloses) {
  init.started = true;
  auto& old = Service();
  std::vector<std::string> stale, fresh;
  old.Show(Grant(stale), "a");
  World().Destroy(&old.Owner());
  Run(1);
  // These events are shared by every service that subscribes, so a handler left by the old one
  // would run on the reward meant for the next.
  EXPECT_EQ(Z::Events::onRewardedVideoAdRewardedEvent().Count(), 0u);
  EXPECT_EQ(Z::Events::onRewardedVideoAdClosedEvent().Count(), 0u);

  auto& next = Service();
  next.Show(Grant(fresh), "b");
  RaiseRewarded();
  EXPECT_TRUE(stale.empty());
  EXPECT_EQ(fresh, (std::vector<std::string>{"impression"}));
}

// The request lifts the timer from 10 to 120, twenty seconds of video bring it to 100, and the
// close sets 120 again. Without the second write the time spent watching would be taken off the
// pause.
TEST_F(RewardedTest, ARequestAndACloseEachPushTheInterstitialBack) {
  init.started = true;
  auto& interstitial = Interstitial();
  auto& s = Service();
  interstitial.SetTimerActive(10.f);
  s.Show([](const std::string&) {}, "p");
  EXPECT_EQ(interstitial.TimerActive(), 120.f);
  Run(20, 1.0);
  EXPECT_EQ(interstitial.TimerActive(), 100.f);
  RaiseRewardedClosed();
  EXPECT_EQ(interstitial.TimerActive(), 120.f) << "the pause counts from the close";

  World().Destroy(&interstitial.Owner());
  Run(1);
  // With the interstitial service gone, both the request and the close have to do without it and
  // log no exception.
  s.Show([](const std::string&) {}, "p");  // no interstitial: tolerated
  RaiseRewardedClosed();
  EXPECT_TRUE(Logged(engine::LogType::Exception).empty());
}

// Ready needs both a started SDK and an available video, and it is compared one frame after each
// change. No event is raised, so the value has to come from asking each frame.
TEST_F(RewardedTest, ReadyFollowsTheNormalVideosAvailabilityEveryFrame) {
  auto& s = Service();
  adverts_->rewardedAvailable = true;
  Run(1);
  EXPECT_FALSE(s.Ready.Value()) << "nothing is available before the SDK has started";
  init.started = true;
  Run(1);
  EXPECT_TRUE(s.Ready.Value());
  adverts_->rewardedAvailable = false;
  Run(1);
  EXPECT_FALSE(s.Ready.Value());
}

TEST_F(RewardedTest, ADevelopmentBuildRewardsAtOnceWithoutAnAd) {
  init.started = true;
  auto& interstitial = Interstitial();
  auto& s = Service();
  std::vector<std::string> kept, dev;
  s.Show(Grant(kept), "kept");
  Take();
  // A value that no default produces: if the development path pushed the interstitial back, the
  // timer would read 120 instead.
  interstitial.SetTimerActive(33.f);

  // The flag is on for this one Show and put back at once, so the reward raised below is handled
  // as in a normal build.
  engine::Application::MutableFacts().isDevelopmentBuild = true;
  s.Show(Grant(dev), "dev");
  engine::Application::MutableFacts().isDevelopmentBuild = false;
  EXPECT_EQ(dev, (std::vector<std::string>{"impression"}));
  EXPECT_TRUE(Take().empty()) << "no ad is shown";
  EXPECT_EQ(interstitial.TimerActive(), 33.f);
  // The earlier request is still pending: the development grant paid its own callback directly and
  // left both the kept callback and its pending state alone.
  RaiseRewarded();
  EXPECT_EQ(kept, (std::vector<std::string>{"impression"})) << "the kept callback was not replaced";
  EXPECT_EQ(dev.size(), 1u);
}

}  // namespace
}  // namespace ads_test
