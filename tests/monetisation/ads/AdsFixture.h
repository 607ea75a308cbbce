/*
 * Puts fakes behind the SDK facades of a test world and gathers what the services ask of them in
 * one log. SetUp builds the fakes and wires them in; a test then creates its services, sets
 * availability and start state, runs frames and compares Take() with the expected lines. The fakes
 * write to the same log by reference, so calls through the facade and through the bridge appear in
 * the order they were made. Reports from the SDK travel the other way, through the static Raise
 * helpers, because showing a fake ad raises nothing by itself.
 */
#pragma once
// The ad services' tests: a world with a scriptable SDK. FakeInitialization
// stands for the bridge's start state, ScriptableAdverts for the ads facade
// (availability set by the test, every call logged), RecordingBridgeAds for the
// bridge's older ads object (which of the two rewarded shows was taken).

#include <string>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "engine/Application.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "monetisation/ads/AdsSdk.h"
#include "sdk/ads/BannerStyle.h"
#include "sdk/ads/IAdverts.h"
#include "sdk/ads/ZephyrKitAds.h"
#include "sdk/core/facades/Events.h"
#include "sdk/core/facades/ZephyrKit.h"
#include "tests/support/EngineTest.h"
#include "world/player/ServiceJoystick.h"

namespace ads_test {

namespace Z = ZephyrGames::ZephyrKit;
namespace A = Zephyr::Sdk::Ads;
using CallLog = std::vector<std::string>;

// One flag answers both state queries. A test can call Start() to raise the event as well, or
// write the flag directly to get an SDK that has started without anyone being told.
class FakeInitialization final : public Z::IZephyrKitInitialization {
 public:
  Z::MulticastEvent<>& Initialized() override { return initialized_; }
  bool IsInitialized() const override { return started; }
  bool IsPreInitializationCompleted() const override { return started; }
  Z::MulticastEvent<>& PreInitializationCompleted() override { return pre_; }
  // Completes without touching the flag or the events, so awaiting it does not start the fake SDK.
  engine::Task<> InitializeAsync() override { co_return; }
  // As the SDK does: the flag, then the event.
  void Start() {
    // A handler of the event may ask IsInitialized() at once; with the order reversed it would
    // still read false.
    started = true;
    initialized_.Raise();
  }
  bool started = false;

 private:
  Z::MulticastEvent<> initialized_, pre_;
};

// Serves the rewarded and the interstitial fake alike. The fakes raise none of these events;
// closes and rewards reach the services through Z::Events instead.
class FullScreenEvents : public A::IRewardedAdEvents {
 public:
  A::AdEvent<const A::AdInfoPtr&, bool>& AdAvailabilityChanged() override { return availability_; }
  A::AdEvent<const A::AdInfoPtr&>& AdShown() override { return shown_; }
  A::AdEvent<const A::AdInfoPtr&>& AdShowFailed() override { return failed_; }
  A::AdEvent<const A::AdInfoPtr&>& AdHidden() override { return hidden_; }
  A::AdEvent<const A::AdInfoPtr&, const A::AdRewardPtr&>& AdRewardEarned() override { return reward_; }

 private:
  A::AdEvent<const A::AdInfoPtr&, bool> availability_;
  A::AdEvent<const A::AdInfoPtr&> shown_, failed_, hidden_;
  A::AdEvent<const A::AdInfoPtr&, const A::AdRewardPtr&> reward_;
};

// The availability flags are read through the owner pointer at each query, so a test can flip one
// between two frames and the next query sees it. They all start false.
class ScriptableAdverts final : public A::IAdverts {
 public:
  explicit ScriptableAdverts(CallLog& log) : rewarded_(log, "rewarded"), interstitial_(log), banner_(log) {}
  bool interstitialAvailable = false;
  bool rewardedAvailable = false;
  bool highValueRewardedAvailable = false;

  A::IRewardedAds& Rewarded() override { return rewarded_; }
  A::IInterstitialAds& Interstitial() override { return interstitial_; }
  A::IBannerAds& Banner() override { return banner_; }

 private:
  // The owner is null until Wire() has run, and both availability queries dereference it. The
  // high-value flag is independent of the normal one, so a test can offer either without the
  // other.
  struct RewardedFake final : A::IRewardedAds {
    RewardedFake(CallLog& l, std::string n) : log(l), name(std::move(n)) {}
    A::IRewardedAdEvents& Events() override { return events; }
    bool IsAdAvailable() override { return owner->rewardedAvailable; }
    bool IsHighValueAdAvailable() override { return owner->highValueRewardedAvailable; }
    // Only logs. A test that needs the reward or the close has to raise it afterwards.
    void ShowAd(const std::string& placement) override { log.push_back(name + " show " + placement); }
    CallLog& log;
    std::string name;
    FullScreenEvents events;
    ScriptableAdverts* owner = nullptr;
  };
  struct InterstitialFake final : A::IInterstitialAds {
    explicit InterstitialFake(CallLog& l) : log(l) {}
    A::IInterstitialAdEvents& Events() override { return events; }
    bool IsAdAvailable() override { return owner->interstitialAvailable; }
    // Fixed at false: the fake offers normal interstitials only.
    bool IsHighValueAdAvailable() override { return false; }
    void ShowAd(const std::string& placement) override { log.push_back("interstitial show " + placement); }
    CallLog& log;
    FullScreenEvents events;
    ScriptableAdverts* owner = nullptr;
  };
  struct BannerEvents final : A::IBannerAdEvents {
    A::AdEvent<const A::AdInfoPtr&>& AdLoaded() override { return loaded; }
    A::AdEvent<const A::AdInfoPtr&>& AdLoadFailed() override { return failed; }
    A::AdEvent<const A::AdInfoPtr&> loaded, failed;
  };
  struct BannerFake final : A::IBannerAds {
    explicit BannerFake(CallLog& l) : log(l) {}
    A::IBannerAdEvents& Events() override { return events; }
    A::IBannerStyle& AdStyle() override { return style; }
    void LoadAd(const std::string& placement) override { log.push_back("banner load " + placement); }
    void ShowAd() override { log.push_back("banner show"); }
    void HideAd() override { log.push_back("banner hide"); }
    A::RectInt GetAdRect() override { return {}; }
    void DestroyAd() override { log.push_back("banner destroy"); }
    CallLog& log;
    BannerEvents events;
    A::BannerStyle style;
  };

 public:
  // Has to run before the first availability query, as the nested fakes cannot reach the flags
  // without it. The banner fake has no availability to look up and needs no owner.
  void Wire() {
    rewarded_.owner = this;
    interstitial_.owner = this;
  }

 private:
  RewardedFake rewarded_;
  InterstitialFake interstitial_;
  BannerFake banner_;
};

// The bridge's older ads object with its two rewarded shows told apart.
class RecordingBridgeAds final : public Z::IZephyrKitAds {
 public:
  explicit RecordingBridgeAds(CallLog& log) : log_(log) {}
  // The id is added only when it is not empty, so a show without one logs just "rv show
  // Upgrade_till_2". The base call then carries the show on, and the rewarded tests expect a
  // second line, "rewarded show Upgrade_till_2", from the facade's fake.
  void ShowRewardedVideoAd(const std::string& placementName, const std::string& placementId) override {
    log_.push_back("rv show " + placementName + (placementId.empty() ? "" : " id " + placementId));
    Z::IZephyrKitAds::ShowRewardedVideoAd(placementName, placementId);
  }
  void ShowHighValueRewardedVideoAd(const std::string& placementName) override {
    log_.push_back("hv show " + placementName);
    Z::IZephyrKitAds::ShowHighValueRewardedVideoAd(placementName);
  }
  // Unlike the shows, the two loads stop here: they are logged and not passed to the base class.
  void LoadHighValueRewardedVideoAd() override { log_.push_back("hv load rewarded"); }
  void LoadHighValueInterstitial() override { log_.push_back("hv load interstitial"); }

 private:
  CallLog& log_;
};

class AdsTest : public brio::testing::EngineTest {
 protected:
  // The base class goes first because it sets up the world. Wire() comes before WireSdk() so that
  // the adverts fake is complete by the time the facades can hand it out.
  void SetUp() override {
    EngineTest::SetUp();
    adverts_ = std::make_shared<ScriptableAdverts>(calls);
    adverts_->Wire();
    WireSdk();
  }
  // The fakes into this world's SDK facades (again after a restart).
  void WireSdk() {
    // The initialization and the bridge ads are passed as plain pointers to members of this
    // fixture, which keeps owning them. After a restart, call this before creating services, or
    // they come up against facades without the fakes.
    Z::ZephyrKit::SetAds(adverts_);
    Z::ZephyrKit::SetBridge(nullptr, &init);
    Monetisation::Ads::UseBridgeAds(&bridgeAds_);
  }
  void TearDown() override {
    // The world ends first: its services unsubscribe while the fakes still live.
    world_.reset();
    EngineTest::TearDown();
  }

  // Writes the level after creation, so it replaces any stored progress. A test that wants the
  // stored value must create its node without this helper, as the banner tests do for their
  // first-banner node.
  Core::Progression::ProgressionNode* Node(const std::string& guid, int level) {
    auto* n = World().CreateAsset<Core::Progression::ProgressionNode>(guid, [&](auto& node) { node.guid = guid; });
    n->Progress.SetValue(level);
    return n;
  }
  // Not part of SetUp: a test that expects an interstitial to be shown has to create the joystick
  // itself.
  World::Player::ServiceJoystick& Joystick() {
    return World().CreateObject("Joystick")->AddComponent<World::Player::ServiceJoystick>();
  }
  // Frames of `dt` seconds (real and unscaled alike).
  void Run(int frames, double dt = 0.5) { World().Frames(frames, dt); }
  // The calls logged since the last Take.
  CallLog Take() {
    CallLog out;
    // The swap empties the log in place, so the references held by the fakes stay valid and the
    // next Take starts from nothing.
    out.swap(calls);
    return out;
  }
  static void RaiseInterstitialClosed() { Z::Events::onInterstitialAdClosedEvent().Raise(Z::AdInfo{}); }
  // The payloads are default-constructed; with them the rewarded tests see their callbacks paid
  // with the id "impression".
  static void RaiseRewarded() { Z::Events::onRewardedVideoAdRewardedEvent().Raise(Z::VideoAdReward{}, Z::AdInfo{}); }
  static void RaiseRewardedClosed() { Z::Events::onRewardedVideoAdClosedEvent().Raise(Z::AdInfo{}); }

  CallLog calls;
  FakeInitialization init;
  std::shared_ptr<ScriptableAdverts> adverts_;

 private:
  // Declared after the log it refers to, so it is destroyed before it.
  RecordingBridgeAds bridgeAds_{calls};
};

}  // namespace ads_test
