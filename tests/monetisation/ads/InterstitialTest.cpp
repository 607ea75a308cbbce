/*
 * Checks the interstitial service's countdown: what starts it, what holds it, what rewrites it and
 * when it ends in an ad. The tests move the gate nodes, the remote values and the fake SDK's
 * state, run frames of a known length and read the timer after each step. A show needs a countdown
 * that has run out, a started SDK, an available ad and a registered joystick. Unless a test
 * changes the remote values, the first wait is 240 s and the waits after an ad or a rewarded video
 * are 120 s.
 */
#include <limits>

#include "core/remote/DVR.h"
#include "monetisation/ads/ServiceInterstitial.h"
#include "tests/monetisation/ads/AdsFixture.h"

namespace ads_test {
namespace {

using Core::Remote::DVR;
using Monetisation::Ads::ServiceInterstitial;
// The timer's value before the countdown has begun. The first frame with open gates replaces it
// with the first wait; a closed gate leaves it as it is.
constexpr float kNotStarted = std::numeric_limits<float>::max();

class InterstitialTest : public AdsTest {
 protected:
  // The defaults open both gates: activator at 1 and no-ads at 0.
  ServiceInterstitial& Service(int activatorLevel = 1, int noAdsLevel = 0) {
    activator = Node("activator", activatorLevel);
    noAds = Node("noads", noAdsLevel);
    return World().CreateObject("Interstitial")->AddComponent<ServiceInterstitial>([&](ServiceInterstitial& s) {
      s.activator = activator;
      s.nodeNoAds = noAds;
    });
  }
  // Joystick releases seen by a listener registered now.
  int* WatchJoystick(World::Player::ServiceJoystick& joystick) {
    // The listener captures the fixture, which is sound because TearDown ends the world before the
    // fixture's members go.
    joystick.Register(World::Player::JoystickListener([this](const World::Player::CommandJoystick& c) {
      if (c.state == World::Player::JoystickState::Release) ++releases_;
    }));
    // Cleared after registering, so a release delivered during the registration itself would not
    // be counted.
    releases_ = 0;
    return &releases_;
  }

  Core::Progression::ProgressionNode* activator = nullptr;
  Core::Progression::ProgressionNode* noAds = nullptr;
  int releases_ = 0;
};

// Follows one countdown from held to shown. The numbers are 240, less ten capped frames = 230,
// less 4 x 0.5 s = 228, less 230 s = -2, and two more seconds give -4 before the SDK's flag lets
// the ad through.
TEST_F(InterstitialTest, TheCountdownStartsOnTheFirstOpenFrameRunsOnCappedTimeAndShowsOnceAnAdCanPlay) {
  int* releases = WatchJoystick(Joystick());
  auto& s = Service(/*activatorLevel=*/0);
  Run(5);
  EXPECT_EQ(s.TimerActive(), kNotStarted) << "held while the activator is below 1";

  activator->Progress.SetValue(1);
  Run(1);
  EXPECT_EQ(s.TimerActive(), 240.f) << "the first open frame starts the countdown and moves nothing";

  Run(10, 10.0);
  EXPECT_EQ(s.TimerActive(), 230.f) << "a frame of 10 s moves it by 1 s";
  engine::Time::SetTimeScale(15.f);  // the prewarm
  Run(4, 0.5);
  engine::Time::SetTimeScale(1.f);
  EXPECT_EQ(s.TimerActive(), 228.f) << "unscaled time: the prewarm does not speed it";

  Run(230, 1.0);  // due since two frames, the SDK not started and no ad
  EXPECT_EQ(s.TimerActive(), -2.f) << "the countdown runs on below 0 while it waits";
  adverts_->interstitialAvailable = true;
  Run(2, 1.0);
  EXPECT_EQ(s.TimerActive(), -4.f) << "an available ad is not shown before the SDK has started";
  EXPECT_EQ(*releases, 0);

  // Only the flag is set and no event is raised: the service has to notice the start by asking on
  // a later frame.
  init.started = true;
  Run(1, 1.0);
  EXPECT_EQ(Take(), (CallLog{"interstitial show common"}));
  EXPECT_EQ(*releases, 1) << "the joystick is released before the ad";
  // The show itself sets the cooldown, without waiting for the close; three more seconds bring it
  // to 117.
  EXPECT_EQ(s.TimerActive(), 120.f);
  Run(3, 1.0);
  EXPECT_EQ(s.TimerActive(), 117.f);
  EXPECT_TRUE(Take().empty());
}

// Each case looks at a gate twice: on a timer that has not begun and on one that stands at 50.
// Open, four frames of 0.5 s bring it to 48; closed, it stays at 50. When the countdown is not
// forced, the activator's level plays no part.
TEST_F(InterstitialTest, ClosedGatesHoldTheCountdownWhereItStands) {
  struct Case {
    const char* name;
    bool enabled, forced;
    int activatorLevel, noAdsLevel;
    bool moves;
  };
  const Case cases[] = {
      {"all open", true, true, 1, 0, true},
      {"interstitials disabled", false, true, 1, 0, false},
      {"no-ads bought", true, true, 1, 1, false},
      {"forced, activator at 0", true, true, 0, 0, false},
      {"forced, activator locked", true, true, -1, 0, false},
      {"not forced, activator at 0", true, false, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestartWorld();
    WireSdk();
    // Set after the restart and before the service exists, so the service meets these values from
    // its first frame.
    DVR::InterstitialEnabled()->SetValue(c.enabled);
    DVR::ForcedInterstital()->SetValue(c.forced);
    auto& s = Service(c.activatorLevel, c.noAdsLevel);
    Run(1);
    EXPECT_EQ(s.TimerActive(), c.moves ? 240.f : kNotStarted);
    s.SetTimerActive(50.f);
    Run(4);
    EXPECT_EQ(s.TimerActive(), c.moves ? 48.f : 50.f);
  }
}

// The changes come after the service was created and still take effect. From 30, two frames lead
// to 29, and four frames with no-ads at 1 leave it there. Once the gate is open again, one 0.5 s
// frame takes 0.25 below zero, the ad is due, and the timer lands on the new cooldown of 60.
TEST_F(InterstitialTest, TheGatesAndTheCountdownsAreReadAtTheMomentOfUse) {
  auto& s = Service();
  DVR::FirstInterstitial()->SetValue(30);
  Run(1);
  EXPECT_EQ(s.TimerActive(), 30.f);
  Run(2);
  noAds->Progress.SetValue(1);  // the no-ads grant
  Run(4);
  EXPECT_EQ(s.TimerActive(), 29.f) << "stopped where it stood";
  noAds->Progress.SetValue(0);
  DVR::InterstitalCooldown()->SetValue(60);
  init.started = true;
  adverts_->interstitialAvailable = true;
  // Without a joystick the due ad would fail before it is shown, and the timer would not reach the
  // cooldown.
  Joystick();
  s.SetTimerActive(0.25f);
  Run(1);
  EXPECT_EQ(s.TimerActive(), 60.f);
}

// No frames are run, so each value comes straight from the call. The activator is at 0 throughout,
// which shows that the gates hold the ticking but not these writes.
TEST_F(InterstitialTest, EveryWriteReplacesTheCountdownWhateverItsState) {
  auto& s = Service(/*activatorLevel=*/0);
  s.Forward();
  EXPECT_EQ(s.TimerActive(), 5.f) << "Forward before the first start skips the first wait";
  s.SetTimerActive(kNotStarted);
  s.OnRewarded();
  EXPECT_EQ(s.TimerActive(), 120.f);
  DVR::InterstitialAfterRv()->SetValue(90);
  s.SetTimerActive(-3.f);  // due
  s.OnRewarded();
  EXPECT_EQ(s.TimerActive(), 90.f);
}

TEST_F(InterstitialTest, AClosedInterstitialRestartsTheCooldownAndEmitsClosedPastAThrowingListener) {
  auto& s = Service();
  Run(1);  // started: the close handler is added
  int closed = 0;
  // Registered ahead of the counting listener, so its exception comes up while another listener is
  // still waiting for the event.
  s.Closed.AddListener(Core::MVVM::Listener<>([] { throw std::runtime_error("listener failed"); }));
  s.Closed.AddListener(Core::MVVM::Listener<>([&closed] { ++closed; }));
  s.SetTimerActive(7.f);
  RaiseInterstitialClosed();
  EXPECT_EQ(s.TimerActive(), 120.f);
  EXPECT_FALSE(Logged(engine::LogType::Exception).empty()) << "the throwing listener is logged";
  Run(1);
  // 120 from the close less one frame of 0.5 s.
  EXPECT_EQ(s.TimerActive(), 119.5f) << "the service goes on";

  World().Destroy(&s.Owner());
  Run(1);
  EXPECT_EQ(Z::Events::onInterstitialAdClosedEvent().Count(), 0u) << "no handler left behind";
  // Here the lookup returns null for an absent service; the failed joystick lookup in the next
  // test is logged as an error instead.
  EXPECT_EQ(ServiceInterstitial::Container().Resolve(true), nullptr);
}

// The missing joystick interrupts the attempt before the show and before the cooldown is set. The
// timer therefore stays due and goes on falling, and the next frame tries again: two frames, two
// errors.
TEST_F(InterstitialTest, WithoutAJoystickADueAdIsTheLocatorsErrorEachFrameAndIsNotShown) {
  auto& s = Service();
  init.started = true;
  adverts_->interstitialAvailable = true;
  Run(1);
  s.SetTimerActive(0.f);
  Run(2);
  EXPECT_TRUE(Take().empty());
  EXPECT_LT(s.TimerActive(), 0.f);
  const auto errors = Logged(engine::LogType::Exception);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("not registered"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace ads_test
