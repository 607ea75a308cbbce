#pragma once
// The reward wheel. A roll spins the wheel for `spinDuration` seconds at
// `spinSpeed` times a random factor in [0.8, 1.2], slowing to rest (the speed
// falls as 1 - QuadOut), then applies the reward under the pointer, which its
// sector turns into ChannelReward. Nothing is granted here.
//
// Sectors are 360 / count degrees wide (integer division); an angle past the
// last sector (counts that do not divide 360) selects the last one. A wheel
// with no rewards or more than 360 refuses to spin, with a logged error.
// RouletteAngle is kept in [0, 360) so float precision never degrades.

#include <string>
#include <vector>

#include "core/mvvm/ABindingData.h"
#include "core/mvvm/AViewModel.h"
#include "core/services/locator/SingleContainer.h"
#include "engine/Asset.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"

namespace Modules::Roulette {

class RouletteReward : public engine::Asset {
  BRIO_ASSET(RouletteReward)

 public:
  std::string title;
  engine::Ref<engine::Sprite> icon;
  ::Core::MVVM::ObservableCommand<> OnReward;

  virtual void Apply();
};

using RewardList = std::vector<engine::Ref<RouletteReward>>;

class ModelRoulette : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelRoulette, ::Core::MVVM::AViewModel)

 public:
  static constexpr const char* kRollMessage = "Roll the roulette";
  static constexpr const char* kRewardMessage = "Your reward: \n";

  float spinSpeed = 512.f;
  float spinDuration = 10.f;
  RewardList rewards;
  BRIO_FIELDS(spinSpeed, spinDuration, rewards)

  ::Core::MVVM::ObservableData<RewardList> Rewards{};
  ::Core::MVVM::ObservableData<bool> Visible{false};
  ::Core::MVVM::ObservableData<bool> IsRun{false};
  ::Core::MVVM::ObservableData<std::string> Message{std::string()};
  ::Core::MVVM::ObservableData<float> RouletteAngle{0.f};
  ::Core::MVVM::ObservableCommand<> BtnClose;
  ::Core::MVVM::ObservableCommand<> BtnRoll;

  ModelRoulette() { BRIO_EXPOSE(Rewards, Visible, IsRun, Message, RouletteAngle, BtnClose, BtnRoll); }

  static ::Core::DependencyManagement::SingleContainer<ModelRoulette>& Container();

  void Show();
  void Hide() { Visible.SetValue(false); }
  void Close();
  void Roll();
  // The index under the pointer for an angle; -1 for a wheel that cannot spin.
  static int SectorIndex(float angle, int count);
  RouletteReward* CalculateReward() const;

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void Finish();
};

class VisualSector : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(VisualSector, ::Core::MVVM::AViewModel)

 public:
  ::Core::MVVM::ObservableData<std::string> Title{std::string()};
  ::Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> Icon{};
  ::Core::MVVM::ObservableCommand<> ChannelReward;

  VisualSector() { BRIO_EXPOSE(Title, Icon, ChannelReward); }

  void Init(RouletteReward& reward);
  RouletteReward* Reward() const { return _reward.TryGet(); }
  void OnReward() { ChannelReward.Emit(); }

 protected:
  void OnDestroy() override;

 private:
  engine::Ref<RouletteReward> _reward;
};

// Builds one sector per reward under itself, each turned to its centre.
class BindSectorBuilder : public ::Core::MVVM::ABindingData<RewardList> {
  BRIO_COMPONENT(BindSectorBuilder, ::Core::MVVM::ABindingData<RewardList>)

 public:
  engine::Ref<VisualSector> prefab;
  BRIO_FIELDS(prefab)

 protected:
  void OnValue(const RewardList& value) override;
};

// Turns its object about the backward axis by the bound angle.
class BindRotateFloat : public ::Core::MVVM::ABindingData<float> {
  BRIO_COMPONENT(BindRotateFloat, ::Core::MVVM::ABindingData<float>)

 protected:
  void OnValue(const float& value) override;
};

}  // namespace Modules::Roulette
