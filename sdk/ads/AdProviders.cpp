#include "sdk/ads/AdProviders.h"

#include "sdk/ads/EventSafeInvoker.h"
#include "sdk/core/foundation/Exceptions.h"
#include "sdk/core/foundation/NetworkInformation.h"

namespace Zephyr::Sdk::Ads {

namespace {
std::shared_ptr<Logging::ILogger> NoOpLog() { return Logging::LoggerFactory::Create("Zephyr.Sdk.Ads.NoOpAdProvider"); }
}  // namespace

// The strings are taken by value so the coroutine frame owns them, but the event is held by
// reference and must live until the task has run.
engine::Task<bool> FailNoOpLoad(AdEvent<const AdInfoPtr&>& loadFailed, std::string unit, std::string placement) {
  const AdInfoPtr info = std::make_shared<NoOpAdInfo>(std::move(unit), std::move(placement));
  EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(loadFailed, NoOpLog(), info);
  co_return false;
}

engine::Task<> NoOpBannerAdProvider::InitializeAsync() { co_return; }
engine::Task<bool> NoOpBannerAdProvider::LoadAdAsync(const std::string& adUnitId, const std::string& placementName,
                                                     const IReadOnlyBannerStyle&) {
  return FailNoOpLoad(_loadFailed, adUnitId, placementName);
}

bool DeviceConnectivity::IsInternetReachable() { return Foundation::INetworkInformation::Default().IsNetworkReachable(); }

}  // namespace Zephyr::Sdk::Ads
