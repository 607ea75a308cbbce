/*
 * Tries Merge, Drop and Pick in that order for a stack sent through ChannelStack, and turns a
 * merged pair into one result after a delay. Cells list themselves in the merger's cells_ while
 * enabled, and the searches walk that list. StartResult launches RunResult, which ends in Finish;
 * Finish spawns the result and asks Place for a spot, and Place may call StartResult again, which
 * makes the chain. Results without a spot wait in held_, and Settle retries them from OnUpdate and
 * after a handled stack.
 */
#include "world/stacking/ModelStackableMerger.h"

#include <algorithm>

#include "core/mvvm/Listener.h"
#include "core/utils/Helper.h"
#include "engine/Cancel.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "world/stacking/StackableRelease.h"

namespace World::Stacking {

using Core::MVVM::MakeListener;
using Core::Tween::EZ;
using Core::Tween::EZData;
using engine::Vector3;

const MergeFormula* MergerConfiguration::Find(const StackableDefinition* source) const {
  // A formula with an unset source also resolves to null, so a null argument must not reach the
  // comparison below.
  if (source == nullptr) return nullptr;
  for (const MergeFormula& f : formulas)
    if (f.source.TryGet() == source) return &f;
  return nullptr;
}

// --- MergerCell -----------------------------------------------------------------

engine::Ref<ModelStackableMerger> MergerCell::Merger() { return ResolveParent<ModelStackableMerger>(); }

// Call this on a free cell, as Drop and Place do after FirstFree: an earlier content reference is
// overwritten, not returned to the pool.
void MergerCell::Push(ModelStackable* item) {
  if (item == nullptr) return;
  if (ez_) ez_->Clear();
  content_ = engine::Ref<ModelStackable>(item);
  const Vector3 from = item->Tf().Position();
  engine::Ref<ModelStackable> ref(item);
  engine::Ref<MergerCell> self(this);
  const std::uint32_t use = item->PoolUse();
  if (!ez_) ez_ = EZ::Spawn();
  ez_->Tween([ref, self, use, from](const EZData& d) {
    ModelStackable* it = ref.TryGet();
    MergerCell* cell = self.TryGet();
    // The item may go back to the pool and be spawned again while the tween runs. Comparing with
    // the PoolUse taken at the push keeps this flight from moving it in its next use.
    if (it == nullptr || cell == nullptr || !it->SameUse(use)) return;
    it->Tf().SetPosition(Core::Utils::Helper::LerpParabolic(from, cell->Tf().Position(), d.Linear, kFlightArcHeight));
  });
}

ModelStackable* MergerCell::Pop() {
  if (ez_) ez_->Clear();
  ModelStackable* item = content_.TryGet();
  content_.Reset();
  return item;
}

void MergerCell::OnEnable() {
  if (ModelStackableMerger* merger = Merger().TryGet()) {
    auto& cells = merger->cells_;
    // The search keeps a cell from being listed twice. A cell that is enabled again joins at the
    // end, so FirstFree and Pick reach it last.
    if (std::find(cells.begin(), cells.end(), this) == cells.end()) cells.push_back(this);
  }
}

void MergerCell::OnDisable() {
  if (ModelStackableMerger* merger = Merger().TryGet()) std::erase(merger->cells_, this);
}

void MergerCell::OnDestroy() {
  if (ez_) ez_->Clear();
  ModelStackable* item = content_.TryGet();
  content_.Reset();
  ReturnToPool(item, this);
}

// --- ModelStackableMerger -------------------------------------------------------

ModelStackableMerger::ModelStackableMerger() { BRIO_EXPOSE(ChannelStack, MergeFx); }

std::vector<ModelStackable*> ModelStackableMerger::Held() const {
  std::vector<ModelStackable*> out;
  for (const HeldItem& h : held_)
    if (ModelStackable* item = h.item.TryGet()) out.push_back(item);
  return out;
}

void ModelStackableMerger::OnCreate() {
  ProgressionBuilding::OnCreate();
  ChannelStack.AddListener(MakeListener<&ModelStackableMerger::OnStack>(this));
  if (!configuration || !mergePoint) {
    engine::Console::LogError("ModelStackableMerger " + Owner().Path() + " needs a configuration and a merge point.",
                              this);
    // Makes OnStack and Settle return early, so the steps behind them can use configuration and
    // mergePoint without a check.
    broken_ = true;
  }
}

void ModelStackableMerger::OnDestroy() {
  ChannelStack.RemoveListener(MakeListener<&ModelStackableMerger::OnStack>(this));
  // The list is emptied before the items go back, so Held() reports nothing while they are being
  // returned.
  auto held = std::move(held_);
  held_.clear();
  for (const HeldItem& h : held) {
    ModelStackable* item = h.item.TryGet();
    if (item != nullptr && item->SameUse(h.use)) ReturnToPool(item, this);
  }
  ProgressionBuilding::OnDestroy();
}

void ModelStackableMerger::OnUpdate() {
  if (!held_.empty()) Settle();
}

Vector3 ModelStackableMerger::MergePosition() const { return mergePoint->Position(); }

MergerCell* ModelStackableMerger::FirstOccupiedBy(const StackableDefinition* kind) const {
  for (MergerCell* cell : cells_) {
    const ModelStackable* item = cell->Content();
    if (item != nullptr && item->Definition.TryGet() == kind) return cell;
  }
  return nullptr;
}

MergerCell* ModelStackableMerger::FirstFree() const {
  for (MergerCell* cell : cells_)
    if (cell->IsFree()) return cell;
  return nullptr;
}

void ModelStackableMerger::OnStack(ModelStack* const& stack) {
  if (stack == nullptr || broken_) return;
  // With timeout 2, a drop at 10.0 s makes stacks ignored until 12.0 s; one arriving at exactly
  // 12.0 s is handled.
  if (engine::Time::RealtimeSinceStartupAsDouble() < cooldownTime_) return;
  if (Merge(*stack) || Drop(*stack) || Pick(*stack)) {
    // A merge or a pick may have freed the cell a held result waits for.
    if (!held_.empty()) Settle();
  }
}

// Collects the source kinds that lie in a cell, each once, then asks the stack for one item of
// those kinds. If none is found, neither the stack nor the cells have changed and OnStack goes on
// to Drop. Unlike Drop and Pick, a merge starts no cooldown.
bool ModelStackableMerger::Merge(ModelStack& stack) {
  kinds_.clear();
  for (const MergeFormula& f : configuration->formulas) {
    StackableDefinition* kind = f.source.TryGet();
    if (kind != nullptr && FirstOccupiedBy(kind) != nullptr &&
        std::find(kinds_.begin(), kinds_.end(), kind) == kinds_.end())
      kinds_.push_back(kind);
  }
  if (kinds_.empty()) return false;
  ModelStackable* item = stack.ExtractAny(kinds_);
  if (item == nullptr) return false;
  StackableDefinition* kind = item->Definition.TryGet();
  // The stack was offered only kinds already found in a cell, which is why this second lookup is
  // used without a null check.
  ModelStackable* lying = FirstOccupiedBy(kind)->Pop();
  const Vector3 target = MergePosition();
  // Only one of the two removals carries the vibrate flag, so the pair passes it on once.
  lying->TweenRemove(target, stack.vibrate);
  item->TweenRemove(target, false);
  StartResult(*configuration->Find(kind), stack.vibrate);
  return true;
}

bool ModelStackableMerger::Drop(ModelStack& stack) {
  // The cell is found before anything is extracted, so an item leaves the stack only when there is
  // a place for it.
  MergerCell* cell = FirstFree();
  if (cell == nullptr) return false;
  kinds_.clear();
  for (const MergeFormula& f : configuration->formulas)
    if (StackableDefinition* kind = f.source.TryGet()) kinds_.push_back(kind);
  ModelStackable* item = stack.ExtractAny(kinds_);
  if (item == nullptr) return false;
  cell->Push(item);
  cooldownTime_ = engine::Time::RealtimeSinceStartupAsDouble() + timeout;
  return true;
}

bool ModelStackableMerger::Pick(ModelStack& stack) {
  for (MergerCell* cell : cells_) {
    ModelStackable* item = cell->Content();
    if (item == nullptr) continue;
    if (!Core::Utils::Helper::WithinRadius(cell->Tf(), stack.Tf(), pickDistance)) continue;
    // Asked before Pop, so an item the stack refuses stays in its cell and the search moves on to
    // the next one.
    if (!stack.CanAccept(item->Definition.TryGet())) continue;
    stack.Append(cell->Pop());
    cooldownTime_ = engine::Time::RealtimeSinceStartupAsDouble() + timeout;
    return true;
  }
  return false;
}

void ModelStackableMerger::StartResult(const MergeFormula& formula, bool vibrate) {
  ++pending_;
  // The coroutine takes its own references by value, because it outlives this call and may outlive
  // both the merger and the formula.
  engine::Spawn(RunResult(engine::Ref<ModelStackableMerger>(this), formula.result, vibrate));
}

engine::Task<> ModelStackableMerger::RunResult(engine::Ref<ModelStackableMerger> self,
                                               engine::Ref<StackableDefinition> kind, bool vibrate) {
  // Cancelled when the merger is destroyed: the result then never appears.
  const engine::CancelToken token = engine::World::Get().OwnerToken(self.Get());
  try {
    auto wait = engine::Delay(kResultDelay, engine::TimeKind::Scaled, token);
    co_await wait;
  } catch (const engine::OperationCancelledError&) {
    co_return;
  }
  ModelStackableMerger* merger = self.TryGet();
  if (merger == nullptr || merger->IsPendingDestroy()) co_return;
  // Lowered before the result kind is checked, so a formula without a result does not leave
  // PendingResults() raised.
  --merger->pending_;
  StackableDefinition* definition = kind.TryGet();
  if (definition == nullptr) {
    engine::Console::LogError("A merge formula of " + merger->Owner().Path() + " has no result kind.", merger);
    co_return;
  }
  merger->Finish(definition, vibrate);
}

void ModelStackableMerger::Finish(StackableDefinition* kind, bool vibrate) {
  MergeFx.Emit();
  ModelStackable* item = kind->Spawn();
  item->Init(*mergePoint);
  if (Place(item, vibrate)) return;
  held_.push_back({engine::Ref<ModelStackable>(item), item->PoolUse(), vibrate});
}

bool ModelStackableMerger::Place(ModelStackable* item, bool vibrate) {
  StackableDefinition* kind = item->Definition.TryGet();
  // Merging is tried before a free cell. With formulas A to B and B to C, a new B that finds a B
  // in a cell removes both and starts a C, even if another cell is free.
  if (const MergeFormula* formula = configuration->Find(kind)) {
    if (MergerCell* cell = FirstOccupiedBy(kind)) {
      const Vector3 target = MergePosition();
      cell->Pop()->TweenRemove(target, vibrate);
      item->TweenRemove(target, false);
      StartResult(*formula, vibrate);
      return true;
    }
  }
  if (MergerCell* cell = FirstFree()) {
    cell->Push(item);
    return true;
  }
  return false;
}

void ModelStackableMerger::Settle() {
  if (settling_ || broken_) return;
  settling_ = true;
  // The index advances only past an item that stays, since erasing moves the next one into
  // position i. An item placed here may free a cell for a later one in the same pass; an earlier
  // one that was passed over waits for the next call.
  for (std::size_t i = 0; i < held_.size();) {
    const HeldItem h = held_[i];
    ModelStackable* item = h.item.TryGet();
    // Someone else returned it meanwhile: it is no longer the merger's.
    if (item == nullptr || !item->SameUse(h.use)) {
      held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    if (Place(item, h.vibrate)) {
      held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
  settling_ = false;
}

}  // namespace World::Stacking
