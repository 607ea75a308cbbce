/*
 * Takes a goal from a counter level to a paid reward and shows it as a card. A counter change
 * reaches the definition, which asks the registered list to refresh; the list recounts the ready
 * goals and, while its window is visible, rebuilds its cards. A press runs the other way: the card
 * calls its definition, which hides the window, pays, and then marks itself completed. Cards are
 * filled once by Init and do not follow their definition, so a change shows only after a rebuild.
 */
#include "meta/achievements/Achievements.h"

#include <algorithm>

#include "core/mvvm/Listener.h"
#include "core/mvvm/ObservableUtils.h"
#include "core/services/locator/BrioLocator.h"
#include "core/utils/Format.h"
#include "core/utils/SiNumber.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "world/looting/ServiceInventory.h"
#include "world/player/ModelPlayer.h"

namespace Modules::Achievements {

using ::Core::MVVM::MakeListener;

int AchievementDefinition::CounterLevel() const {
  const auto* node = counter.TryGet();
  return node != nullptr ? node->Progress.Value() : -1;
}

// False once completed, so IsReady and IsPending, both built on this, drop a collected goal from
// the badge and the cards. An empty parent means no condition, but an empty counter keeps the goal
// locked.
bool AchievementDefinition::IsUnlocked() const {
  if (IsCompleted()) return false;
  const auto* p = parent.TryGet();
  if (p != nullptr && !p->IsCompleted()) return false;
  const auto* node = counter.TryGet();
  return node != nullptr && node->IsUnlocked.Value();
}

// Completed is bound to its stored value before the listener is added: a new listener hears the
// current level at once, and the Refresh it causes reads Completed.
void AchievementDefinition::OnAssetLoad() {
  ::Core::MVVM::ObservableUtils::ConnectPref(Completed, PrefKey(), false);
  if (auto* node = counter.TryGet()) {
    // Remembers the node actually subscribed to, so unloading removes the listener from that one
    // even if counter has been changed since.
    listened_ = engine::Ref<::Core::Progression::ProgressionNode>(node);
    node->Progress.AddListener(MakeListener<&AchievementDefinition::OnCounter>(this));
  }
}

void AchievementDefinition::OnAssetUnload() {
  if (auto* node = listened_.TryGet()) node->Progress.RemoveListener(MakeListener<&AchievementDefinition::OnCounter>(this));
  listened_ = {};
}

void AchievementDefinition::OnCounter(const int& /*level*/) {
  if (auto* list = ServiceAchievementList::Container().Resolve(true)) list->Refresh();
}

// Completion comes last and only after a payment, so a failed payment leaves the goal collectable.
// The window is hidden in either case.
void AchievementDefinition::Collect() {
  // A second press (a stale card, a double tap) must not pay again.
  if (IsCompleted()) return;
  if (auto* list = ServiceAchievementList::Container().Resolve(true)) list->Hide();
  if (!ApplyReward()) return;
  Completed.SetValue(true);
}

bool AchievementDefinition::ApplyReward() {
  auto* player = ::World::Player::ModelPlayer::Container().Resolve(true);
  auto* inventory = ::World::Looting::ServiceInventory::Container().Resolve(true);
  auto* currency = rewardCurrency.TryGet();
  // All three are checked before anything moves, so a reward is never animated without being
  // received.
  if (player == nullptr || inventory == nullptr || currency == nullptr) {
    engine::Console::LogError("Achievement " + guid + ": no player, inventory or reward currency; nothing is paid");
    return false;
  }
  const engine::Ref<engine::Transform> to(&player->Tf());
  // Only the number of flying items is capped; the inventory below still receives the full
  // rewardAmount.
  currency->Animate(std::min(rewardAmount, ::World::Looting::LootableDefinition::kMaxAnimated), player->Tf(), to, true);
  inventory->Receive(currency, rewardAmount, ::World::Looting::LootTransactionReason::Progression);
  return true;
}

::Core::DependencyManagement::SingleContainer<ServiceAchievementList>& ServiceAchievementList::Container() {
  return ::Core::DependencyManagement::BrioLocator::Single<ServiceAchievementList>();
}

void ServiceAchievementList::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
  if (auto* w = Window()) {
    listened_ = engine::Ref<::Core::Services::ModelWindow>(w);
    w->Visible.AddListener(MakeListener<&ServiceAchievementList::OnVisible>(this));
  }
  // The badge counts from the start, not only from the first counter change.
  Refresh();
}

// Uses the remembered window rather than Window(), which searches the parents again and could give
// another one or none.
void ServiceAchievementList::OnDestroy() {
  if (auto* w = listened_.TryGet()) w->Visible.RemoveListener(MakeListener<&ServiceAchievementList::OnVisible>(this));
  Container().Detach(this);
  AViewModel::OnDestroy();
}

void ServiceAchievementList::OnVisible(const bool& visible) {
  if (visible) Refresh();
}

void ServiceAchievementList::Hide() {
  if (auto* w = Window()) w->Visible.SetValue(false);
}

// The badge is updated even while the window is closed; the costlier card rebuild waits until
// OnVisible calls this again.
void ServiceAchievementList::Refresh() {
  auto* w = Window();
  int ready = 0;
  for (const auto& d : data)
    if (const auto* def = d.TryGet(); def != nullptr && def->IsReady()) ++ready;
  if (w != nullptr) w->NotificationAmount.SetValue(ready);
  if (w == nullptr || !w->Visible.Value()) return;
  // Walks a copy of the child list, so destroying a child cannot disturb the loop.
  for (engine::Object* child : std::vector<engine::Object*>(Owner().Children())) engine::Destroy(child);
  auto* prefab = cardPrefab.TryGet();
  if (prefab == nullptr) return;
  // One pass over data for each group keeps the authored order inside it: pending A, ready B,
  // completed C, ready D gives the cards B, D, A.
  const auto make = [&](bool wantReady) {
    for (const auto& d : data) {
      auto* def = d.TryGet();
      if (def == nullptr || (wantReady ? !def->IsReady() : !def->IsPending())) continue;
      engine::Object* copy = engine::Instantiate(&prefab->Owner(), &Owner());
      copy->SetActive(true);
      if (auto* card = copy->GetComponent<AchievementCard>()) card->Init(*def);
    }
  };
  make(true);
  make(false);
}

std::vector<AchievementCard*> ServiceAchievementList::Cards() const {
  std::vector<AchievementCard*> out;
  // Children destroyed by Refresh can still be listed for a while, so those pending destruction
  // are skipped.
  for (engine::Object* child : Owner().Children())
    if (!child->IsPendingDestroy())
      if (auto* card = child->GetComponent<AchievementCard>()) out.push_back(card);
  return out;
}

void AchievementCard::OnCreate() {
  AViewModel::OnCreate();
  BtnCollect.AddListener(MakeListener<&AchievementCard::OnCollect>(this));
}

void AchievementCard::OnDestroy() {
  BtnCollect.RemoveListener(MakeListener<&AchievementCard::OnCollect>(this));
  AViewModel::OnDestroy();
}

void AchievementCard::Init(AchievementDefinition& definition) {
  Definition = engine::Ref<AchievementDefinition>(&definition);
  const int target = definition.requiredProgress;
  Description.SetValue(::Core::Utils::Format(definition.description, target));
  Ready.SetValue(definition.IsReady());
  Target.SetValue(target);
  // Capped so that a counter past the goal reads as full: level 7 for a target of 5 shows "5 / 5"
  // and a progress of 1.
  const int current = std::min(definition.CounterLevel(), target);
  Current.SetValue(current);
  // A target of 0 is reached by any count.
  Progress.SetValue(target > 0 ? static_cast<float>(current) / static_cast<float>(target) : 1.f);
  Counter.SetValue(::Core::Utils::Format("{0} / {1}", current, target));
  RewardAmount.SetValue(::Core::Utils::SiNumber::ToSiNumber(definition.rewardAmount));
  const auto* currency = definition.rewardCurrency.TryGet();
  RewardIcon.SetValue(currency != nullptr ? currency->icon : engine::Ref<engine::Sprite>());
}

void AchievementCard::OnCollect() {
  // The card checks nothing itself; Collect refuses a goal that is already completed.
  if (auto* d = Definition.TryGet()) d->Collect();
}

}  // namespace Modules::Achievements
