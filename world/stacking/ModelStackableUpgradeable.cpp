/*
 * Keeps the progress of four bake stages and turns it into a price. Stage and StageCost map a
 * stage to its progress and its price share; UpgradeDone and Process work through the first,
 * CalculateSum through the second, and Cost reads the fields directly.
 */
#include "world/stacking/ModelStackableUpgradeable.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace World::Stacking {

Core::MVVM::ObservableData<float>* ModelStackableUpgradeable::Stage(StackableUpgradeType stage) {
  // The cast only removes the const added by as_const: this overload runs on a non-const object.
  return const_cast<Core::MVVM::ObservableData<float>*>(std::as_const(*this).Stage(stage));
}

const Core::MVVM::ObservableData<float>* ModelStackableUpgradeable::Stage(StackableUpgradeType stage) const {
  switch (stage) {
    case StackableUpgradeType::Bake1: return &UpgradeBake1;
    case StackableUpgradeType::Bake2: return &UpgradeBake2;
    case StackableUpgradeType::Bake3: return &UpgradeBake3;
    case StackableUpgradeType::Bake4: return &UpgradeBake4;
  }
  return nullptr;
}

int ModelStackableUpgradeable::StageCost(StackableUpgradeType stage) const {
  switch (stage) {
    case StackableUpgradeType::Bake1: return cost1;
    case StackableUpgradeType::Bake2: return cost2;
    case StackableUpgradeType::Bake3: return cost3;
    case StackableUpgradeType::Bake4: return cost4;
  }
  return 0;
}

bool ModelStackableUpgradeable::UpgradeDone(StackableUpgradeType stage) const {
  const auto* s = Stage(stage);
  return s == nullptr || s->Value() >= 1.f;
}

bool ModelStackableUpgradeable::Process(StackableUpgradeType stage, float delta) {
  auto* s = Stage(stage);
  if (s == nullptr) return true;
  // From 0.9, a delta of 0.25 is cut to 1 and the call returns false; a negative delta stops at 0.
  s->SetValue(std::clamp(s->Value() + delta, 0.f, 1.f));
  return s->Value() < 1.f;
}

void ModelStackableUpgradeable::Clear() {
  for (auto* s : {&UpgradeBake1, &UpgradeBake2, &UpgradeBake3, &UpgradeBake4}) s->SetValue(0.f);
}

int ModelStackableUpgradeable::Cost() const {
  const float sum = UpgradeBake1.Value() * static_cast<float>(cost1) + UpgradeBake2.Value() * static_cast<float>(cost2) +
                    UpgradeBake3.Value() * static_cast<float>(cost3) + UpgradeBake4.Value() * static_cast<float>(cost4);
  // Costs 10 and 20 at progress 1 and 0.33 give 16.6, so 16. Floor rounds down below zero too:
  // -0.5 becomes -1. A NaN sum fails the next comparison and yields 0.
  const float down = std::floor(sum);
  // Converting a float outside int's range is undefined: saturate instead.
  if (!(down > static_cast<float>(INT_MIN))) return down != down ? 0 : INT_MIN;
  if (down >= static_cast<float>(INT_MAX)) return INT_MAX;
  return static_cast<int>(down);
}

std::string ModelStackableUpgradeable::CalculateSum(std::span<const StackableUpgradeType> stages) const {
  // Wider than int so large shares do not overflow: two of 2000000000 give "4000000000". Progress
  // plays no part, a repeated stage counts again, and an empty list gives "0".
  std::int64_t sum = 0;
  for (StackableUpgradeType s : stages) sum += StageCost(s);
  return std::to_string(sum);
}

}  // namespace World::Stacking
