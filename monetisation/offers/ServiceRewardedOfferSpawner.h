#pragma once
// ServiceRewardedOfferSpawner: every `cooldown` seconds of game time picks a
// ready definition at random and either moves its live offer out of sight to
// another point (when the camera cannot see it) or spawns a new one. A failed
// try keeps the timer due: it is tried again the next frame.
//
// RewardedBundleActivator: on the player. While the player stands, every live
// offer within lootRadius opens its dialog once per approach, one at a time:
// while the dialog is open, the next offer in reach waits and opens on a later
// frame once it has closed. Each frame at most one offer that went or was left
// is forgotten, so it can open again.

#include <vector>

#include "core/mvvm/BrioBehaviour.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Ref.h"
#include "monetisation/offers/ModelRewardedOffer.h"
#include "monetisation/offers/RewardedOfferDefinition.h"
#include "world/player/NMWalkComponent.h"

namespace Monetisation::Offers {

class ServiceRewardedOfferSpawner : public ::Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ServiceRewardedOfferSpawner, ::Core::MVVM::BrioBehaviour)

 public:
  std::vector<engine::Ref<RewardedOfferDefinition>> offers;
  float tooClose = 5.f;
  float cooldown = 10.f;
  BRIO_FIELDS(offers, tooClose, cooldown)

  float Timer() const { return timer_; }

  // One try for the definition: move its newest live offer, else spawn one.
  bool TryPlace(RewardedOfferDefinition* definition);
  bool TryMove(ModelRewardedOfferAbstract* offer);
  void Tick(float deltaTime);

 protected:
  void OnUpdate() override;

 private:
  float timer_ = 0.f;
  std::vector<RewardedOfferDefinition*> ready_;  // Tick's scratch list, kept for its room
};

class RewardedBundleActivator : public ::Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(RewardedBundleActivator, ::Core::MVVM::BrioBehaviour)

 public:
  static constexpr float kStandingSpeed = 0.1f;

  float lootRadius = 2.f;
  engine::Ref<::World::Player::NMWalkComponent> walker;
  BRIO_FIELDS(lootRadius, walker)

  static ::Core::DependencyManagement::SingleContainer<RewardedBundleActivator>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<RewardedBundleActivator>();
  }

  // Offers whose dialog opened during the current approach, in the order added.
  const std::vector<engine::Ref<ModelRewardedOfferAbstract>>& Pending() const { return pending_; }
  void Tick();

 protected:
  void OnCreate() override;
  void OnUpdate() override { Tick(); }
  void OnDestroy() override;

 private:
  bool Within(const ModelRewardedOfferAbstract& offer) const;
  static bool DialogBusy();
  std::vector<engine::Ref<ModelRewardedOfferAbstract>> pending_;
  std::vector<ModelRewardedOfferAbstract*> live_;  // Tick's scratch copy, kept for its room
};

}  // namespace Monetisation::Offers
