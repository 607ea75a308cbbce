#include "app/MergerOffer.h"

#include "core/mvvm/Listener.h"
#include "engine/Time.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/ModelStackableMerger.h"

namespace brio::app {

using World::Stacking::ModelStack;
using World::Stacking::ModelStackableMerger;

namespace {

// Whether the stack stands clear of every cell: then no cell's item can be
// picked up into it, whatever it could take. A little wider than the pick
// distance, so that no rounding tells the two apart.
bool OutOfPickReach(const ModelStackableMerger& merger, const ModelStack& stack) {
  const engine::Vector3 at = stack.Tf().Position();
  const float reach = merger.pickDistance * 1.01f + 0.01f;
  for (auto* cell : merger.Cells()) {
    const engine::Vector3 c = cell->Tf().Position();
    const float dx = c.x - at.x, dz = c.z - at.z;
    if (dx * dx + dz * dz < reach * reach) return false;
  }
  return true;
}

}  // namespace

void MergerOffer::Watch(ModelStack& stack) {
  stack.OnStackUpdate.AddListener(Core::MVVM::Listener<ModelStack::ItemsView>(
      &stack, [changes = changes_](ModelStack::ItemsView) { ++*changes; }));
}

void MergerOffer::Read(const ModelStackableMerger& merger, const ModelStack& stack,
                       std::vector<const void*>& into) const {
  into.clear();
  for (auto* cell : merger.Cells()) {
    const auto* item = cell->Content();
    into.push_back(item);
    into.push_back(item != nullptr ? item->Definition.TryGet() : nullptr);
  }
  into.push_back(nullptr);  // the stack follows
  into.push_back(&stack);
  into.push_back(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(*changes_)));
  into.push_back(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(stack.Count())));
}

void MergerOffer::Offer(ModelStackableMerger& merger, ModelStack& stack) {
  const double now = engine::Time::RealtimeSinceStartupAsDouble();
  Read(merger, stack, looking_);
  cells_ = merger.Cells().size();
  const bool same = looking_ == asked_;
  if (!same) changedAt_ = now;
  if (same && quietAt_ >= 0.0 && OutOfPickReach(merger, stack)) return;
  merger.OnStack(&stack);
  Read(merger, stack, asked_);
  const bool changed = asked_ != looking_;
  if (changed) changedAt_ = now;
  // The merger's cooldown runs from its last drop or pick, which changed what is read.
  quietAt_ = !changed && now >= changedAt_ + static_cast<double>(merger.timeout) ? now : -1.0;
}

bool MergerOffer::CellKinds(std::vector<const World::Stacking::StackableDefinition*>& into) const {
  into.clear();
  if (asked_.size() < 2 * cells_) return false;
  for (std::size_t i = 0; i < cells_; ++i)
    into.push_back(asked_[2 * i] != nullptr ? static_cast<const World::Stacking::StackableDefinition*>(asked_[2 * i + 1])
                                            : nullptr);
  return true;
}

}  // namespace brio::app
