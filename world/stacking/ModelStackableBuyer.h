#pragma once
// The buyer: takes listed goods from carried stacks (through an interactor
// area bound to ChannelStack, one item per stack and call) and pays each
// item's price into its money pile, the first ModelLootableBatch on the buyer
// or below it. The item flies to appendSource and back to its pool; the coins
// start there.
//
// Decided behaviour:
//  - Without a money pile or a configuration the buyer takes nothing (logged
//    once on creation): goods are never taken unpaid.
//  - Without appendSource the items fly to the buyer itself and the coins
//    start there (logged on creation).
//  - A kind listed twice is paid at its first price.

#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "engine/Asset.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/StackableDefinition.h"

namespace World::Stacking {

struct BuyFormula {
  engine::Ref<StackableDefinition> definition;
  int price = 0;
};

class BuyerConfiguration : public engine::Asset {
  BRIO_ASSET(BuyerConfiguration)

 public:
  std::vector<BuyFormula> formulas;

  // The first formula for that kind; none when no formula lists it.
  const BuyFormula* Find(const StackableDefinition* definition) const;
};

class ModelStackableBuyer : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelStackableBuyer, Core::MVVM::AViewModel)

 public:
  engine::Ref<BuyerConfiguration> config;
  engine::Ref<engine::Transform> appendSource;
  BRIO_FIELDS(config, appendSource)

  Core::MVVM::ObservableCommand<ModelStack*> ChannelStack;

  ModelStackableBuyer() { BRIO_EXPOSE(ChannelStack); }

  // The money pile on the buyer or below it (cached); none without one.
  World::Looting::ModelLootableBatch* Batch();

  void OnStack(ModelStack* const& stack);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  std::vector<StackableDefinition*> kinds_;  // scratch of one call
};

}  // namespace World::Stacking
