#pragma once
// What follows the celebration, each on its own object, subscribed to the
// registered celebration when started (in that order):
//   UiNewLevelAnimationPresenter   Started: ends any joystick drag and hides the
//        level bar; Finished: shows the bar and raises the player level by one.
//   ShowInterstitialAfterNewLevelAnimation   Finished: brings the next
//        interstitial close, when that service is registered.
//   StartNewLevelAnimationOnPlayerLevel   Finished: the player's animator
//        trigger and one pooled upgrade effect at `_upgradeEffectPoint`.
//   UiLevelRewardsCardPresenter    on the card: for each new settings value,
//        the title, icon and one line per entry of the next level's reward.
//        A reward with more entries than lines shows the first lines (warned).

#include <string>

#include "core/mvvm/BrioBehaviour.h"
#include "engine/Animator.h"
#include "engine/Particles.h"
#include "engine/Ref.h"
#include "meta/newlevel/UiNewLevelAnimation.h"

namespace Modules::NewLevelUI {

class ANewLevelReaction : public ::Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ANewLevelReaction, ::Core::MVVM::BrioBehaviour)

 protected:
  void OnStart() override;
  void OnDestroy() override;
  virtual void OnStarted() {}
  virtual void OnFinished() {}

 private:
  engine::Ref<UiNewLevelAnimation> celebration_;
};

class UiNewLevelAnimationPresenter : public ANewLevelReaction {
  BRIO_COMPONENT(UiNewLevelAnimationPresenter, ANewLevelReaction)

 protected:
  void OnStarted() override;
  void OnFinished() override;
};

class ShowInterstitialAfterNewLevelAnimation : public ANewLevelReaction {
  BRIO_COMPONENT(ShowInterstitialAfterNewLevelAnimation, ANewLevelReaction)

 protected:
  void OnFinished() override;
};

class StartNewLevelAnimationOnPlayerLevel : public ANewLevelReaction {
  BRIO_COMPONENT(StartNewLevelAnimationOnPlayerLevel, ANewLevelReaction)

 public:
  std::string _playerAnimationName = "OnLevel";
  engine::Ref<engine::Animator> _animator;
  engine::Ref<engine::ParticleSystem> _upgradeEffect;
  engine::Ref<engine::Transform> _upgradeEffectPoint;
  BRIO_FIELDS(_playerAnimationName, _animator, _upgradeEffect, _upgradeEffectPoint)

 protected:
  void OnFinished() override;
};

class UiLevelRewardsCardPresenter : public ::Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(UiLevelRewardsCardPresenter, ::Core::MVVM::BrioBehaviour)

 public:
  engine::Ref<UiLevelRewardsCardModel> card;
  BRIO_FIELDS(card)

  ::Core::MVVM::ObservableData<std::string> Title{std::string()};
  ::Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> Icon{};

  void OnSettings(const std::optional<LevelRewardsCardSettings>& settings);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Modules::NewLevelUI
