/*
 * Config structs carry the thresholds, AdPolicies::FromConfig turns them into groups of small
 * policy objects, and PolicyAdBlocker puts those groups to a shared game state. TypedAdBlocker
 * narrows a blocker to one ad type for callers that deal with a single format. A set is constant
 * once it is in use, so a config change swaps in a new one instead of editing it. Until the first
 * set arrives, PolicyAdBlocker refuses.
 */
#pragma once
// Ad policies: per format, whether an ad may be preloaded and whether one may be
// shown, built from "sdk-ad-policies" and asked against the ad game state. The
// whole mechanism is off by default (UseAdPolicies false): then everything is
// allowed. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/ads/GameState.h"
#include "sdk/config/ConfigHandle.h"
#include "sdk/config/Serialization.h"

namespace Zephyr::Sdk::Ads {

// Numbers are whole seconds or level counts.
struct InterstitialAdPolicyConfig {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Ads.InterstitialAdPolicyConfig";
  bool AllowAds = true;
  // Counted from startup and used in the first session in place of ShowBootDelay.
  int ShowOnboardingBootDelay = 300;
  int ShowBootDelay = 0;
  // Measured from the last interstitial.
  int ShowFrequencySeconds = 90;
  // Measured from the last rewarded video and applied together with ShowFrequencySeconds. An
  // interstitial at 100 seconds and a rewarded video at 150 allow the next interstitial from 240,
  // not 190.
  int ShowDelayAfterRv = 90;
  // Levels to complete after the last rewarded video; 0 asks for none.
  int ShowLevelsAfterRv = 0;
  // Compared with the completed level count itself, not with a count since the last ad. The first
  // session uses this one, later sessions ShowFinishLevels.
  int ShowOnboardingFinishLevels = 0;
  int ShowFinishLevels = 0;
  // Levels to complete between two interstitials, required in addition to the wait in seconds.
  int ShowFrequencyLevels = 0;
  int PreloadOnboardingBootDelay = 0;
  int PreloadBootDelay = 0;
  // Pairs each name with its member. The strings do not follow the C++ names, so renaming a member
  // leaves the listed name unchanged, and a new field needs its own entry to be listed.
  static void DescribeMembers(Configuration::MemberList<InterstitialAdPolicyConfig>& m) {
    using C = InterstitialAdPolicyConfig;
    m.Field("AllowAds", &C::AllowAds);
    m.Field("ShowOnboardingBootDelay", &C::ShowOnboardingBootDelay);
    m.Field("ShowBootDelay", &C::ShowBootDelay);
    m.Field("ShowFrequencySeconds", &C::ShowFrequencySeconds);
    m.Field("ShowDelayAfterRv", &C::ShowDelayAfterRv);
    m.Field("ShowLevelsAfterRv", &C::ShowLevelsAfterRv);
    m.Field("ShowOnboardingFinishLevels", &C::ShowOnboardingFinishLevels);
    m.Field("ShowFinishLevels", &C::ShowFinishLevels);
    m.Field("ShowFrequencyLevels", &C::ShowFrequencyLevels);
    m.Field("PreloadOnboardingBootDelay", &C::PreloadOnboardingBootDelay);
    m.Field("PreloadBootDelay", &C::PreloadBootDelay);
  }
};

struct RewardedAdPolicyConfig {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Ads.RewardedAdPolicyConfig";
  bool AllowAds = true;
  // A cooldown starts at each multiple of this count, so at 50, 100 and so on; 0 turns it off.
  int ShowImprLimit = 50;
  // Seconds that must be exceeded after the impression that reached the limit.
  int ShowImprLimitCooldown = 300;
  int PreloadOnboardingBootDelay = 0;
  int PreloadBootDelay = 0;
  static void DescribeMembers(Configuration::MemberList<RewardedAdPolicyConfig>& m) {
    using C = RewardedAdPolicyConfig;
    m.Field("AllowAds", &C::AllowAds);
    m.Field("ShowImprLimit", &C::ShowImprLimit);
    m.Field("ShowImprLimitCooldown", &C::ShowImprLimitCooldown);
    m.Field("PreloadOnboardingBootDelay", &C::PreloadOnboardingBootDelay);
    m.Field("PreloadBootDelay", &C::PreloadBootDelay);
  }
};

struct BannerAdPolicyConfig {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Ads.BannerAdPolicyConfig";
  bool AllowAds = true;
  // There is no counterpart for later sessions, where a banner may be shown without any boot
  // delay.
  int ShowOnboardingBootDelay = 400;
  int PreloadOnboardingBootDelay = 0;
  int PreloadBootDelay = 0;
  static void DescribeMembers(Configuration::MemberList<BannerAdPolicyConfig>& m) {
    using C = BannerAdPolicyConfig;
    m.Field("AllowAds", &C::AllowAds);
    m.Field("ShowOnboardingBootDelay", &C::ShowOnboardingBootDelay);
    m.Field("PreloadOnboardingBootDelay", &C::PreloadOnboardingBootDelay);
    m.Field("PreloadBootDelay", &C::PreloadBootDelay);
  }
};

// "sdk-ad-policies"
struct AdPolicyConfig {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Ads.AdPolicyConfig";
  // While this is false the AllowAds switches have no effect either.
  bool UseAdPolicies = false;
  BannerAdPolicyConfig BannerAdPolicies;
  RewardedAdPolicyConfig RewardedAdPolicies;
  InterstitialAdPolicyConfig InterstitialAdPolicies;
  static void DescribeMembers(Configuration::MemberList<AdPolicyConfig>& m) {
    m.Field("UseAdPolicies", &AdPolicyConfig::UseAdPolicies);
    m.Field("BannerAdPolicies", &AdPolicyConfig::BannerAdPolicies);
    m.Field("RewardedAdPolicies", &AdPolicyConfig::RewardedAdPolicies);
    m.Field("InterstitialAdPolicies", &AdPolicyConfig::InterstitialAdPolicies);
  }
};

// One condition on the game state. It may be asked repeatedly, for a decision and again for the
// refusal message, so IsAdAllowed is const and should not count or remember calls.
class IAdPolicy {
 public:
  virtual ~IAdPolicy() = default;
  // Used as a line of the refusal message, so it should make sense without further context.
  virtual std::string Description() const = 0;
  virtual bool IsAdAllowed(const IGameState& state) const = 0;
};

// Ignores the game state: the answer stays the same for the life of a set and changes only when a
// new set is built.
class FeatureTogglePolicy final : public IAdPolicy {
 public:
  explicit FeatureTogglePolicy(bool enabled) : Enabled(enabled) {}
  std::string Description() const override { return "Ad is disabled"; }
  bool IsAdAllowed(const IGameState&) const override { return Enabled; }
  bool Enabled;
};

class GameStartupDelayPolicy final : public IAdPolicy {
 public:
  explicit GameStartupDelayPolicy(TimeSpan delay) : Delay(delay) {}
  std::string Description() const override;
  bool IsAdAllowed(const IGameState& state) const override;
  TimeSpan Delay;
};

class XLevelsCompletedPolicy final : public IAdPolicy {
 public:
  explicit XLevelsCompletedPolicy(int levels) : LevelsToComplete(levels) {}
  std::string Description() const override;
  bool IsAdAllowed(const IGameState& state) const override;
  int LevelsToComplete;
};

// Type names the ad whose last impression is timed, which need not be the ad being asked for: the
// interstitial group holds one for interstitials and one for rewarded videos.
class TimeSinceLastAdPolicy final : public IAdPolicy {
 public:
  TimeSinceLastAdPolicy(AdType type, TimeSpan delay) : Type(type), DelayDuration(delay) {}
  std::string Description() const override;
  bool IsAdAllowed(const IGameState& state) const override;
  AdType Type;
  TimeSpan DelayDuration;
};

// Type works as in TimeSinceLastAdPolicy, but the distance is the difference between the completed
// level count now and at that impression.
class LevelsSinceLastAdPolicy final : public IAdPolicy {
 public:
  LevelsSinceLastAdPolicy(AdType type, int levels) : Type(type), LevelsToComplete(levels) {}
  std::string Description() const override;
  bool IsAdAllowed(const IGameState& state) const override;
  AdType Type;
  int LevelsToComplete;
};

// Lets impressions run freely until their count reaches a multiple of the limit, then demands a
// pause since the latest one.
class CooldownOnXImpressionsPolicy final : public IAdPolicy {
 public:
  CooldownOnXImpressionsPolicy(AdType type, int impressions, TimeSpan cooldown)
      : Type(type), ImpressionsToCooldown(impressions), CooldownDuration(cooldown) {}
  std::string Description() const override;
  bool IsAdAllowed(const IGameState& state) const override;
  AdType Type;
  int ImpressionsToCooldown;
  TimeSpan CooldownDuration;
};

using AdPolicyPtr = std::shared_ptr<const IAdPolicy>;

struct AdPolicyGroup {
  // The type is qualified because the member has the same name as its class. A null pointer counts
  // as allowed.
  std::shared_ptr<const Ads::FeatureTogglePolicy> FeatureTogglePolicy;
  // Every policy in the list must allow, and they are asked in order until one refuses.
  std::vector<AdPolicyPtr> CanShowPolicies;
  std::vector<AdPolicyPtr> CanPreloadPolicies;
};

struct AdPolicies {
  bool UseAdPolicies = false;
  // While policies are in use, a type without a group is allowed. FromConfig fills in Banner,
  // Interstitial and RewardedVideo.
  std::map<AdType, AdPolicyGroup> AdPolicyGroups;

  // The session flag only selects values here and is not stored, so a change of session needs a
  // new set.
  static AdPolicies FromConfig(const AdPolicyConfig& config, bool isFirstGameSession);
};

class IAdBlocker {
 public:
  virtual ~IAdBlocker() = default;
  // Asks for the feature toggle alone; PolicyAdBlocker includes the same test in its preload and
  // show answers.
  virtual bool IsAdTypeAllowed(AdType type) const = 0;
  virtual bool CanPreloadAd(AdType type) const = 0;
  virtual bool CanShowAd(AdType type) const = 0;
  virtual std::string CreateCannotShowAdMessage(AdType type) const = 0;
};

class PolicyAdBlocker final : public IAdBlocker {
 public:
  explicit PolicyAdBlocker(std::shared_ptr<const IGameState> gameState);
  ~PolicyAdBlocker() override;
  // Copying is ruled out because the update callback holds this object's address and one
  // subscription id must be removed exactly once.
  PolicyAdBlocker(const PolicyAdBlocker&) = delete;
  PolicyAdBlocker& operator=(const PolicyAdBlocker&) = delete;

  bool IsAdTypeAllowed(AdType type) const override;
  bool CanPreloadAd(AdType type) const override;
  bool CanShowAd(AdType type) const override;
  std::string CreateCannotShowAdMessage(AdType type) const override;

  // Replaces the whole set in one step.
  void SetPolicies(AdPolicies policies) { _adPolicies = std::make_shared<const AdPolicies>(std::move(policies)); }
  // False until the first set is applied. While it is false the three questions are all answered
  // with no, even though the mechanism is off by default.
  bool HasPolicies() const { return _adPolicies != nullptr; }

  // Applies the handle's config now and again on every update it announces
  // (adopting the update first). The handle is kept.
  void FollowConfig(std::shared_ptr<Configuration::IConfigHandle<AdPolicyConfig>> handle);

 private:
  // Points to a constant set that is replaced as a whole, so no question sees a half-built one.
  std::shared_ptr<const AdPolicies> _adPolicies;
  std::shared_ptr<const IGameState> _gameState;
  // Kept so that updates can read it again and the destructor can unsubscribe from it.
  std::shared_ptr<Configuration::IConfigHandle<AdPolicyConfig>> _handle;
  // Meaningful only while _handle is set, which is what the code tests before removing it.
  Foundation::SubscriptionId _subscription = 0;
};

class ITypedAdBlocker {
 public:
  virtual ~ITypedAdBlocker() = default;
  virtual bool IsAdAllowed() const = 0;
  virtual bool CanPreloadAd() const = 0;
  virtual bool CanShowAd() const = 0;
  virtual std::string CreateCannotShowAdMessage() const = 0;
};

// Holds no answers of its own, so a new policy set in the shared blocker shows at the next call.
class TypedAdBlocker final : public ITypedAdBlocker {
 public:
  // The blocker must not be null, as the methods call through it without a test. Sharing ownership
  // keeps it alive as long as this object.
  TypedAdBlocker(std::shared_ptr<const IAdBlocker> blocker, AdType type) : _blocker(std::move(blocker)), _type(type) {}
  bool IsAdAllowed() const override { return _blocker->IsAdTypeAllowed(_type); }
  bool CanPreloadAd() const override { return _blocker->CanPreloadAd(_type); }
  bool CanShowAd() const override { return _blocker->CanShowAd(_type); }
  std::string CreateCannotShowAdMessage() const override { return _blocker->CreateCannotShowAdMessage(_type); }

 private:
  std::shared_ptr<const IAdBlocker> _blocker;
  AdType _type;
};

}  // namespace Zephyr::Sdk::Ads
