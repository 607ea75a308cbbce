/*
 * Carries out what surrounds a level-up celebration and fills its reward card. The base reaction
 * finds the celebration once and routes Started and Finished to two virtual handlers, which
 * derived reactions override as needed. The card presenter stands apart: it follows the card's
 * settings, and only while enabled.
 */
#include "meta/newlevel/reactions/NewLevelReactions.h"

#include "core/mvvm/Listener.h"
#include "core/pooling/PoolingExt.h"
#include "engine/Console.h"
#include "engine/Task.h"
#include "meta/levelbar/ModelLevelProgressBar.h"
#include "monetisation/ads/ServiceInterstitial.h"
#include "world/player/ModelPlayer.h"
#include "world/player/PlayerMoneyRewardOnLevelUp.h"
#include "world/player/ServiceJoystick.h"

namespace Modules::NewLevelUI {

using ::Core::MVVM::MakeListener;
using ::Modules::Progression::ProgressBar::ModelLevelProgressBar;

void ANewLevelReaction::OnStart() {
  BrioBehaviour::OnStart();
  // With true, a missing celebration comes back as null. The reaction then does nothing, and
  // celebration_ stays unset, so OnDestroy has nothing to undo.
  auto* c = UiNewLevelAnimation::Container().Resolve(true);
  if (c == nullptr) return;
  celebration_ = engine::Ref<UiNewLevelAnimation>(c);
  c->Started.AddListener(MakeListener<&ANewLevelReaction::OnStarted>(this));
  c->Finished.AddListener(MakeListener<&ANewLevelReaction::OnFinished>(this));
}

void ANewLevelReaction::OnDestroy() {
  // Uses the reference kept from OnStart, not the container, so the listeners are removed from the
  // very object they were added to, if it still exists.
  if (auto* c = celebration_.TryGet()) {
    c->Started.RemoveListener(MakeListener<&ANewLevelReaction::OnStarted>(this));
    c->Finished.RemoveListener(MakeListener<&ANewLevelReaction::OnFinished>(this));
  }
  BrioBehaviour::OnDestroy();
}

void UiNewLevelAnimationPresenter::OnStarted() {
  ::World::Player::ServiceJoystick::Container().Resolve()->ForcePointerUp();
  ModelLevelProgressBar::Container().Resolve()->Visible.SetValue(false);
}

void UiNewLevelAnimationPresenter::OnFinished() {
  auto* bar = ModelLevelProgressBar::Container().Resolve();
  // The bar is shown before the level rises, so listeners of the level change find it visible
  // again.
  bar->Visible.SetValue(true);
  if (auto* level = bar->nodeLevel.TryGet()) level->Upgrade(false);
}

void ShowInterstitialAfterNewLevelAnimation::OnFinished() {
  if (auto* interstitial = ::Monetisation::Ads::ServiceInterstitial::Container().Resolve(true)) interstitial->Forward();
}

void StartNewLevelAnimationOnPlayerLevel::OnFinished() {
  if (auto* animator = _animator.TryGet()) animator->SetTrigger(_playerAnimationName);
  auto* effect = _upgradeEffect.TryGet();
  auto* point = _upgradeEffectPoint.TryGet();
  // The effect needs both the particle system and the point, but not the animator: a missing
  // animator skips only the trigger.
  if (effect != nullptr && point != nullptr)
    engine::Spawn(::Core::Pooling::PoolingExt::PlayOneShot(effect, point->Position(), point->Rotation(), point->LossyScale()));
}

void UiLevelRewardsCardPresenter::OnEnable() {
  BrioBehaviour::OnEnable();
  if (auto* c = card.TryGet()) c->CurrentSettings.AddListener(MakeListener<&UiLevelRewardsCardPresenter::OnSettings>(this));
}

void UiLevelRewardsCardPresenter::OnDisable() {
  if (auto* c = card.TryGet()) c->CurrentSettings.RemoveListener(MakeListener<&UiLevelRewardsCardPresenter::OnSettings>(this));
  BrioBehaviour::OnDisable();
}

void UiLevelRewardsCardPresenter::OnSettings(const std::optional<LevelRewardsCardSettings>& settings) {
  auto* c = card.TryGet();
  // An empty value means no level has been chosen yet; the current title, icon and lines are left
  // alone.
  if (c == nullptr || !settings) return;
  Title.SetValue(settings->Title());
  Icon.SetValue(settings->Icon());
  c->HideRewardModels();
  auto* rewards = ::World::Player::PlayerMoneyRewardOnLevelUp::Container().Resolve(true);
  if (rewards == nullptr) return;
  const LootableReward next = rewards->GetNextReward();
  const auto entries = next.Entries();
  if (entries.size() > c->_moneyRewardModels.size())
    engine::Console::LogWarning("The reward card has fewer lines than the reward has entries", this);
  for (std::size_t k = 0; k < entries.size() && k < c->_moneyRewardModels.size(); ++k) {
    if (auto* line = c->_moneyRewardModels[k].TryGet()) {
      line->LootData.SetValue(entries[k]);
      line->Visible.SetValue(true);
    }
  }
}

}  // namespace Modules::NewLevelUI
