/*
 * Fetches a pre-bid for a unit before its mediation load and attaches the outcome to that unit.
 * The load hooks look up the format's own id in the manifest, build a request, wait in
 * ExecuteBidRequest and pass the result to HandOn. They ask for nothing until Initialize has set
 * _initialized, so it has to succeed before the loads that should carry a bid. Interstitial and
 * rewarded loads share VideoPreBid, which remembers the units already requested in one set per
 * format.
 */
#include "sdk/ads/mediation/PreBidAdMonitor.h"

#include <mutex>

#include "engine/Completion.h"
#include "platform/mediation/MediationSdk.h"
#include "sdk/core/facades/ZephyrKitManifest.h"
#include "sdk/core/foundation/ReflectionUtility.h"

namespace Zephyr::Sdk::Mediation::PreBid {

namespace Sdk = platform::prebid;
using platform::mediation::AdFormat;
using platform::mediation::MediationSdk;

PreBidAdMonitor::PreBidAdMonitor() : _logger(Logging::LoggerFactory::Create(kFullTypeName)) {}

// Platform overrides the application's own platform when set; anything but Android and iOS gives
// none before the manifest is read. With Platform at IOs, Slot::Rewarded reads
// "s_ios_rewarded_video_ad_unit_id" in the section kManifestSection. Callers tell none from an
// empty text, tracing the first and warning of the second.
std::optional<std::string> PreBidAdMonitor::Lookup(Slot slot) const {
  const TargetRuntimePlatform platform = Platform.value_or(Foundation::ApplicationInfo::GetTargetRuntimePlatform());
  if (platform != TargetRuntimePlatform::Android && platform != TargetRuntimePlatform::IOs) return std::nullopt;
  const bool android = platform == TargetRuntimePlatform::Android;
  std::string_view key;
  switch (slot) {
    case Slot::App:
      key = android ? "s_android_app_id" : "s_ios_app_id";
      break;
    case Slot::Banner:
      key = android ? "s_android_banner_ad_unit_id" : "s_ios_banner_ad_unit_id";
      break;
    case Slot::Interstitial:
      key = android ? "s_android_interstitial_ad_unit_id" : "s_ios_interstitial_ad_unit_id";
      break;
    case Slot::Rewarded:
      key = android ? "s_android_rewarded_video_ad_unit_id" : "s_ios_rewarded_video_ad_unit_id";
      break;
  }
  std::string value;
  if (!ZephyrGames::ZephyrKit::ZephyrKitManifestConfiguration::TryGetString(value, {kManifestSection, key}))
    return std::nullopt;
  return value;
}

engine::Task<> PreBidAdMonitor::Initialize() {
  if (_initialized) co_return;
  const auto appId = Lookup(Slot::App);
  if (!appId) {
    _logger->LogTrace("Could not find the pre-bid App ID in manifest. Skipping initialization...");
    co_return;
  }
  if (appId->empty()) {
    _logger->LogWarning("The pre-bid App ID is empty. Skipping initialization...");
    co_return;
  }
  Sdk::PreBidSdk::Start(*appId);
  if (Foundation::ApplicationInfo::IsDevelopmentBuild()) {
    Sdk::PreBidSdk::SetLogging(true);
    Sdk::PreBidSdk::SetTestMode(true);
  }
  // Set only after Start has returned, so a call that found no usable app id leaves it false and a
  // later call reads the manifest again. Once set, further calls return at the top and Start is
  // not repeated.
  _initialized = true;
  _logger->LogTrace("Initialized");
}

engine::Task<> PreBidAdMonitor::BeforeAdLoadAsync(const std::string& bannerAdId, const IReadOnlyBannerStyle&) {
  // The copy lives in the coroutine's frame, so the id stays usable after the wait for the bid
  // even if the caller's string is gone by then.
  const std::string unit = bannerAdId;
  const auto slot = Lookup(Slot::Banner);
  if (!slot) {
    _logger->LogTrace("Cannot find banner ad unit id in manifest. Skipping load...");
    co_return;
  }
  if (slot->empty()) {
    _logger->LogWarning("Pre-bid Banner Ad Unit ID is empty. Skipping load...");
    co_return;
  }
  if (!_initialized) co_return;  // nobody would ever answer the bid
  _logger->LogTrace("Loading banner " + unit + "...");
  // Two ids are in play: the bid is requested for the manifest's unit (*slot), while its outcome
  // is attached to the mediation unit being loaded.
  auto request = Sdk::BidRequest::CreateBanner(320, 50, *slot, Sdk::kMediationNetworkMarker);
  auto bid = ExecuteBidRequest(request);
  const PreBidResponse outcome = co_await bid;
  HandOn(AdFormat::Banner, unit, outcome);
}

engine::Task<> PreBidAdMonitor::BeforeInterstitialAdLoadAsync(const std::string& interstitialAdId) {
  return VideoPreBid(interstitialAdId, false);
}

engine::Task<> PreBidAdMonitor::BeforeRewardedAdLoadAsync(const std::string& rewardedVideoAdId) {
  return VideoPreBid(rewardedVideoAdId, true);
}

engine::Task<> PreBidAdMonitor::VideoPreBid(std::string adUnitId, bool rewarded) {
  auto& requested = rewarded ? _rewardedVideoFirstLoadRequested : _interstitialFirstLoadRequested;
  // A load that comes before the start returns without being recorded, so it does not use up the
  // unit's one bid: the unit's next load after Initialize still asks.
  if (requested.contains(adUnitId) || !_initialized) co_return;
  // Before any wait: a unit is bid once, whatever comes of it.
  requested.insert(adUnitId);
  const auto slot = Lookup(rewarded ? Slot::Rewarded : Slot::Interstitial);
  const char* name = rewarded ? "rewarded video" : "interstitial";
  if (!slot) {
    _logger->LogTrace(std::string("Cannot find ") + name + " ad unit id in manifest. Skipping load...");
    co_return;
  }
  if (slot->empty()) {
    _logger->LogWarning(rewarded ? "Pre-bid Rewarded Video Ad Unit ID is empty. Skipping load..."
                                 : "Pre-bid Interstitial Ad Unit ID is empty. Skipping load...");
    co_return;
  }
  _logger->LogTrace(std::string("Loading ") + name + " " + adUnitId + "...");
  auto request = Sdk::BidRequest::CreateVideo(320, 480, *slot, Sdk::kMediationNetworkMarker);
  auto bid = ExecuteBidRequest(request);
  const PreBidResponse outcome = co_await bid;
  HandOn(rewarded ? AdFormat::Rewarded : AdFormat::Interstitial, adUnitId, outcome);
}

// With neither field set, as after a time-out, no parameter is written.
void PreBidAdMonitor::HandOn(AdFormat format, const std::string& adUnitId, const PreBidResponse& outcome) {
  if (outcome.AdError) {
    MediationSdk::SetLocalExtraParameter(format, adUnitId, std::string(kErrorKey), outcome.AdError->native);
  } else if (outcome.AdResponse) {
    MediationSdk::SetLocalExtraParameter(format, adUnitId, std::string(kResponseKey), outcome.AdResponse->native);
  }
}

engine::Task<PreBidResponse> PreBidAdMonitor::ExecuteBidRequest(std::shared_ptr<Sdk::BidRequest> request) {
  _logger->LogTrace("Executing AdRequest: " + request->ClassName());
  struct Answer {
    bool timedOut = false;
    PreBidResponse response;
  };
  // The callbacks may come on any thread: they only complete; the rest runs on the main thread.
  engine::Completion<Answer> answered;
  // Success, failure and the timer race for one completion, and the first TrySetResult wins. Both
  // callbacks are added before Send so that even an immediate answer is caught.
  request->AddFailureCallback([answered](const Sdk::BidError& e) mutable {
    Answer a;
    a.response.AdError = e;
    answered.TrySetResult(a);
  });
  request->AddSuccessCallback([answered](const Sdk::BidResponse& r) mutable {
    Answer a;
    a.response.AdResponse = r;
    answered.TrySetResult(a);
  });
  engine::CancelSource timerCancel;
  const double timeout = BidTimeoutSeconds;
  // The timer takes all it needs as by-value parameters, so its own frame holds them and it can
  // outlast this function.
  auto timer = [](engine::Completion<Answer> c, double seconds, engine::CancelToken token) -> engine::Task<> {
    auto wait = engine::Delay(seconds, engine::TimeKind::Real, token);
    co_await wait;
    c.TrySetResult(Answer{true, {}});
  };
  engine::Spawn(timer(answered, timeout, timerCancel.Token()));
  try {
    request->Send();
  } catch (...) {
    // Nobody will await the answer once Send has thrown, so the timer is stopped before the
    // exception goes on to the load hook.
    timerCancel.Cancel();
    throw;
  }
  const Answer a = co_await answered;
  timerCancel.Cancel();
  // With BidTimeoutSeconds at 3 and no answer by then, the timer completes with timedOut true and
  // an empty response is returned. A bid arriving at second 4 finds the completion already set and
  // is dropped.
  if (a.timedOut) {
    _logger->LogWarning("The bid did not answer in time; the load goes on without it.");
  } else if (a.response.AdError) {
    _logger->LogTrace("Ad load error: " + a.response.AdError->message);
  } else {
    _logger->LogTrace("Ad load succeed");
  }
  co_return a.response;
}

void RegisterPreBidTypes() {
  static std::once_flag once;
  // Repeated or concurrent calls register the type once, under the monitor interfaces of all three
  // formats.
  std::call_once(once, [] {
    Foundation::ReflectionUtility::Register<PreBidAdMonitor, IInterstitialAdMonitor, IRewardedAdMonitor, IBannerAdMonitor>(
        std::string(PreBidAdMonitor::kFullTypeName));
  });
}

}  // namespace Zephyr::Sdk::Mediation::PreBid
