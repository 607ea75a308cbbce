/*
 * Turns a money grant into flying coins in two stages. The trigger component hears the grant,
 * finds a balance label icon to aim at and rolls a count; the animation service then runs a
 * coroutine that spawns the coins one by one, each with its own tween queue. Coroutine and tweens
 * outlive the calls that start them, so they hold Refs and test them again before each use. The
 * coins are for show: the money has been paid before the event arrives.
 */
#include "monetisation/shop/MoneyParticles.h"

#include <algorithm>
#include <limits>

#include "core/tween/EZQueue.h"
#include "core/utils/Helper.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Task.h"
#include "engine/World.h"
#include "monetisation/shop/IShopWindow.h"
#include "world/looting/ModelBalanceLabel.h"

namespace Modules::InAppPurchases {

using ::Core::Tween::EZ;
using ::Core::Tween::EZData;
using engine::Vector3;

namespace {

// Takes its arguments as Refs by value, because the animator, the currency and the target can each
// be destroyed while the coroutine is suspended between coins.
engine::Task<> Burst(engine::Ref<MoneyParticlesAnimation> self, engine::Ref<World::Looting::LootableDefinition> currency,
                     int count, engine::Ref<engine::Transform> target, engine::CancelToken token) {
  for (int i = 0; i < count; ++i) {
    auto* animation = self.TryGet();
    if (animation == nullptr || !target) co_return;
    animation->SpawnCoin(currency.TryGet(), target);
    // The gaps shrink as the burst goes on: 0.2 s, 0.1 s, 0.067 s, 0.05 s. With five coins the
    // last one starts about 0.42 s after the first.
    co_await engine::Delay(0.2 / (i + 1), engine::TimeKind::Scaled, token);
  }
}

// Rolls in [lo, hi], both ends included.
int RollInclusive(const ::Core::Utils::IntRange& range) {
  // Sorting the ends lets a range authored backwards work: {7, 3} rolls the same as {3, 7}.
  const int lo = std::min(range.min, range.max);
  const int hi = std::max(range.min, range.max);
  // The integer Range leaves out its upper end, hence hi + 1 below; at the largest int that
  // addition would overflow, so hi is passed as it is.
  if (hi == std::numeric_limits<int>::max()) return engine::Random::Range(lo, hi);
  return engine::Random::Range(lo, hi + 1);
}

}  // namespace

void MoneyParticlesAnimation::OnCreate() {
  Component::OnCreate();
  Container().Attach(this);
}

void MoneyParticlesAnimation::OnDestroy() {
  Container().Detach(this);
  Component::OnDestroy();
}

void MoneyParticlesAnimation::PerformParticlesAnimation(World::Looting::LootableDefinition* currency, int count,
                                                        engine::Ref<engine::Transform> target) {
  if (count <= 0) return;
  // The owner token ties the coroutine's delays to this component, so a burst does not go on
  // waiting for an animator that is gone.
  engine::Spawn(Burst(engine::Ref<MoneyParticlesAnimation>(this), engine::Ref<World::Looting::LootableDefinition>(currency),
                      count, std::move(target), engine::World::Get().OwnerToken(this)));
}

engine::Ref<engine::Object> MoneyParticlesAnimation::SpawnCoin(World::Looting::LootableDefinition* currency,
                                                               const engine::Ref<engine::Transform>& target) {
  auto* particle = currency != nullptr ? currency->particle.TryGet() : nullptr;
  auto* parent = target.TryGet();
  if (particle == nullptr || parent == nullptr) {
    engine::Console::LogWarning("MoneyParticlesAnimation: no coin template or target; the coin is not shown");
    return nullptr;
  }
  auto& world = engine::World::Get();
  engine::Ref<engine::Object> coin(world.Instantiate(&particle->Owner(), &parent->Owner()));
  ++coinsSpawned_;
  // Without a start point the coin bursts out of the target itself.
  const Vector3 start = _startPoint ? _startPoint->Owner().Tf().Position() : parent->Owner().Tf().Position();
  coin->Tf().SetLocalScale(Vector3(_initialParticleScale));
  coin->Tf().SetPosition(start);
  const engine::Vector2 r = engine::Random::InsideUnitCircle();
  // The burst ends at a random point in a disc around the start, raised by _moveUpMultiplier. With
  // spread 1, move-up 1 and r = (0.5, -0.2), the offset is (0.5, 0.8); z stays that of the start.
  const Vector3 middle(start.x + r.x * _explosionSpread, start.y + r.y * _explosionSpread + _moveUpMultiplier, start.z);
  const float height = _explosionHeight;
  const float burstScale = _scaleMultiplierOnExplosion;
  // Every step reads the coin and the target through their Refs: a label torn
  // down mid-flight takes its coins with it, and the queue just ends.
  auto alive = [coin, target](const EZData& d) {
    // Each step calls this first, since both Refs are dereferenced without a further check
    // afterwards.
    if (coin && target) return true;
    d.Queue.Clear();
    return false;
  };
  EZ::Spawn()
      ->Tween(_explosionDuration,
              [=](const EZData& d) {
                if (!alive(d)) return;
                coin->Tf().SetPosition(::Core::Utils::Helper::LerpParabolic(start, middle, d.Linear, height));
                // Replaces the initial scale from the first step on, so _initialParticleScale
                // shows only until the tween first runs.
                coin->Tf().SetLocalScale(Vector3(d.BackOut() * burstScale));
              })
      .Delay(_collectDelay)
      .Tween(_collectDuration,
             [=](const EZData& d) {
               if (!alive(d)) return;
               // Clamped so that a step can't carry the coin past the target.
               const float p = std::clamp(d.Linear, 0.f, 1.f);
               auto& tf = coin->Tf();
               const Vector3 position = tf.Position();
               // Moves by the fraction p of the distance still left, not of the whole path, so the
               // coin speeds up and follows a moving target. From 10 units away, p = 0.1 leaves 9
               // and then p = 0.2 leaves 7.2; p = 1 lands exactly. The scale closes in on 1 in the
               // same way.
               tf.SetPosition(position + (target->Owner().Tf().Position() - position) * p);
               const Vector3 scale = tf.LocalScale();
               tf.SetLocalScale(scale + (Vector3(1.f) - scale) * p);
             })
      .Call([coin] {
        // The coin may already be gone here, for instance together with its parent, so the Ref is
        // resolved again before destroying it.
        if (auto* c = coin.TryGet()) engine::World::Get().Destroy(c);
      });
  return coin;
}

// --- the trigger -----------------------------------------------------------------

engine::Ref<engine::Transform> MoneyParticlesOnPurchaseCompleted::FindTarget(
    const World::Looting::LootableDefinition* currency) {
  if (currency == nullptr) return nullptr;
  // A copy: the set's own cursor must not be shared with a nested walk.
  const auto labels = World::Looting::ModelBalanceLabel::BalanceLabels().Items();
  // Walks from the back so that the label added last wins. A label of the right currency but
  // without an icon is passed over and the search goes on to older ones.
  for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
    auto* label = *it;
    if (label == nullptr || label->definition.TryGet() != currency) continue;
    if (auto* icon = label->moneyIcon.TryGet()) return engine::Ref<engine::Transform>(&icon->Owner().Tf());
  }
  return nullptr;
}

void MoneyParticlesOnPurchaseCompleted::OnEnable() {
  Component::OnEnable();
  // Keeps the source actually subscribed to, so OnDisable leaves that same one even if the field
  // is changed in between.
  _subscribed = _moneyReceivedEvent;
  if (!_subscribed) _subscribed = engine::Ref<Interfaces::IMoneyReceivedEvent>(GetComponent<Interfaces::IMoneyReceivedEvent>());
  if (auto* e = _subscribed.TryGet())
    e->MoneyReceived().AddListener(::Core::MVVM::MakeListener<&MoneyParticlesOnPurchaseCompleted::OnMoneyReceived>(this));
  else
    engine::Console::LogWarning("MoneyParticlesOnPurchaseCompleted " + Owner().Name() + ": no money grant to follow");
}

void MoneyParticlesOnPurchaseCompleted::OnDisable() {
  if (auto* e = _subscribed.TryGet())
    e->MoneyReceived().RemoveListener(::Core::MVVM::MakeListener<&MoneyParticlesOnPurchaseCompleted::OnMoneyReceived>(this));
  _subscribed = nullptr;
  Component::OnDisable();
}

void MoneyParticlesOnPurchaseCompleted::OnMoneyReceived(World::Looting::LootableDefinition* const& currency) {
  auto target = FindTarget(currency);
  // Leaving here also keeps the shop window open, as no coins would be seen flying to a label.
  if (!target) return;
  const int count = RollInclusive(_randomParticlesAmount);
  if (auto* animation = MoneyParticlesAnimation::Container().Resolve(true))
    animation->PerformParticlesAnimation(currency, count, target);
  else
    engine::Console::LogError("MoneyParticlesOnPurchaseCompleted " + Owner().Name() + ": no coin animation; no coins");
  // Runs whether or not the animation service was found: once a target exists, the window closes.
  if (auto* window = IShopWindow::Container().Resolve(true))
    window->CloseWindow();
  else
    engine::Console::LogWarning("MoneyParticlesOnPurchaseCompleted: no shop window to close");
}

}  // namespace Modules::InAppPurchases
