/*
 * Defines the data and view models of the level-up screen. The celebration combines serialized
 * timings, scene references and a per-level card list, and reports its progress through
 * observables and commands, so listeners react without being known here. Card content travels in
 * two steps: ChangeConfig writes CurrentSettings, then a listener on it fills LootData of the
 * money lines. StartAnimation and StartCollectAnimation are the entry points of the two halves,
 * called in that order.
 */
#pragma once
// The level-up celebration: a first half of timed steps on real-time tween
// queues (star, badge, level text, reward card, collect button: usable about
// 8.8 s after the start with the defaults), then, on the collect press only,
// a collect half that ends with Finished. Raising the player's level is left
// to Finished's listeners (UiNewLevelAnimationPresenter), once per celebration.
//
// `_levels` is indexed by the player's level before the celebration; a list
// shorter than that uses its last entry (warned), so the screen never stays
// blocked behind the blur. Every screen reference is optional and skipped when
// unset. The object deactivates itself on creation; create it active.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/SingleContainer.h"
#include "core/tween/EZQueue.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/UI.h"
#include "meta/levelbar/ModelLevelProgressBar.h"
#include "world/looting/LootEntry.h"

namespace Modules::NewLevelUI {

struct LevelRewardsCardSettings {
  std::string _title;
  engine::Ref<engine::Sprite> _icon;
  const std::string& Title() const { return _title; }
  const engine::Ref<engine::Sprite>& Icon() const { return _icon; }
  // Equality covers the title and the icon reference only. Money amounts are not part of it, since
  // the card presenter fetches them separately when the settings change.
  friend bool operator==(const LevelRewardsCardSettings&, const LevelRewardsCardSettings&) = default;
};

// One money line of the reward card. The presenter writes LootData and then Visible, so a line
// already has its entry when it is shown.
class UiMoneyRewardModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiMoneyRewardModel, ::Core::MVVM::AViewModel)

 public:
  std::string _moneyPrefix = "+ ";
  BRIO_FIELDS(_moneyPrefix)

  ::Core::MVVM::ObservableData<bool> Visible{false};
  ::Core::MVVM::ObservableData<std::optional<::World::Looting::LootEntry>> LootData{};
  ::Core::MVVM::ObservableData<std::string> Text{std::string()};

  UiMoneyRewardModel() { BRIO_EXPOSE(Visible, LootData, Text); }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  // Takes an optional because LootData starts empty; the handler has to cope with having no entry.
  void OnLoot(const std::optional<::World::Looting::LootEntry>& entry);
};

class UiLevelRewardsCardModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiLevelRewardsCardModel, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<engine::Transform> _cardTransform;
  engine::Ref<engine::Object> _frontSide;
  engine::Ref<engine::Object> _backSide;
  engine::Ref<engine::CanvasGroup> _canvasGroup;
  // Entry k of the reward goes to line k, and entries beyond the last line are not shown: with two
  // lines, a three-entry reward shows entries 0 and 1. An unset slot still uses up its entry, so
  // the order here is the order on screen.
  std::vector<engine::Ref<UiMoneyRewardModel>> _moneyRewardModels;
  BRIO_FIELDS(_cardTransform, _frontSide, _backSide, _canvasGroup, _moneyRewardModels)

  ::Core::MVVM::ObservableData<std::optional<LevelRewardsCardSettings>> CurrentSettings{};

  UiLevelRewardsCardModel() { BRIO_EXPOSE(CurrentSettings); }

  // Falls back to this object's own transform when no separate card transform is set, so callers
  // get a usable reference without a null check.
  engine::Transform& Card() const { return _cardTransform ? *_cardTransform : Tf(); }
  void SetFrontSide();
  void SetBackSide();
  bool FrontShown() const { return front_; }
  // Goes through the observable so that listeners are told. The value is wrapped in the optional,
  // which means CurrentSettings is no longer empty after a call.
  void ChangeConfig(const LevelRewardsCardSettings& settings) { CurrentSettings.SetValue(settings); }
  void HideRewardModels();

 protected:
  void OnCreate() override;

 private:
  // FrontShown returns this flag and does not look at the two side objects, so code that toggles
  // those objects directly would leave it out of step.
  bool front_ = false;
};

class UiCollectButton : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiCollectButton, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<engine::RectTransform> _rectTransform;
  BRIO_FIELDS(_rectTransform)

  ::Core::MVVM::ObservableData<bool> Interactable{true};
  ::Core::MVVM::ObservableCommand<> Clicked;

  UiCollectButton() { BRIO_EXPOSE(Interactable, Clicked); }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnClicked();
};

struct NewLevelAnimationSettings {
  float _blurFade = 0.5f, _fadeDuration = 1.f;
  // 720 degrees is two whole turns, so the star ends in the same orientation as at 0; over the
  // default 2 s that averages one turn per second.
  float _rotateStarDuration = 2.f, _rotateStarEndAngle = 720.f;
  float _backgroundStarDuration = 0.5f, _backgroundStarMaxFade = 0.5f;
  float _flyStarDelay = 0.5f, _flyStarDuration = 0.75f;
  float _scaleLevelStarDuration = 0.5f, _scaleLevelStarFactor = 1.3f;
  float _lerpProgressFillDuration = 1.f, _newProgressFill = 0.75f, _scaleLevelTextFactor = 2.f;
  float _scaleHeaderTextFactor = 2.f, _scaleHeaderTextDuration = 0.3f;
  float _cardMoveAnimationDelay = 0.5f, _moveCardDuration = 0.5f;
  float _cardScaleAnimationDelay = 0.5f, _scaleCardDuration = 0.5f, _scaleCardFactor = 2.f;
  // A half turn about the y axis, which brings the opposite face of a two-sided card to the
  // viewer.
  engine::Vector3 _newCardEulerAngles{0, 180, 0};
  float _rotateCardDelay = 0.5f, _rotateCardDuration = 0.5f;
  float _showButtonDelay = 0.25f, _showButtonDuration = 0.3f;
  // Both positions default to the origin, so shown and hidden coincide; they need different values
  // before a move between them can be seen.
  engine::Vector2 _defaultButtonPosition{0, 0}, _hiddenButtonPosition{0, 0};
  float _moveProgressBarDuration = 0.5f, _rotateCardOnCollectDuration = 0.5f;
  float _moveCardOnCollectDelay = 0.5f, _moveCardOnCollectDuration = 0.5f;
  // As with the button, equal defaults mean no visible travel until the two positions differ.
  engine::Vector2 _defaultProgressBarPosition{0, 0}, _hiddenProgressBarPosition{0, 0};
  float _fadeOutDelay = 0.5f, _fadeOutDuration = 0.5f;
};

struct NewLevelAnimationReferences {
  engine::Ref<engine::Object> _currentLevelStarEffect, _levelTextEffect, _nextLevelStarEffect, _headerTextEffect,
      _cardEffect;
  engine::Ref<engine::Image> _blur;
  engine::Ref<engine::CanvasGroup> _canvasGroupRoot;
  engine::Ref<engine::TextLabel> _headerOutput, _levelOutput;
  engine::Ref<engine::Transform> _animatedStar;
  engine::Ref<engine::Object> _animatedStarMask, _animatedStarBackground;
  engine::Ref<engine::Transform> _currentLevelStar;
  engine::Ref<engine::Object> _nextLevelStar;
  engine::Ref<engine::CanvasGroup> _progressBar;
  engine::Ref<engine::Image> _progressFill;
  engine::Ref<UiLevelRewardsCardModel> _card;
  engine::Ref<engine::Transform> _cardFlyPoint;
  engine::Ref<UiCollectButton> _collectButton;
};

// The second base belongs to the level bar's namespace, so code there can start the celebration
// through the interface without depending on this class.
class UiNewLevelAnimation : public ::Core::MVVM::AViewModel, public ::Modules::Progression::ProgressBar::INewLevelAnimation {
  BRIO_COMPONENT(UiNewLevelAnimation, ::Core::MVVM::AViewModel)

 public:
  NewLevelAnimationSettings _settings;
  NewLevelAnimationReferences _references;
  // With three entries, levels 0, 1 and 2 pick their own and level 7 picks index 2.
  std::vector<LevelRewardsCardSettings> _levels;
  BRIO_FIELDS(_settings, _references, _levels)

  ::Core::MVVM::ObservableData<bool> Visible{false};
  ::Core::MVVM::ObservableData<bool> InProgress{false};
  ::Core::MVVM::ObservableCommand<> Started, Collected, Finished;
  ::Core::MVVM::ObservableCommand<> StarAppearing, StarFlyingStarted, CurrentLevelStarBounceStarted,
      LevelTextBounceStarted, HeaderAppearing, CardMovingStarted, CardRotatingStarted;

  UiNewLevelAnimation() {
    // Names each observable and command declared above; one added to the class belongs in this
    // list too.
    BRIO_EXPOSE(Visible, InProgress, Started, Collected, Finished, StarAppearing, StarFlyingStarted,
                CurrentLevelStarBounceStarted, LevelTextBounceStarted, HeaderAppearing, CardMovingStarted,
                CardRotatingStarted);
  }

  // The reactions look the celebration up here when they start, and stay idle if none is
  // registered.
  static ::Core::DependencyManagement::SingleContainer<UiNewLevelAnimation>& Container();

  void StartAnimation() override;
  bool IsInProgress() const { return InProgress.Value(); }
  void StartCollectAnimation();
  // The level bar's level node, read on every use.
  ::Core::Progression::ProgressionNode* ProgressBarNode() const;
  bool CanCollect() const;

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  // Transform, colour and fill values kept by value, so they do not follow the live objects. The
  // initialisers are neutral (scale 1, white, fill 0), so a field that is not written describes an
  // unscaled, untinted part.
  struct Look {
    engine::Vector3 starPosition{0, 0, 0}, starScale{1, 1, 1}, badgeScale{1, 1, 1}, levelTextScale{1, 1, 1},
        headerScale{1, 1, 1}, cardPosition{0, 0, 0}, cardScale{1, 1, 1};
    engine::Quaternion cardRotation{};
    engine::Color levelTextColor = engine::Color::White();
    float fill = 0.f;
  };
  void Prepare();
  void FirstHalf();
  void ClearSequences();
  std::shared_ptr<::Core::Tween::EZQueue> Sequence();
  const LevelRewardsCardSettings* SettingsFor(int level);

  Look look_;
  // Ownership is shared: a queue stays alive while another holder keeps its pointer, so removing
  // it from this list does not by itself destroy it.
  std::vector<std::shared_ptr<::Core::Tween::EZQueue>> sequences_;
  // Tells the collect half from the first half, which InProgress, being a single bool, cannot do.
  bool collecting_ = false;
};

}  // namespace Modules::NewLevelUI
