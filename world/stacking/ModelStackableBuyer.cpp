/*
 * Sells goods from a visiting stack for money, one item per signal on ChannelStack. OnStack
 * gathers the configured kinds, lets the stack pick an item among them, sends that item on its
 * removal flight and adds its price to the money pile without waiting for the landing.
 */
#include "world/stacking/ModelStackableBuyer.h"

#include "core/mvvm/Listener.h"
#include "engine/Console.h"
#include "engine/Object.h"

namespace World::Stacking {

using Core::MVVM::MakeListener;

const BuyFormula* BuyerConfiguration::Find(const StackableDefinition* definition) const {
  // Without this, a null kind would match a formula whose own definition is unset.
  if (definition == nullptr) return nullptr;
  for (const BuyFormula& f : formulas)
    if (f.definition.TryGet() == definition) return &f;
  return nullptr;
}

World::Looting::ModelLootableBatch* ModelStackableBuyer::Batch() {
  return ResolveChild<World::Looting::ModelLootableBatch>().TryGet();
}

void ModelStackableBuyer::OnCreate() {
  AViewModel::OnCreate();
  ChannelStack.AddListener(MakeListener<&ModelStackableBuyer::OnStack>(this));
  // Only logged: the listener stays, and OnStack checks both again on each call.
  if (!config || Batch() == nullptr)
    engine::Console::LogError("ModelStackableBuyer " + Owner().Path() + " needs a configuration and a money pile; it buys nothing.",
                              this);
  if (!appendSource)
    engine::Console::LogError("ModelStackableBuyer " + Owner().Path() + " has no append source; items fly to the buyer itself.",
                              this);
}

void ModelStackableBuyer::OnDestroy() {
  ChannelStack.RemoveListener(MakeListener<&ModelStackableBuyer::OnStack>(this));
  AViewModel::OnDestroy();
}

void ModelStackableBuyer::OnStack(ModelStack* const& stack) {
  const BuyerConfiguration* prices = config.TryGet();
  World::Looting::ModelLootableBatch* pile = Batch();
  if (stack == nullptr || prices == nullptr || pile == nullptr) return;
  // Rebuilt per call, so changed formulas take effect at the next sale, while the vector's storage
  // is reused.
  kinds_.clear();
  for (const BuyFormula& f : prices->formulas)
    if (StackableDefinition* d = f.definition.TryGet()) kinds_.push_back(d);
  ModelStackable* item = nullptr;
  if (!stack->TryExtractAny(kinds_, item)) return;
  // The stack chose the item, so its price has to be looked up from the kind that came out.
  const BuyFormula* formula = prices->Find(item->Definition.TryGet());
  const engine::Transform& from = appendSource ? *appendSource : Tf();
  item->TweenRemove(from.Position(), stack->vibrate);
  if (formula != nullptr) pile->Append(from, formula->price);
}

}  // namespace World::Stacking
