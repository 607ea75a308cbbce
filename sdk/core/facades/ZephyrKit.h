#pragma once
// ZephyrKit: the game's entry to the SDK. Ads() is none until the second
// start-up phase has built the ad layer (check it, or Initialization(), first).
// The start-up (sdk/core/startup) fills the slots below.

#include <memory>

#include "engine/Task.h"
#include "sdk/core/facades/Analytics.h"
#include "sdk/core/facades/AttributionTracking.h"
#include "sdk/core/facades/KitHandler.h"
#include "sdk/core/facades/Privacy.h"

namespace Zephyr::Sdk::Ads {
class IAdverts;  // the ad layer, built by the ads module
}

namespace ZephyrGames::ZephyrKit {

using Zephyr::Sdk::Ads::IAdverts;
class ZephyrBridge;

class IZephyrKitInitialization {
 public:
  virtual ~IZephyrKitInitialization() = default;
  virtual MulticastEvent<>& Initialized() = 0;
  // The SDK core's check of its own integration.
  virtual void ValidateIntegration() {}
  virtual bool IsInitialized() const = 0;
  // True once the first start phase has ended; PreInitializationCompleted is
  // raised then. Subscribe before testing the flag, or a completion in between is missed.
  virtual bool IsPreInitializationCompleted() const = 0;
  virtual MulticastEvent<>& PreInitializationCompleted() = 0;
  virtual engine::Task<> InitializeAsync() = 0;
};

// Plug-in point of the start-up: every registered implementation is made once
// and awaited before the SDK goes on.
class ISdkInitializationSemaphore {
 public:
  virtual ~ISdkInitializationSemaphore() = default;
  virtual engine::Task<> WaitUntilReady() = 0;
};

class ZephyrKit {
 public:
  using Analytics = ::ZephyrGames::ZephyrKit::Analytics;

  static std::shared_ptr<IAdverts> Ads();
  static Privacy::PrivacyService& GetPrivacy() { return Privacy::PrivacyService::Instance(); }
  static IZephyrKitInitialization* Initialization();
  static std::shared_ptr<ZephyrBridge> Bridge();
  // The bridge's attribution calls; the recorded sink itself while no bridge is set.
  static IZephyrKitAnalytics& BridgeAnalytics();

  // The start-up's side.
  static void SetAds(std::shared_ptr<IAdverts> ads);
  static void SetBridge(std::shared_ptr<ZephyrBridge> bridge, IZephyrKitInitialization* initialization,
                        IZephyrKitAnalytics* analytics = nullptr);
};

}  // namespace ZephyrGames::ZephyrKit
