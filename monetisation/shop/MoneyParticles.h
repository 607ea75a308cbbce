#pragma once
// The coin burst after a money grant.
//
// MoneyParticlesOnPurchaseCompleted listens to a money grant's MoneyReceived
// (its own `_moneyReceivedEvent`, else the one on its object, looked up when
// enabled). It looks for the newest balance label of that currency; without
// one nothing happens. Otherwise it rolls the coin count in
// `_randomParticlesAmount` (both ends included), starts the burst and closes
// the shop window.
//
// MoneyParticlesAnimation (single service) flies the coins: each is created
// from the currency's `particle` template as a child of the target, bursts
// out of `_startPoint` on an arc, waits, then homes in on the target (read
// anew every frame) and is destroyed. The next coin follows after
// 0.2 / (i + 1) s of scaled time. A coin or target that dies ends its flight
// quietly; the burst stops with the animator.

#include "core/mvvm/Listener.h"
#include "core/services/locator/BrioLocator.h"
#include "core/services/locator/SingleContainer.h"
#include "core/utils/IntRange.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "monetisation/shop/IMoneyReceivedEvent.h"
#include "world/looting/LootableDefinition.h"

namespace Modules::InAppPurchases {

class MoneyParticlesAnimation : public engine::Component {
  BRIO_COMPONENT(MoneyParticlesAnimation, engine::Component)

 public:
  engine::Ref<engine::RectTransform> _startPoint;
  float _explosionDuration = 0.2f;
  float _explosionSpread = 1.f;
  float _explosionHeight = 1.f;
  float _initialParticleScale = 2.f;
  float _collectDelay = 0.6f;
  float _collectDuration = 0.35f;
  float _moveUpMultiplier = 1.f;
  float _scaleMultiplierOnExplosion = 5.f;
  BRIO_FIELDS(_startPoint, _explosionDuration, _explosionSpread, _explosionHeight, _initialParticleScale,
              _collectDelay, _collectDuration, _moveUpMultiplier, _scaleMultiplierOnExplosion)

  static ::Core::DependencyManagement::SingleContainer<MoneyParticlesAnimation>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<MoneyParticlesAnimation>();
  }

  // Starts a burst of `count` coins and returns at once.
  void PerformParticlesAnimation(World::Looting::LootableDefinition* currency, int count,
                                 engine::Ref<engine::Transform> target);
  // Coins created so far, for the screens' bookkeeping and tests.
  int CoinsSpawned() const { return coinsSpawned_; }

  // Creates one coin and starts its flight; none without a template or target.
  engine::Ref<engine::Object> SpawnCoin(World::Looting::LootableDefinition* currency,
                                        const engine::Ref<engine::Transform>& target);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  int coinsSpawned_ = 0;
};

class MoneyParticlesOnPurchaseCompleted : public engine::Component {
  BRIO_COMPONENT(MoneyParticlesOnPurchaseCompleted, engine::Component)

 public:
  ::Core::Utils::IntRange _randomParticlesAmount{5, 5};
  engine::Ref<Interfaces::IMoneyReceivedEvent> _moneyReceivedEvent;
  BRIO_FIELDS(_randomParticlesAmount, _moneyReceivedEvent)

  // The balance label icon of that currency, newest label first; none without one.
  static engine::Ref<engine::Transform> FindTarget(const World::Looting::LootableDefinition* currency);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnMoneyReceived(World::Looting::LootableDefinition* const& currency);
  engine::Ref<Interfaces::IMoneyReceivedEvent> _subscribed;
};

}  // namespace Modules::InAppPurchases
