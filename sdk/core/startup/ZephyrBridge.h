#pragma once
// The SDK's start-up, in two phases, started once when the application starts
// (nothing in the game waits for it):
//
// Phase 1: typed configuration and the stream logger (a failure is written to
// the console and the start goes on), the start semaphores, privacy and
// consents, device identifiers, the privacy scene ("Zephyr Games DataPrivacy
// Scene" loads the next scene), Events::OnPrivacyFlowCompleted, the manifest
// and the SDK user id.
// Phase 2 (ZephyrBridge::InitializeAsync), only after a successful phase 1:
// Tessera::Config::Initialize (cached or shipped experiment data applied, one
// live-ops fetch done or failed), then the ad layer through the hook the ads
// module sets (until then ZephyrKit::Ads() stays none), analytics, and
// Events::onInitialized.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Task.h"
#include "sdk/core/facades/ZephyrKit.h"

namespace ZephyrGames::ZephyrKit {

class ZephyrBridge final : public IZephyrKitInitialization,
                           public IZephyrKitAnalytics,
                           public std::enable_shared_from_this<ZephyrBridge> {
 public:
  static constexpr std::string_view kFullTypeName = "ZephyrGames.ZephyrKit.ZephyrBridge";
  static constexpr std::string_view kPrivacySceneName = "Zephyr Games DataPrivacy Scene";

  // Builds the ad layer; set by the ads module before the start.
  using AdLayerFactory = std::function<engine::Task<std::shared_ptr<IAdverts>>()>;
  static void SetAdLayerFactory(AdLayerFactory factory);

  // Makes the bridge, fills ZephyrKit and runs both phases. Once per world.
  static engine::Task<> StartSdk();

  MulticastEvent<>& Initialized() override { return initializedEvent_; }
  bool IsInitialized() const override { return initialized_; }
  // The first phase has ended (whether or not it succeeded).
  bool IsPreInitializationCompleted() const override { return firstPhaseDone_; }
  MulticastEvent<>& PreInitializationCompleted() override { return preInitializationCompleted_; }
  // Phase 2; ends at once when phase 1 failed.
  engine::Task<> InitializeAsync() override;

  // The attribution side: recorded (AttributionSink::Recorded).
  void TrackAttributionEvent(const std::string& eventName,
                             const std::optional<AttributionParameters>& parameters = std::nullopt) override {
    AttributionSink::Shared().TrackAttributionEvent(eventName, parameters);
  }
  void TrackAttributionEventWithPartnerParameters(
      const std::string& eventName, const AttributionParameters& partnerParameters,
      const std::optional<AttributionParameters>& parameters = std::nullopt) override {
    AttributionSink::Shared().TrackAttributionEventWithPartnerParameters(eventName, partnerParameters, parameters);
  }

  bool FirstPhaseSucceeded() const { return firstPhaseSucceeded_; }
  bool FirstPhaseDone() const { return firstPhaseDone_; }

 private:
  engine::Task<> RunFirstPhase();
  engine::Task<> CreateAdverts();

  bool firstPhaseDone_ = false;
  bool firstPhaseSucceeded_ = false;
  bool initialized_ = false;
  MulticastEvent<> initializedEvent_;
  MulticastEvent<> preInitializationCompleted_;
};

}  // namespace ZephyrGames::ZephyrKit
