#include "sdk/core/facades/ZephyrKit.h"

#include "engine/WorldLocal.h"

namespace ZephyrGames::ZephyrKit {

namespace {
struct KitState {
  std::shared_ptr<IAdverts> ads;
  std::shared_ptr<ZephyrBridge> bridge;
  IZephyrKitInitialization* initialization = nullptr;
};
KitState& K() { return engine::WorldLocal<KitState>::Get(); }
}  // namespace

std::shared_ptr<IAdverts> ZephyrKit::Ads() { return K().ads; }
IZephyrKitInitialization* ZephyrKit::Initialization() { return K().initialization; }
std::shared_ptr<ZephyrBridge> ZephyrKit::Bridge() { return K().bridge; }
void ZephyrKit::SetAds(std::shared_ptr<IAdverts> ads) { K().ads = std::move(ads); }
void ZephyrKit::SetBridge(std::shared_ptr<ZephyrBridge> bridge, IZephyrKitInitialization* initialization) {
  K().bridge = std::move(bridge);
  K().initialization = initialization;
}

}  // namespace ZephyrGames::ZephyrKit
