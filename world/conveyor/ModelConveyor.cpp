/*
 * Runs the belt one frame at a time: Tick gathers the stations of all branches, advances the
 * products, then tries to start one new product on the next branch in turn. Advance lets the
 * stations bake and slow a product before moving it, and hands it to Finish once its Progress
 * passes 1. Speed and capacity levels arrive through listeners added in OnCreate, which also marks
 * the branches that may not spawn. Entries point into branches and the per-step arrays share its
 * indices, so BeginStep must run before the first Advance of a frame.
 */
#include "world/conveyor/ModelConveyor.h"

#include <cmath>
#include <exception>

#include "core/mvvm/Listener.h"
#include "engine/Console.h"
#include "engine/Errors.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "meta/levelsmap/CafeData.h"
#include "meta/levelsmap/LevelMapPartModel.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "world/looting/LootableDefinition.h"
#include "world/stacking/StackableRelease.h"

namespace World::Conveyor {

using Core::MVVM::MakeListener;
using World::Stacking::ModelStackable;
using World::Stacking::ModelStackableBatch;
using World::Stacking::ModelStackableUpgradeable;
using World::Stacking::ReturnToPool;

// --- ConveyorBranch -------------------------------------------------------------

bool ConveyorBranch::IsUnlocked() const {
  const Core::Progression::ProgressionNode* n = unlockNode.TryGet();
  return n != nullptr && n->Progress.Value() >= unlockLevel;
}

// BeginStep computes the same sum for the moving belt, so a change to the formula belongs in both
// places. Two stations giving 0.1 each make 1.2; an unbought one adds 0.
float ConveyorBranch::BoostSpeed() const {
  float boost = 1.f;
  for (const auto& ref : upgraders)
    if (const StackableUpgrader* s = ref.TryGet()) boost += s->BoostValue();
  return boost;
}

// Sends the path, stations, pile and label through the clone map; unlockNode and bakeCounter are
// not touched here. ConveyorSpeed goes back to 0 because it derives from the path's length, and
// OnSpeedLevel is what sets it.
void ConveyorBranch::CloneRefs(const engine::CloneMap& map) {
  path = engine::FieldCloner<engine::Ref<engine::Spline>>::Clone(path, map);
  upgraders = engine::FieldCloner<std::vector<engine::Ref<StackableUpgrader>>>::Clone(upgraders, map);
  resultBatch = engine::FieldCloner<engine::Ref<ModelStackableBatch>>::Clone(resultBatch, map);
  costLabel = engine::FieldCloner<engine::Ref<engine::TextLabel>>::Clone(costLabel, map);
  ConveyorSpeed = 0.f;
}

// Reading PoolUse here ties the entry to the item's present use, so the entry must be built after
// the item is spawned. A null item gets use 0.
ConveyorEntry::ConveyorEntry(ModelStackableUpgradeable* item, ConveyorBranch* branch)
    : Stackable(item), Branch(branch), use(item != nullptr ? item->PoolUse() : 0) {}

// --- ModelConveyor --------------------------------------------------------------

ModelConveyor::ModelConveyor() {
  BRIO_EXPOSE(IsWorking, EntryFinished, ConveyorUpgradeFeedback);
  ExposeGetter<Core::MVVM::ObservableCommand<>>("ConveyorUpgraded", [this] { return ConveyorUpgraded(); });
}

Core::MVVM::ObservableCommand<>* ModelConveyor::ConveyorUpgraded() {
  Core::Progression::ProgressionNode* n = capacity.node.TryGet();
  return n != nullptr ? &n->OnProgress : nullptr;
}

Modules::LevelsMap::LevelsMapModel* ModelConveyor::LevelsMapModel() {
  return Modules::LevelsMap::LevelsMapModel::Container().Resolve();
}

bool ModelConveyor::Bought() const {
  const Core::Progression::ProgressionNode* n = node.TryGet();
  return n != nullptr && n->Progress.Value() > 0;
}

void ModelConveyor::OnCreate() {
  ProgressionBuilding::OnCreate();
  unusable_.assign(branches.size(), false);
  wrongTemplate_.assign(branches.size(), false);
  for (std::size_t k = 0; k < branches.size(); ++k) {
    const ConveyorBranch& b = branches[k];
    const ModelStackableBatch* pile = b.resultBatch.TryGet();
    if (b.unlockNode && b.path && pile != nullptr && pile->definition && pile->anchor) continue;
    engine::Console::LogError("ModelConveyor " + Owner().Path() + ": branch " + std::to_string(k) +
                                  " needs an unlock node, a path and a result pile of a kind with an anchor.",
                              this);
    unusable_[k] = true;
  }
  stages_.reserve(8);
  std::size_t stations = 0;
  for (const ConveyorBranch& b : branches) stations += b.upgraders.size();
  stepStations_.reserve(stations);
  stepBranches_.reserve(branches.size());
  if (!node || !src || !speed.node || !capacity.node) {
    engine::Console::LogError("ModelConveyor " + Owner().Path() + " needs a node, a raw pile and speed and capacity nodes.",
                              this);
    broken_ = true;
    return;
  }
  // The nodes listened to are remembered apart from the public tables, so OnDestroy unsubscribes
  // from exactly these even if a table has been given another node.
  speedNode_ = speed.node;
  capacityNode_ = capacity.node;
  capacity.node->Progress.AddListener(MakeListener<&ModelConveyor::OnCapacityLevel>(this));
  speed.node->Progress.AddListener(MakeListener<&ModelConveyor::OnSpeedLevel>(this));
}

void ModelConveyor::OnStart() {
  ProgressionBuilding::OnStart();
  // Throws while no levels map is registered: the error is logged for the
  // component and the labels go without the icon.
  Modules::LevelsMap::LevelsMapModel* map = LevelsMapModel();
  Modules::LevelsMap::LevelMapPartModel* part = map->CurrentLevelPart.Value();
  const Modules::LevelsMap::CafeData* cafe = part != nullptr ? part->CafeData() : nullptr;
  const World::Looting::LootableDefinition* money = cafe != nullptr ? cafe->GetCurrencyDefinition() : nullptr;
  if (money == nullptr) {
    engine::Console::LogError("ModelConveyor " + Owner().Path() + ": the current venue has no money currency.", this);
    return;
  }
  moneyIconName = money->RichTextIcon();
}

void ModelConveyor::OnDestroy() {
  if (auto* n = capacityNode_.TryGet()) n->Progress.RemoveListener(MakeListener<&ModelConveyor::OnCapacityLevel>(this));
  if (auto* n = speedNode_.TryGet()) n->Progress.RemoveListener(MakeListener<&ModelConveyor::OnSpeedLevel>(this));
  capacityNode_.Reset();
  speedNode_.Reset();
  // The list is moved out and emptied first, so code run by ReturnToPool finds no entries here. An
  // item whose use has changed is no longer the belt's and is left alone.
  auto entries = std::move(Entries);
  Entries.clear();
  for (const ConveyorEntry& e : entries) {
    ModelStackableUpgradeable* item = e.Stackable.TryGet();
    if (item != nullptr && item->SameUse(e.use)) ReturnToPool(item, this);
  }
  ProgressionBuilding::OnDestroy();
}

void ModelConveyor::OnCapacityLevel(const int&) {
  const int amount = capacity.Level();
  if (ModelStackableBatch* pile = src.TryGet()) pile->Capacity.SetValue(amount);
  for (ConveyorBranch& b : branches)
    if (ModelStackableBatch* pile = b.resultBatch.TryGet()) pile->Capacity.SetValue(amount);
}

// A level of 2 on a path of length 8 gives 0.25, so an unboosted product needs 4 seconds from end
// to end. Products already on the belt pick up a new speed at their next Advance, as it is read
// from the branch.
void ModelConveyor::OnSpeedLevel(const int&) {
  const float distancePerSecond = speed.Level();
  for (ConveyorBranch& b : branches) {
    const engine::Spline* path = b.path.TryGet();
    const float length = path != nullptr ? path->Length() : 0.f;
    // A path of length 0 holds the belt still instead of dividing by zero.
    b.ConveyorSpeed = length > 0.f && std::isfinite(length) ? distancePerSecond / length : 0.f;
  }
}

void ModelConveyor::OnUpdate() { Tick(engine::Time::DeltaTime()); }

void ModelConveyor::Tick(float deltaTime) {
  if (broken_ || !Bought()) return;
  // The step's stations and boosts serve only the entries.
  if (!Entries.empty()) BeginStep();
  // By index: an entry that leaves is erased where it stands and the ones
  // behind it still advance in this frame.
  for (std::size_t i = 0; i < Entries.size();)
    if (Advance(i, deltaTime)) ++i;
  // Comes after the advances, so a new product rests at the path's start until the next frame, and
  // a slot filled by a product that has just finished is already counted.
  SpawnStep();
  IsWorking.SetValue(!Entries.empty());
}

void ModelConveyor::BeginStep() {
  // Hitboxes stand still during the step: their bounds are read once, not
  // once per item.
  stepStations_.clear();
  // One StepBranch is pushed per branch, even without stations, because Advance looks it up by
  // branch index. Branches with two and one live stations get first 0, count 2 and first 2, count
  // 1.
  stepBranches_.clear();
  for (const ConveyorBranch& b : branches) {
    StepBranch step{stepStations_.size(), 0, 1.f};
    for (const auto& ref : b.upgraders) {
      StackableUpgrader* station = ref.TryGet();
      if (station == nullptr) continue;
      stepStations_.push_back({station, station->HitboxBounds()});
      step.boost += station->BoostValue();
    }
    step.count = stepStations_.size() - step.first;
    stepBranches_.push_back(step);
  }
}

bool ModelConveyor::Advance(std::size_t i, float deltaTime) {
  ModelStackableUpgradeable* item = Entries[i].Stackable.TryGet();
  if (item == nullptr || !item->SameUse(Entries[i].use)) {
    // Gone with its scene, or taken away and reused: the belt lets go of it.
    Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(i));
    return false;
  }
  ConveyorBranch& branch = *Entries[i].Branch;
  const StepBranch& step = stepBranches_[static_cast<std::size_t>(&branch - branches.data())];
  // Goods items live under their pool's holder at the origin: the local
  // position is the world position, without composing matrices.
  engine::Transform& tf = item->Tf();
  const engine::Vector3 position = tf.LocalPosition();
  // Reset each frame because a station writes the multiplier only while it is baking the item;
  // without this the slowdown would last beyond the hitbox. If two stations bake it in one frame,
  // the later one's multiplier counts.
  item->SpeedMultiplier = 1.f;
  for (std::size_t s = step.first; s < step.first + step.count; ++s)
    stepStations_[s].station->Tick(*item, deltaTime, stepStations_[s].box, position);
  ConveyorEntry& entry = Entries[i];
  // With deltaTime 0.1, speed 0.25, multiplier 0.5 and boost 1.2 the step is 0.015.
  entry.Progress += deltaTime * branch.ConveyorSpeed * item->SpeedMultiplier * step.boost;
  if (const engine::Spline* path = branch.path.TryGet()) tf.SetLocalPosition(path->EvaluatePositionMoving(entry.Progress));
  if (entry.Progress <= 1.f) return true;
  // Finish erases entry i, so the reference `entry` must not be used after it, and returning false
  // makes Tick use the same index for the next product.
  Finish(i);
  return false;
}

void ModelConveyor::Finish(std::size_t i) {
  const ConveyorEntry entry = Entries[i];
  Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(i));
  ModelStackableUpgradeable* item = entry.Stackable.TryGet();
  if (item == nullptr) return;
  ConveyorBranch& branch = *entry.Branch;
  // Forward completes what the passes through the hitboxes left undone, so a product too fast for
  // a station still reaches the pile with that stage baked.
  for (const auto& ref : branch.upgraders)
    if (StackableUpgrader* station = ref.TryGet()) station->Forward(*item);
  if (Core::Progression::ProgressionNode* counter = branch.bakeCounter.TryGet()) counter->Upgrade(false);
  ModelStackableBatch* pile = branch.resultBatch.TryGet();
  try {
    if (pile == nullptr) throw engine::InvalidOperationError("the result pile is gone");
    pile->Push(item, false);
  } catch (const std::exception& e) {
    // Never leave a finished product loose in the world.
    engine::Console::LogException(e, this);
    ReturnToPool(item, this);
    return;
  }
  EntryFinished.Emit();
}

bool ModelConveyor::Usable(std::size_t k) const {
  // Branches are authored: one added after creation was never checked.
  if (k >= unusable_.size() || unusable_[k] || wrongTemplate_[k]) return false;
  const ConveyorBranch& b = branches[k];
  const ModelStackableBatch* pile = b.resultBatch.TryGet();
  return pile != nullptr && b.IsUnlocked() && pile->FreeSlots() > 0;
}

void ModelConveyor::SpawnStep() {
  if (branches.empty()) return;
  if (engine::Time::GameTime() < SpawnReadyTime) return;
  const int count = static_cast<int>(branches.size());
  // Brings a stepper of whatever value into range: with 3 branches, 2 leads to 0, and -1 becomes 2
  // and then leads to 0. The result is stored before the checks below, so a refused branch is
  // passed over in the next frame.
  int last = branchStepper % count;
  if (last < 0) last += count;
  branchStepper = (last + 1) % count;
  const auto k = static_cast<std::size_t>(branchStepper);
  if (!Usable(k)) return;
  ConveyorBranch& branch = branches[k];
  World::Stacking::StackableDefinition* kind = branch.resultBatch->definition.TryGet();
  // This check is also what the static_cast of the spawned item below relies on.
  auto* product = dynamic_cast<ModelStackableUpgradeable*>(kind->template_.TryGet());
  if (product == nullptr) {
    // Checked before a raw item is taken, so a wrong template consumes nothing.
    wrongTemplate_[k] = true;
    engine::Console::LogError("ModelConveyor " + Owner().Path() + ": branch " + std::to_string(k) + " makes " +
                                  kind->Name() + ", whose template is not a bakeable item.",
                              this);
    return;
  }
  // Done before the raw pop, so the label is refreshed even when the raw pile turns out to be
  // empty.
  RefreshCostLabel(branch, *product);
  ModelStackableBatch* raw = src.TryGet();
  ModelStackable* rawItem = raw != nullptr ? raw->Pop() : nullptr;
  if (rawItem == nullptr) return;
  rawItem->Remove();

  auto* item = static_cast<ModelStackableUpgradeable*>(kind->Spawn());
  if (const engine::Spline* path = branch.path.TryGet()) item->Tf().SetPosition(path->EvaluatePosition(0.f));
  item->Clear();
  Entries.emplace_back(item, &branch);
  // Counted from now, not from the previous ready time, so a belt that was held up does not catch
  // up with a burst: at 10.3 with a cooldown of 2 the next spawn is due at 12.3.
  SpawnReadyTime = engine::Time::GameTime() + spawnCooldown;
}

void ModelConveyor::RefreshCostLabel(ConveyorBranch& branch, const ModelStackableUpgradeable& product) {
  engine::TextLabel* label = branch.costLabel.TryGet();
  if (label == nullptr) return;
  stages_.clear();
  for (const auto& ref : branch.upgraders)
    if (const StackableUpgrader* s = ref.TryGet(); s != nullptr && s->Level() > 0) stages_.push_back(s->upgradeType);
  label_ = product.CalculateSum(stages_);
  label_ += ' ';
  // moneyIconName stays empty when OnStart found no currency; the text then ends in the blank.
  label_ += moneyIconName;
  // Set only on a change: the text is the same for most spawns.
  if (label->GetText() != label_) label->SetText(label_);
}

}  // namespace World::Conveyor
