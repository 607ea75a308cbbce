#pragma once
// Tessera::Config: the static facade of the remote variables.
//
// DvrDatabase() is the world's store (per-world state), made on the first touch,
// before and without the SDK's start, so reads and creations work at any time.
// It ends with the world, so the next world finds it empty, as a new process
// would (the SDK refills it from its cache at its next start).
//
// The experiment identity and the start join this facade with the experiment
// client: Initialize (called once by the SDK start-up) subscribes to the
// service, applies its cached or shipped start data, runs one fetch and then
// sets Initialized; ApplyStartData, at boot, brings the start data ahead of it.
// Each new configuration fills the store (when
// AutomaticallyApplyConfigUpdates) and raises ConfigUpdated; each new
// segmentation sets FORKLINE_ID, VariantIds and SegmentationIdentifiers.
// Everything here runs on the main thread. The identity is per-world state too.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Task.h"
#include "sdk/core/foundation/Event.h"
#include "sdk/forkline/ForklineConfigRefreshRelay.h"
#include "sdk/forkline/ForklineService.h"
#include "sdk/tessera/DvrDatabase.h"
#include "sdk/tessera/SegmentationIdentifiers.h"

namespace ZephyrGames::Tessera {

using VariantIdList = std::shared_ptr<const std::vector<std::string>>;

class Config {
 public:
  static constexpr std::string_view kFullTypeName = "ZephyrGames.Tessera.Config";

  static class DvrDatabase& DvrDatabase();

  // The experiment id: compact JSON array text of the variant ids; none at first.
  static Observable<std::optional<std::string>>& FORKLINE_ID();
  static Observable<VariantIdList>& VariantIds();
  static Observable<std::string>& ScopeId();  // "000"; nothing writes these three
  static Observable<std::string>& VariantId();
  static Observable<std::string>& OverrideId();
  static ZephyrKit::SegmentationIdentifiers& SegmentationIdentifiers();

  static bool Initialized();
  static bool AutomaticallyApplyConfigUpdates();
  static void SetAutomaticallyApplyConfigUpdates(bool value);
  // Raised after each new configuration, applied or not.
  static Zephyr::Sdk::Foundation::Event<>& ConfigUpdated();
  // Before initialisation the handler is kept and runs once at its end; after
  // it, the handler runs once on the next main-queue pass.
  static void OnInitialized(std::function<void()> handler);
  static void onInitialized(std::function<void()> handler) { OnInitialized(std::move(handler)); }

  static Zephyr::Sdk::Forkline::ForklineService& Instance();
  static const Zephyr::Sdk::Forkline::ForklineEnvironment& ForklineEnvironment();
  static Zephyr::Sdk::Forkline::DebugOptions& DebugOptions();
  static std::string LastConfigHash();
  static std::string ExternalToken0() { return {}; }
  static std::string ExternalToken1() { return {}; }
  static std::string ExternalToken2() { return {}; }
  static std::string ExternalToken3() { return {}; }
  static std::string ExternalToken4() { return {}; }
  static ForklineConfigRefreshRelay& ConfigRefreshRelay();

  static engine::Task<> Initialize();
  // Fills the store from the start data (the cached response, else the shipped
  // one) at once, without the network, so that the game's start-up reads see
  // it: call it at boot, before the game's services start. Initialize then
  // goes on from there (see ForklineService::ApplyStartData).
  static void ApplyStartData();
  static engine::Task<> UpdateConfiguration();
  static engine::Task<> SendUserAttributes(nlohmann::ordered_json attributes);
  // Fills the store from the service's current parameters and sets the hash.
  static void ApplyPendingConfigUpdates();
};

}  // namespace ZephyrGames::Tessera
