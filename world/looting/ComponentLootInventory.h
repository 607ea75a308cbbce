#pragma once
// ComponentLootInventory: credits what its looter collects. Each SignalLoot
// waits 0.8 s of game time (paused at time scale 0; waits overlap freely),
// then the looter's OnLootable is emitted and ServiceInventory receives
// ceil(income * amount), income being channelIncome at its node's level.
//
// Looted money is never lost to a level change: credits still waiting when the
// component is being destroyed are made at once, in its disable step (before
// any destroy step of the teardown, while the inventory is still registered),
// and at quit before the store's last save. A credit that finds no inventory
// logs an error with the amount. A missing income node is logged
// once and counts as an income of 1.

#include <cstdint>
#include <vector>

#include "core/mvvm/ComponentBehaviour.h"
#include "core/progression/ProgressionTable.h"
#include "engine/Ref.h"
#include "world/looting/ILooter.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/SignalLoot.h"

namespace World::Looting {

class ComponentLootInventory : public Core::MVVM::ComponentBehaviour<ILooter> {
  BRIO_COMPONENT(ComponentLootInventory, Core::MVVM::ComponentBehaviour<ILooter>)

 public:
  static constexpr float kCreditDelay = 0.8f;

  Core::Progression::ProgressionTable<float> channelIncome;
  BRIO_FIELDS(channelIncome)

  // Credits still waiting.
  std::size_t Pending() const { return pending_.size(); }
  // The amount a loot of `amount` credits now.
  int Credited(int amount) const;

 protected:
  void OnCreate() override;
  void OnDisable() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  void Flush();
  struct Credit {
    std::uint64_t id;
    engine::Ref<LootableDefinition> definition;
    int amount;
  };
  void OnLoot(const SignalLoot& signal);
  void Complete(std::uint64_t id);
  void Make(const Credit& credit);
  friend struct CreditAccess;

  std::vector<Credit> pending_;
  std::uint64_t nextId_ = 1;
  engine::Ref<ILooter> looter_;
};

}  // namespace World::Looting
