#pragma once
// ModelStackableUpgradeable: a goods item with four bake stages. Each stage's
// progress runs 0..1; Cost is the stages' price shares weighted by how far each
// is baked, rounded down (single precision, as the prices were tuned).

#include <span>
#include <string>

#include "core/mvvm/ObservableData.h"
#include "world/stacking/ModelStackable.h"

namespace World::Stacking {

enum class StackableUpgradeType { Bake1 = 0, Bake2 = 1, Bake3 = 2, Bake4 = 3 };

class ModelStackableUpgradeable : public ModelStackable {
  BRIO_COMPONENT(ModelStackableUpgradeable, ModelStackable)

 public:
  int cost1 = 0;
  int cost2 = 0;
  int cost3 = 0;
  int cost4 = 0;
  BRIO_FIELDS(cost1, cost2, cost3, cost4)

  Core::MVVM::ObservableData<float> UpgradeBake1{0.f};
  Core::MVVM::ObservableData<float> UpgradeBake2{0.f};
  Core::MVVM::ObservableData<float> UpgradeBake3{0.f};
  Core::MVVM::ObservableData<float> UpgradeBake4{0.f};
  // How fast the belt moves this item in the current frame.
  float SpeedMultiplier = 1.f;

  ModelStackableUpgradeable() { BRIO_EXPOSE(UpgradeBake1, UpgradeBake2, UpgradeBake3, UpgradeBake4); }

  // Progress >= 1; true for a value outside the enumeration.
  bool UpgradeDone(StackableUpgradeType stage) const;
  // Progress := clamp(progress + delta, 0, 1); whether it is still below 1
  // (true for a value outside the enumeration, which changes nothing).
  bool Process(StackableUpgradeType stage, float delta);
  void Clear();
  int Cost() const;
  // The summed price shares of the listed stages, as a whole number.
  std::string CalculateSum(std::span<const StackableUpgradeType> stages) const;

 private:
  Core::MVVM::ObservableData<float>* Stage(StackableUpgradeType stage);
  const Core::MVVM::ObservableData<float>* Stage(StackableUpgradeType stage) const;
  int StageCost(StackableUpgradeType stage) const;
};

}  // namespace World::Stacking
