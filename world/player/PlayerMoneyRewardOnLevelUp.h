#pragma once
// PlayerMoneyRewardOnLevelUp: the money granted on each new player level.
// Entry i of `_moneyRewards` is the reward of reaching level i + 1. While
// enabled, every OnProgress of the player's level node takes the reward of the
// level that change reached, then after 0.2 s of game time flies its items
// from here to the player and credits the full amounts to the inventory.
//
// The reward is chosen when OnProgress fires, not after the wait: two changes
// within 0.2 s grant two levels' rewards, not the later one twice. A jump of
// several levels in one change grants the reward of the level reached only.
// With no rewards authored nothing is granted, and both getters answer an
// empty reward. A credit that finds no inventory logs an error and ends there.
// A reward still waiting when the component goes (a level change, quitting)
// is credited at once, without its flight: the level is stored and would never
// grant it again.

#include <cstdint>
#include <span>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "core/services/locator/SingleContainer.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "meta/newlevel/LootableReward.h"

namespace World::Looting {
class ServiceInventory;
}

namespace World::Player {

class ModelPlayer;

class PlayerMoneyRewardOnLevelUp : public engine::Component {
  BRIO_COMPONENT(PlayerMoneyRewardOnLevelUp, engine::Component)

 public:
  static constexpr float kDelay = 0.2f;

  int _maxParticlesInAnimationCount = 25;
  std::vector<Modules::NewLevelUI::LootableReward> _moneyRewards;
  engine::Ref<ModelPlayer> _modelPlayer;
  BRIO_FIELDS(_maxParticlesInAnimationCount, _moneyRewards, _modelPlayer)

  static Core::DependencyManagement::SingleContainer<PlayerMoneyRewardOnLevelUp>& Container();

  // Required: throws when no inventory is registered.
  static World::Looting::ServiceInventory& ServiceInventory();
  std::span<const Modules::NewLevelUI::LootableReward> Rewards() const { return _moneyRewards; }
  // The player's level node; null without a player or node.
  Core::Progression::ProgressionNode* PlayerLevelNode() const;

  // The reward of the level just reached / of the next level (empty when none is authored).
  Modules::NewLevelUI::LootableReward GetCurrentReward() const;
  Modules::NewLevelUI::LootableReward GetNextReward() const;

  // Credits one reward now, flying its items when `fly` (what a level change
  // does after its wait).
  void Grant(const Modules::NewLevelUI::LootableReward& reward, bool fly = true);
  // Rewards waiting for their delay.
  int Pending() const { return static_cast<int>(pending_.size()); }

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

 private:
  friend struct RewardAccess;
  struct Waiting {
    std::uint64_t id;
    Modules::NewLevelUI::LootableReward reward;
  };
  void Complete(std::uint64_t id);
  void Flush();

  void OnProgress();
  int Level() const;
  Modules::NewLevelUI::LootableReward At(int index) const;

  engine::Ref<Core::Progression::ProgressionNode> listened_;
  std::vector<Waiting> pending_;
  std::uint64_t nextId_ = 1;
};

}  // namespace World::Player
