/*
 * Holds the slots the start-up fills, one set per engine world, and hands them to the game.
 */
#include "sdk/core/facades/ZephyrKit.h"

#include "engine/WorldLocal.h"

namespace ZephyrGames::ZephyrKit {

namespace {
struct KitState {
  std::shared_ptr<IAdverts> ads;
  std::shared_ptr<ZephyrBridge> bridge;
  // Plain pointers, unlike the two above: whoever passes them to SetBridge must keep them alive
  // while they are set.
  IZephyrKitInitialization* initialization = nullptr;
  IZephyrKitAnalytics* analytics = nullptr;
};
KitState& K() { return engine::WorldLocal<KitState>::Get(); }
}  // namespace

std::shared_ptr<IAdverts> ZephyrKit::Ads() { return K().ads; }
IZephyrKitInitialization* ZephyrKit::Initialization() { return K().initialization; }
std::shared_ptr<ZephyrBridge> ZephyrKit::Bridge() { return K().bridge; }
void ZephyrKit::SetAds(std::shared_ptr<IAdverts> ads) { K().ads = std::move(ads); }
IZephyrKitAnalytics& ZephyrKit::BridgeAnalytics() {
  // Tests the analytics pointer, not the bridge, so a SetBridge call without its third argument
  // still leaves the shared sink in use.
  return K().analytics != nullptr ? *K().analytics : AttributionSink::Shared();
}
void ZephyrKit::SetBridge(std::shared_ptr<ZephyrBridge> bridge, IZephyrKitInitialization* initialization,
                          IZephyrKitAnalytics* analytics) {
  K().bridge = std::move(bridge);
  K().initialization = initialization;
  K().analytics = analytics;
}

}  // namespace ZephyrGames::ZephyrKit
