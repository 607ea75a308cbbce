#pragma once
// Achievements: long-term goals on a counter node with a money reward, in
// chains (a child unlocks once its parent is collected).
//
//   AchievementDefinition  Completed is stored under "Achievement_" + guid.
//        Loaded: listens to its counter (the registered list refreshes on
//        every change). Collect closes the list's window, pays (ApplyReward:
//        the items fly from the player to the player, then the inventory
//        receives rewardAmount as Progression) and completes for good. A goal
//        already completed pays nothing again; without a player or an
//        inventory the payment is logged and nothing is paid or completed.
//   ServiceAchievementList  the window's list: Refresh sets the window's
//        NotificationAmount to the ready count and, while it is open, rebuilds
//        the cards: ready ones, then pending ones, each in `data` order.
//   AchievementCard  one goal: "{0} / {1}" of min(counter, target) and target.

#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/SingleContainer.h"
#include "core/services/startup/ModelWindow.h"
#include "core/utils/GuidAsset.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "world/looting/LootableDefinition.h"

namespace Modules::Achievements {

class AchievementDefinition : public ::Core::Utils::GuidAsset {
  BRIO_ASSET(AchievementDefinition)

 public:
  static constexpr const char* kKeyPrefix = "Achievement_";

  engine::Ref<AchievementDefinition> parent;
  engine::Ref<::Core::Progression::ProgressionNode> counter;
  int requiredProgress = 1;
  std::string description;
  engine::Ref<::World::Looting::LootableDefinition> rewardCurrency;
  int rewardAmount = 0;

  ::Core::MVVM::ObservableData<bool> Completed{false};

  std::string PrefKey() const { return kKeyPrefix + guid; }
  // The counter's level; -1 without a counter.
  int CounterLevel() const;

  bool IsCompleted() const { return Completed.Value(); }
  bool IsUnlocked() const;
  bool IsReady() const { return IsUnlocked() && CounterLevel() >= requiredProgress; }
  bool IsPending() const { return IsUnlocked() && !IsReady(); }

  void Collect();
  // The payment alone; false (logged) when it cannot run.
  bool ApplyReward();

  void OnCounter(const int& level);

 protected:
  void OnAssetLoad() override;
  void OnAssetUnload() override;

 private:
  engine::Ref<::Core::Progression::ProgressionNode> listened_;
};

class AchievementCard;

class ServiceAchievementList : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ServiceAchievementList, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<AchievementCard> cardPrefab;
  std::vector<engine::Ref<AchievementDefinition>> data;
  BRIO_FIELDS(cardPrefab, data)

  static ::Core::DependencyManagement::SingleContainer<ServiceAchievementList>& Container();

  ::Core::Services::ModelWindow* Window() { return ResolveParent<::Core::Services::ModelWindow>().TryGet(); }
  void Refresh();
  void Hide();
  // The cards shown, in order.
  std::vector<AchievementCard*> Cards() const;

  void OnVisible(const bool& visible);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  engine::Ref<::Core::Services::ModelWindow> listened_;
};

class AchievementCard : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(AchievementCard, ::Core::MVVM::AViewModel)

 public:
  ::Core::MVVM::ObservableData<std::string> Description{std::string()};
  ::Core::MVVM::ObservableData<std::string> Counter{std::string()};
  ::Core::MVVM::ObservableData<std::string> RewardAmount{std::string()};
  ::Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> RewardIcon{};
  ::Core::MVVM::ObservableData<float> Progress{0.f};
  ::Core::MVVM::ObservableData<int> Current{0};
  ::Core::MVVM::ObservableData<int> Target{0};
  ::Core::MVVM::ObservableData<bool> Ready{false};
  ::Core::MVVM::ObservableCommand<> BtnCollect;
  engine::Ref<AchievementDefinition> Definition;

  AchievementCard() {
    BRIO_EXPOSE(Description, Counter, RewardAmount, RewardIcon, Progress, Current, Target, Ready, BtnCollect);
  }

  void Init(AchievementDefinition& definition);
  void OnCollect();

 protected:
  void OnCreate() override;
  void OnDestroy() override;
};

}  // namespace Modules::Achievements
