#pragma once
// ModelLootableBatch: a money pile. Append puts units on it one at a time
// while BoosterFactor() * amount > k (k = 0, 1, ...), so a positive amount adds
// ceil(factor * amount) units and 0 or less adds none. A coin is shown for a
// unit only while the new Amount stays below maxAmount: at most 99 coins with
// the default, however much the pile holds. A looter standing in the pile's
// collider takes the whole Amount at once and the coins fly to it.
//
// Grid: table.x coins along local z, table.y rows along local x per layer,
// layers up local y (a table side of 0 or less counts as 1).
// A destroyed pile sends every coin still on it straight back to its pool.
// A missing income booster is logged once and reads as off.

#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/EntitySet.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"

namespace World::Looting {

class LooterComponent;

class ModelLootableBatch : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelLootableBatch, Core::MVVM::AViewModel)

 public:
  static constexpr float kArcHeight = 1.f;

  int maxAmount = 100;
  engine::Vector3 size{0.6f, 0.15f, 1.2f};
  engine::Vector2Int table{2, 4};
  engine::Ref<Modules::Boosters::Core::BoosterDefinition> incomeBooster;
  float boosterMultiplier = 1.5f;
  float appendDuration = 1.f;
  engine::Ref<LootableDefinition> definition;
  BRIO_FIELDS(maxAmount, size, table, incomeBooster, boosterMultiplier, appendDuration, definition)

  Core::MVVM::ObservableData<int> Amount{0};
  Core::MVVM::ObservableData<bool> Boosted{false};
  Core::MVVM::ObservableCommand<> Bounce;
  Core::MVVM::ObservableCommand<> OnLoot;
  Core::MVVM::ObservableData<std::string> Label{std::string()};

  ModelLootableBatch();

  // The enabled piles.
  static Core::DependencyManagement::EntitySet<ModelLootableBatch>& Set();

  float BoosterFactor();
  // The collider on the pile's own object; none when it has none.
  engine::Collider* Hitbox();
  // Coins shown (flying in included), not Amount.
  int Count() const { return static_cast<int>(_stack.size()); }
  const std::vector<engine::Ref<ModelLootable>>& Coins() const { return _stack; }

  void Append(const engine::Transform& srcPos, int amount);
  void AppendItem(const engine::Transform& srcPos);
  // Collects the pile when it holds money and the looter stands in its collider.
  void Tick(LooterComponent& looter);
  // Tick for a looter whose position the caller has read already; whether it collected.
  bool TickAt(LooterComponent& looter, const engine::Vector3& looterPosition);
  void Collect(LooterComponent& looter);
  engine::Vector3 GridPos(int a, int dimB, int dimC) const;

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void OnAmount(const int& amount);

  std::vector<engine::Ref<ModelLootable>> _stack;
  bool warnedBooster_ = false;
  // Hitbox's answer once it found one (kept like ResolveComponent keeps a hit:
  // every looter asks every pile holding money on every frame).
  Kept<engine::Collider> hitbox_;
  // A pile without a collider (a window's till) holds money for good: its miss
  // is kept too, until a component is added to its object.
  bool hitboxMissed_ = false;
  engine::InstanceId hitboxMissAt_;
};

}  // namespace World::Looting
