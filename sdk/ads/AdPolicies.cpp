/*
 * Turns configured seconds and level counts into policy objects per ad type and evaluates them
 * against the game state. FromConfig builds the set, and PolicyAdBlocker holds it and answers from
 * it. The policies store only thresholds and read clock, levels and impressions at each question,
 * so an answer can change without a rebuild. Whether this is the first session is settled when the
 * set is built.
 */
#include "sdk/ads/AdPolicies.h"

#include "sdk/core/foundation/Format.h"

namespace Zephyr::Sdk::Ads {

using Foundation::Format;

namespace {

// A TimeSpan holds ten million units per second, so 90 becomes 900000000. The cast comes before
// the multiplication because 300 seconds, 3000000000 units, would not fit a 32-bit int.
TimeSpan Seconds(int seconds) { return TimeSpan{static_cast<std::int64_t>(seconds) * 10000000}; }

// Time since the type's last impression, when it has one.
bool SinceLast(const IGameState& state, AdType type, TimeSpan& elapsed, GameSessionSnapshot& snapshot) {
  // On false, elapsed is left as the caller set it and must not be used as a measured time.
  if (!state.TryGetLastImpressionGameSnapshot(type, snapshot)) return false;
  // An impression at 100 seconds asked about at 160 gives 60 seconds.
  elapsed = state.GameClock().TimeSinceStartup() - snapshot.TimeSinceGameLaunch;
  return true;
}

// An empty list allows, which is what the banner's show list relies on after the first session.
bool AllAllow(const std::vector<AdPolicyPtr>& policies, const IGameState& state) {
  for (const auto& p : policies)
    if (!p->IsAdAllowed(state)) return false;  // the first refusal ends the test
  return true;
}

}  // namespace

std::string GameStartupDelayPolicy::Description() const {
  return Format("Game startup delay ({0})", FormatTimeSpanG(Delay));
}
bool GameStartupDelayPolicy::IsAdAllowed(const IGameState& state) const {
  // The bound is inclusive, so a delay of 0 passes from the start.
  return state.GameClock().TimeSinceStartup() >= Delay;
}

std::string XLevelsCompletedPolicy::Description() const { return Format("Level startup delay ({0})", LevelsToComplete); }
bool XLevelsCompletedPolicy::IsAdAllowed(const IGameState& state) const {
  return state.LevelCompletedCount() >= LevelsToComplete;
}

std::string TimeSinceLastAdPolicy::Description() const {
  return Format("Cannot show {0} seconds after {1}.", TotalSeconds(DelayDuration), AdTypeName(Type));
}
bool TimeSinceLastAdPolicy::IsAdAllowed(const IGameState& state) const {
  TimeSpan elapsed{0};
  GameSessionSnapshot snapshot;
  // With no impression of this type yet there is nothing to wait for.
  if (!SinceLast(state, Type, elapsed, snapshot)) return true;
  return elapsed >= DelayDuration;
}

std::string LevelsSinceLastAdPolicy::Description() const {
  return Format("Complete {0} levels since last {1} impression", LevelsToComplete, AdTypeName(Type));
}
bool LevelsSinceLastAdPolicy::IsAdAllowed(const IGameState& state) const {
  GameSessionSnapshot snapshot;
  if (!state.TryGetLastImpressionGameSnapshot(Type, snapshot)) return true;
  // An impression recorded at 4 completed levels with 3 required allows again at 7. A requirement
  // of 0 is met at once.
  return state.LevelCompletedCount() - snapshot.LevelsCompleted >= LevelsToComplete;
}

std::string CooldownOnXImpressionsPolicy::Description() const {
  return Format("Cooldown every {0} {1} ({2})", ImpressionsToCooldown, AdTypeName(Type), FormatTimeSpanG(CooldownDuration));
}
// The wait applies only while the impression count is a multiple of the limit. With 50 and 300
// seconds, the 50th impression blocks until more than 300 seconds have passed, while counts of 49
// or 51 do not block.
bool CooldownOnXImpressionsPolicy::IsAdAllowed(const IGameState& state) const {
  // Zero turns the cooldown off and also keeps the remainder below from dividing by zero.
  if (ImpressionsToCooldown == 0) return true;
  TimeSpan elapsed{0};
  GameSessionSnapshot snapshot;
  if (!SinceLast(state, Type, elapsed, snapshot)) return true;
  if (state.GetAdImpressionCount(Type) % ImpressionsToCooldown != 0) return true;
  return elapsed > CooldownDuration;  // strictly
}

// In a first session the onboarding values replace the ordinary ones; the two are not added.
AdPolicies AdPolicies::FromConfig(const AdPolicyConfig& config, bool first) {
  AdPolicies result;
  result.UseAdPolicies = config.UseAdPolicies;
  auto startup = [](int seconds) { return std::make_shared<GameStartupDelayPolicy>(Seconds(seconds)); };

  const BannerAdPolicyConfig& b = config.BannerAdPolicies;
  AdPolicyGroup banner;
  banner.FeatureTogglePolicy = std::make_shared<Ads::FeatureTogglePolicy>(b.AllowAds);
  banner.CanPreloadPolicies = {startup(first ? b.PreloadOnboardingBootDelay : b.PreloadBootDelay)};
  // In later sessions the show list stays empty, so only the feature toggle can hold back a
  // banner.
  if (first) banner.CanShowPolicies = {startup(b.ShowOnboardingBootDelay)};

  const InterstitialAdPolicyConfig& i = config.InterstitialAdPolicies;
  AdPolicyGroup interstitial;
  interstitial.FeatureTogglePolicy = std::make_shared<Ads::FeatureTogglePolicy>(i.AllowAds);
  interstitial.CanPreloadPolicies = {startup(first ? i.PreloadOnboardingBootDelay : i.PreloadBootDelay)};
  // All of these must pass. With the default config, a later session waits 90 seconds after an
  // interstitial and 90 after a rewarded video, and a first session also waits until 300 seconds
  // after startup. The order here is the order of the lines in the refusal message.
  interstitial.CanShowPolicies = {
      startup(first ? i.ShowOnboardingBootDelay : i.ShowBootDelay),
      std::make_shared<TimeSinceLastAdPolicy>(AdType::Interstitial, Seconds(i.ShowFrequencySeconds)),
      std::make_shared<LevelsSinceLastAdPolicy>(AdType::Interstitial, i.ShowFrequencyLevels),
      std::make_shared<TimeSinceLastAdPolicy>(AdType::RewardedVideo, Seconds(i.ShowDelayAfterRv)),
      std::make_shared<LevelsSinceLastAdPolicy>(AdType::RewardedVideo, i.ShowLevelsAfterRv),
      std::make_shared<XLevelsCompletedPolicy>(first ? i.ShowOnboardingFinishLevels : i.ShowFinishLevels),
  };

  const RewardedAdPolicyConfig& r = config.RewardedAdPolicies;
  AdPolicyGroup rewarded;
  rewarded.FeatureTogglePolicy = std::make_shared<Ads::FeatureTogglePolicy>(r.AllowAds);
  rewarded.CanPreloadPolicies = {startup(first ? r.PreloadOnboardingBootDelay : r.PreloadBootDelay)};
  rewarded.CanShowPolicies = {
      std::make_shared<CooldownOnXImpressionsPolicy>(AdType::RewardedVideo, r.ShowImprLimit, Seconds(r.ShowImprLimitCooldown))};

  result.AdPolicyGroups[AdType::Banner] = std::move(banner);
  result.AdPolicyGroups[AdType::Interstitial] = std::move(interstitial);
  result.AdPolicyGroups[AdType::RewardedVideo] = std::move(rewarded);
  return result;
}

PolicyAdBlocker::PolicyAdBlocker(std::shared_ptr<const IGameState> gameState) : _gameState(std::move(gameState)) {}

PolicyAdBlocker::~PolicyAdBlocker() {
  // The subscribed callback captures this object, so it must be gone before the object is.
  if (_handle) _handle->RemoveUpdateAvailable(_subscription);
}

// No set yet means refused. A switched-off mechanism or a type without a group means allowed, and
// otherwise only the toggle counts, with a null toggle allowing.
bool PolicyAdBlocker::IsAdTypeAllowed(AdType type) const {
  if (!_adPolicies) return false;
  if (!_adPolicies->UseAdPolicies) return true;
  auto it = _adPolicies->AdPolicyGroups.find(type);
  if (it == _adPolicies->AdPolicyGroups.end()) return true;
  return !it->second.FeatureTogglePolicy || it->second.FeatureTogglePolicy->IsAdAllowed(*_gameState);
}

bool PolicyAdBlocker::CanPreloadAd(AdType type) const {
  if (!_adPolicies) return false;
  if (!_adPolicies->UseAdPolicies) return true;
  auto it = _adPolicies->AdPolicyGroups.find(type);
  if (it == _adPolicies->AdPolicyGroups.end()) return true;
  return IsAdTypeAllowed(type) && AllAllow(it->second.CanPreloadPolicies, *_gameState);
}

bool PolicyAdBlocker::CanShowAd(AdType type) const {
  if (!_adPolicies) return false;
  if (!_adPolicies->UseAdPolicies) return true;
  auto it = _adPolicies->AdPolicyGroups.find(type);
  if (it == _adPolicies->AdPolicyGroups.end()) return true;
  // The toggle is asked first. The preload policies play no part in showing.
  return IsAdTypeAllowed(type) && AllAllow(it->second.CanShowPolicies, *_gameState);
}

std::string PolicyAdBlocker::CreateCannotShowAdMessage(AdType type) const {
  if (!_adPolicies) return "PolicyAdBlocker is not initialized.";
  auto it = _adPolicies->AdPolicyGroups.find(type);
  if (it == _adPolicies->AdPolicyGroups.end()) return "No policies are defined for this ad type. Something went wrong.";
  std::string message;
  // Unlike AllAllow this does not stop at the first refusal: each refusing policy adds one line.
  auto add = [&](const std::vector<AdPolicyPtr>& policies) {
    for (const auto& p : policies) {
      if (p->IsAdAllowed(*_gameState)) continue;
      if (!message.empty()) message += "\n";
      message += p->Description();
    }
  };
  add(it->second.CanShowPolicies);
  add(it->second.CanPreloadPolicies);
  return message;
}

void PolicyAdBlocker::FollowConfig(std::shared_ptr<Configuration::IConfigHandle<AdPolicyConfig>> handle) {
  // The old subscription is dropped while its id is still known, since _subscription is
  // overwritten below.
  if (_handle) _handle->RemoveUpdateAvailable(_subscription);
  _handle = std::move(handle);
  // A null handle ends the following, but the policies applied last stay in force.
  if (!_handle) return;
  auto apply = [this] {
    // The update is adopted before Config() is read, so the set is built from the new values.
    _handle->UpdateConfig();
    SetPolicies(AdPolicies::FromConfig(_handle->Config(), _gameState->IsFirstGameSession()));
  };
  _subscription = _handle->AddUpdateAvailable(apply);
  // The first set is built right here, so the blocker has policies when this returns.
  apply();
}

}  // namespace Zephyr::Sdk::Ads
