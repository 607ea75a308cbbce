#pragma once
// The ad network pre-bid: a load monitor of all three formats that starts the
// ad network's pre-bid SDK with the manifest's app id and, before a mediation
// load, asks for a bid and hands its outcome (a native response or error) to
// the mediation SDK as a local extra parameter of the unit about to load.
// Banners are bid before every load while the pre-bid SDK is started (a bid
// before the start could never be answered); interstitial and rewarded units
// only before their first load, and that bid's parameter stays on their later
// loads. A bid that does not answer within BidTimeoutSeconds lets the load go on.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/NativeToken.h"
#include "platform/mediation/MediationSdk.h"
#include "platform/prebid/PreBidSdk.h"
#include "sdk/ads/mediation/AdMonitors.h"
#include "sdk/core/foundation/ApplicationInfo.h"

namespace Zephyr::Sdk::Mediation::PreBid {

using Foundation::TargetRuntimePlatform;

inline constexpr std::string_view kManifestSection = "mediation_prebid";
inline constexpr std::string_view kResponseKey = "prebid_ad_response";
inline constexpr std::string_view kErrorKey = "prebid_ad_error";

// Exactly one of the two is set once a request answered; neither after a time-out.
struct PreBidResponse {
  std::optional<platform::prebid::BidError> AdError;
  std::optional<platform::prebid::BidResponse> AdResponse;
};

class PreBidAdMonitor final : public InterstitialMonitorSide, public RewardedMonitorSide, public IBannerAdMonitor {
 public:
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Mediation.PreBid.PreBidAdMonitor";
  PreBidAdMonitor();

  engine::Task<> Initialize() override;
  // The sides' one-argument hooks stay visible beside the banner's.
  using InterstitialMonitorSide::BeforeAdLoadAsync;
  using RewardedMonitorSide::BeforeAdLoadAsync;
  engine::Task<> BeforeAdLoadAsync(const std::string& bannerAdId, const IReadOnlyBannerStyle& bannerStyle) override;
  engine::Task<> BeforeInterstitialAdLoadAsync(const std::string& interstitialAdId) override;
  engine::Task<> BeforeRewardedAdLoadAsync(const std::string& rewardedVideoAdId) override;
  engine::Task<PreBidResponse> ExecuteBidRequest(std::shared_ptr<platform::prebid::BidRequest> request);

  // Settings: the platform whose manifest keys are read (none: the application's),
  // the wait for a bid's answer in real seconds.
  std::optional<TargetRuntimePlatform> Platform;
  double BidTimeoutSeconds = 3;

  bool IsInitialized() const { return _initialized; }

 private:
  enum class Slot { App, Banner, Interstitial, Rewarded };
  // Found: the text (maybe empty); not found: none.
  std::optional<std::string> Lookup(Slot slot) const;
  // Lookup, with none for an empty text too; a missing slot is traced, an
  // empty one warned of (against the caller's site).
  std::optional<std::string> UsableSlot(Slot slot, std::string_view missing, std::string_view empty,
                                        const Logging::CallSite& where = Logging::CallSite::Current()) const;
  engine::Task<> VideoPreBid(std::string adUnitId, bool rewarded);
  void HandOn(platform::mediation::AdFormat format, const std::string& adUnitId, const PreBidResponse& outcome);

  std::set<std::string> _interstitialFirstLoadRequested;
  std::set<std::string> _rewardedVideoFirstLoadRequested;
  bool _initialized = false;
  std::shared_ptr<Logging::ILogger> _logger;
};

void RegisterPreBidTypes();

}  // namespace Zephyr::Sdk::Mediation::PreBid
