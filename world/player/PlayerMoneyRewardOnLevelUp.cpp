/*
 * Turns progress of the player's level node into delayed inventory credits. OnProgress stores the
 * reward in `pending_` under a fresh id and starts WaitAndGrant, which after the delay calls
 * Complete with that id; Complete takes the entry out and hands it to Grant. Flush is the other
 * way out of `pending_`, used on destroy and on quit. Whichever path removes an entry credits it,
 * so no stored reward is granted by both.
 */
#include "world/player/PlayerMoneyRewardOnLevelUp.h"

#include <algorithm>
#include <exception>
#include <string>

#include "core/services/locator/BrioLocator.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/World.h"
#include "world/looting/ServiceInventory.h"
#include "world/player/ModelPlayer.h"

namespace World::Player {

// A narrow door to the private Complete for the free coroutine below, which cannot be named as a
// friend in the header.
struct RewardAccess {
  static void Complete(PlayerMoneyRewardOnLevelUp& r, std::uint64_t id) { r.Complete(id); }
};

namespace {

// Parameters by value: the frame outlives the call that started it.
engine::Task<> WaitAndGrant(engine::Ref<PlayerMoneyRewardOnLevelUp> self, std::uint64_t id, engine::CancelToken token) {
  co_await engine::Delay(PlayerMoneyRewardOnLevelUp::kDelay, engine::TimeKind::Scaled, token);
  // The component may be gone after the wait, so it is reached again through the reference and not
  // through a kept pointer.
  if (PlayerMoneyRewardOnLevelUp* r = self.TryGet()) RewardAccess::Complete(*r, id);
}

}  // namespace

Core::DependencyManagement::SingleContainer<PlayerMoneyRewardOnLevelUp>& PlayerMoneyRewardOnLevelUp::Container() {
  return Core::DependencyManagement::BrioLocator::Single<PlayerMoneyRewardOnLevelUp>();
}

World::Looting::ServiceInventory& PlayerMoneyRewardOnLevelUp::ServiceInventory() {
  return *World::Looting::ServiceInventory::Container().Resolve();
}

Core::Progression::ProgressionNode* PlayerMoneyRewardOnLevelUp::PlayerLevelNode() const {
  const ModelPlayer* player = _modelPlayer.TryGet();
  return player != nullptr ? player->nodePlayerLevel.TryGet() : nullptr;
}

int PlayerMoneyRewardOnLevelUp::Level() const {
  const Core::Progression::ProgressionNode* node = PlayerLevelNode();
  return node != nullptr ? node->Progress.Value() : 0;
}

// Clamps the index, so levels beyond the list repeat the last reward. With three rewards, level 2
// has index 1 as current and 2 as next; at level 5, indexes 4 and 5 both become 2. Level 0 asks
// for index -1 and gets entry 0.
Modules::NewLevelUI::LootableReward PlayerMoneyRewardOnLevelUp::At(int index) const {
  if (_moneyRewards.empty()) return {};
  const int last = static_cast<int>(_moneyRewards.size()) - 1;
  return _moneyRewards[static_cast<std::size_t>(std::clamp(index, 0, last))];
}

Modules::NewLevelUI::LootableReward PlayerMoneyRewardOnLevelUp::GetCurrentReward() const { return At(Level() - 1); }

Modules::NewLevelUI::LootableReward PlayerMoneyRewardOnLevelUp::GetNextReward() const { return At(Level()); }

void PlayerMoneyRewardOnLevelUp::Grant(const Modules::NewLevelUI::LootableReward& reward, bool fly) {
  const ModelPlayer* player = fly ? _modelPlayer.TryGet() : nullptr;
  for (const World::Looting::LootEntry& entry : reward.Entries()) {
    World::Looting::LootableDefinition* kind = entry.type.TryGet();
    if (kind == nullptr) {
      engine::Console::LogError("A level reward entry has no currency", this);
      continue;
    }
    if (player != nullptr) {
      // The cap limits only the animation: with an amount of 100 and a cap of 25, 25 items fly and
      // 100 are credited.
      const int flown = std::min(entry.amount, _maxParticlesInAnimationCount);
      if (flown > 0) kind->Animate(flown, GetTransform(), engine::Ref<engine::Transform>(&player->GetTransform()), false);
    }
    World::Looting::ServiceInventory* inventory = World::Looting::ServiceInventory::Container().Resolve(true);
    if (inventory == nullptr) {
      engine::Console::LogError("No inventory for a level reward of " + std::to_string(entry.amount), this);
      // Ends the whole reward, since later entries need the same inventory; an entry without a
      // currency skips only itself.
      return;
    }
    inventory->Receive(kind, entry.amount, World::Looting::LootTransactionReason::Progression);
  }
}

void PlayerMoneyRewardOnLevelUp::OnCreate() { Container().Attach(this); }

void PlayerMoneyRewardOnLevelUp::OnEnable() {
  Core::Progression::ProgressionNode* node = PlayerLevelNode();
  if (node == nullptr) {
    engine::Console::LogError("The level reward has no player level node", this);
    return;
  }
  node->OnProgress.AddListener(Core::MVVM::MakeListener<&PlayerMoneyRewardOnLevelUp::OnProgress>(this));
  // OnDisable unsubscribes from this stored node, so a later change of the player or its level
  // node does not leave the listener behind.
  listened_ = node;
}

void PlayerMoneyRewardOnLevelUp::OnDisable() {
  if (Core::Progression::ProgressionNode* node = listened_.TryGet())
    node->OnProgress.RemoveListener(Core::MVVM::MakeListener<&PlayerMoneyRewardOnLevelUp::OnProgress>(this));
  listened_ = {};
}

void PlayerMoneyRewardOnLevelUp::OnDestroy() {
  Flush();
  Container().Detach(this);
}

void PlayerMoneyRewardOnLevelUp::OnApplicationQuit() { Flush(); }

void PlayerMoneyRewardOnLevelUp::Flush() {
  // The list is emptied before anything is granted. A second Flush, or a Complete for one of these
  // ids, then finds nothing, and the loop is unaffected if `pending_` changes during a grant.
  auto waiting = std::move(pending_);
  pending_.clear();
  for (const Waiting& w : waiting) Grant(w.reward, false);
}

void PlayerMoneyRewardOnLevelUp::Complete(std::uint64_t id) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->id != id) continue;
    // The reward is moved out and its entry erased before Grant runs, so a level change during the
    // grant can add to `pending_` without disturbing this iterator.
    const Modules::NewLevelUI::LootableReward reward = std::move(it->reward);
    pending_.erase(it);
    Grant(reward);
    return;
  }
}

void PlayerMoneyRewardOnLevelUp::OnProgress() {
  if (_moneyRewards.empty()) return;
  const std::uint64_t id = nextId_++;
  // The id, not a position, identifies the entry, because earlier entries may be erased while this
  // one waits.
  pending_.push_back({id, GetCurrentReward()});
  engine::Spawn(WaitAndGrant(engine::Ref<PlayerMoneyRewardOnLevelUp>(this), id, engine::World::Get().OwnerToken(this)));
}

}  // namespace World::Player
