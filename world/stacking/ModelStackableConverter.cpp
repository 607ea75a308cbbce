/*
 * Runs two kinds of machine that add goods to a result pile: one driven by time alone, one that
 * first consumes goods from input piles. Both advance Progress in Tick, called from OnUpdate, and
 * finish an item through Produce, which pushes it from the conversion point. Listeners on the
 * channel node turn its level into pile capacities. In the consuming machine IsLoaded links the
 * stages: Load sets it after taking the inputs, Step clears it after producing, and the work
 * area's signals can call Step as well as Tick.
 */
#include "world/stacking/ModelStackableConverter.h"

#include <cmath>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/Listener.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "world/triggers/TriggerInvoker.h"

namespace World::Stacking {

using Core::MVVM::MakeListener;
using World::Triggers::SignalTrigger;
using World::Triggers::TriggerState;

namespace {

// Pushes a new item of the pile's kind, placed at the point first.
void Produce(ModelStackableBatch& pile, const engine::Transform& point, bool vibrate) {
  ModelStackable* item = pile.definition->Spawn();
  // Must come before Push, which takes the item's current position as the start of its flight.
  item->Init(point);
  pile.Push(item, vibrate);
}

int FloorToInt(float v) {
  // NaN and out-of-range products would be undefined as int.
  if (!(v > -2.1e9f && v < 2.1e9f)) return 0;
  // Rounds down, also below zero: 7.5 becomes 7 and -0.5 becomes -1.
  return static_cast<int>(std::floor(v));
}

}  // namespace

// --- StackableConverterEntry --------------------------------------------------

bool StackableConverterEntry::CanConvert() const {
  // Despite its name, a true result blocks the load. An unset pile blocks as well, while a
  // requirement of 0 is met by an empty pile and takes nothing from it.
  const ModelStackableBatch* pile = batch.TryGet();
  if (pile == nullptr) return true;
  if (pile->denyConcurrentUse && pile->IsPushing() > 0) return true;
  return pile->Amount.Value() < requirement;
}

void StackableConverterEntry::Pop(const engine::Vector3& target, bool vibrate) const {
  ModelStackableBatch* pile = batch.TryGet();
  if (pile == nullptr) return;
  for (int i = 0; i < requirement; ++i) {
    ModelStackable* item = pile->Pop();
    // Pop gives nothing when the pile is empty or refuses, and asking again in this loop would not
    // change that. Load prevents this case by checking the inputs first.
    if (item == nullptr) return;
    item->TweenRemove(target, vibrate);
  }
}

// --- ModelStackableAutoConverter ----------------------------------------------

ModelStackableAutoConverter::ModelStackableAutoConverter() { BRIO_EXPOSE(IsWork, IsLoaded, Progress, ChannelHitbox); }

void ModelStackableAutoConverter::OnCreate() {
  ProgressionBuilding::OnCreate();
  IsWork.SetValue(false);
  if (!node || !channel.node || !result || !result->definition || !conversionPoint) {
    engine::Console::LogError("ModelStackableAutoConverter " + Owner().Path() +
                                  " needs a node, a channel node, a result pile of a kind and a conversion point.",
                              this);
    // Tick returns at once from now on, and neither listener below is registered.
    broken_ = true;
    return;
  }
  // Remembers what was subscribed to, so OnDestroy unsubscribes from the same objects even if the
  // public fields have been changed since.
  listenedResult_ = result;
  channelNode_ = channel.node;
  result->IsFull.AddListener(MakeListener<&ModelStackableAutoConverter::OnResultFull>(this));
  channel.node->Progress.AddListener(MakeListener<&ModelStackableAutoConverter::OnChannelLevel>(this));
}

void ModelStackableAutoConverter::OnDestroy() {
  if (auto* pile = listenedResult_.TryGet())
    pile->IsFull.RemoveListener(MakeListener<&ModelStackableAutoConverter::OnResultFull>(this));
  if (auto* n = channelNode_.TryGet())
    n->Progress.RemoveListener(MakeListener<&ModelStackableAutoConverter::OnChannelLevel>(this));
  listenedResult_.Reset();
  channelNode_.Reset();
  ProgressionBuilding::OnDestroy();
}

void ModelStackableAutoConverter::OnChannelLevel(const int&) {
  const StackableConverterLevel level = channel.Level();
  // The result pile's capacity is the multiplier itself rounded down, so 4.8 gives room for 4
  // items.
  if (ModelStackableBatch* pile = result.TryGet()) pile->Capacity.SetValue(FloorToInt(level.capacityMultiplier));
  conversionTime_ = level.duration;
}

void ModelStackableAutoConverter::OnUpdate() { Tick(engine::Time::DeltaTime()); }

void ModelStackableAutoConverter::Tick(float deltaTime) {
  if (broken_) return;
  const Core::Progression::ProgressionNode* n = node.TryGet();
  // A building level of 0 means not bought yet, and no time is counted.
  if (n == nullptr || n->Progress.Value() <= 0) return;
  ModelStackableBatch* pile = result.TryGet();
  const engine::Transform* point = conversionPoint.TryGet();
  if (pile == nullptr || point == nullptr) return;
  // isFull_ follows the pile's own flag, and the free slots cover a pile filled past its capacity.
  // Progress is kept while stopped, so the current item resumes where it was once there is room.
  if (isFull_ || pile->FreeSlots() <= 0) {
    IsWork.SetValue(false);
    return;
  }
  IsWork.SetValue(true);
  Progress.SetValue(Progress.Value() + deltaTime);
  // Written so that a time of NaN completes too.
  if (!(Progress.Value() < conversionTime_)) {
    // The surplus is dropped: with a time of 3, a step from 2.9 to 3.2 restarts at 0. At most one
    // item is made per tick, however long the frame. Resetting before Produce lets listeners of
    // the pile see the new item's progress.
    Progress.SetValue(0.f);
    Produce(*pile, *point, true);
  }
}

// --- ModelStackableConverter --------------------------------------------------

ModelStackableConverter::ModelStackableConverter() {
  BRIO_EXPOSE(PlayerWorks, IsWork, IsLoaded, Progress, ChannelHitbox);
  // Exposed as a getter, because the observable belongs to the operator node and is looked up on
  // each request.
  ExposeGetter<Core::MVVM::ObservableData<int>>("OperatorLevel", [this] { return OperatorLevel(); });
}

Core::MVVM::ObservableData<int>* ModelStackableConverter::OperatorLevel() {
  Core::Progression::ProgressionNode* n = channelOperator.node.TryGet();
  return n != nullptr ? &n->Progress : nullptr;
}

bool ModelStackableConverter::Bought() const {
  const Core::Progression::ProgressionNode* n = node.TryGet();
  return n != nullptr && n->Progress.Value() > 0;
}

void ModelStackableConverter::OnCreate() {
  ProgressionBuilding::OnCreate();
  // Registered before the checks, so OnDestroy can remove it in every case; OnHitbox ignores
  // signals on a broken machine.
  ChannelHitbox.AddListener(MakeListener<&ModelStackableConverter::OnHitbox>(this));
  // Stays true for an empty source list. Such a machine loads without taking anything and makes
  // goods from time alone.
  bool inputs = true;
  for (const StackableConverterEntry& entry : source) inputs = inputs && entry.batch;
  if (!channel.node || !result || !result->definition || !conversionPoint || !inputs) {
    engine::Console::LogError("ModelStackableConverter " + Owner().Path() +
                                  " needs a channel node, input piles, a result pile of a kind and a conversion point.",
                              this);
    broken_ = true;
    return;
  }
  channelNode_ = channel.node;
  channel.node->Progress.AddListener(MakeListener<&ModelStackableConverter::OnChannelLevel>(this));
}

void ModelStackableConverter::OnDestroy() {
  ChannelHitbox.RemoveListener(MakeListener<&ModelStackableConverter::OnHitbox>(this));
  if (auto* n = channelNode_.TryGet())
    n->Progress.RemoveListener(MakeListener<&ModelStackableConverter::OnChannelLevel>(this));
  channelNode_.Reset();
  ProgressionBuilding::OnDestroy();
}

void ModelStackableConverter::OnChannelLevel(const int&) {
  const float multiplier = channel.Level().capacityMultiplier;
  // Each input scales its own base capacity: a multiplier of 1.5 on a capacity of 5 gives 7.5,
  // rounded down to 7.
  for (const StackableConverterEntry& entry : source)
    if (ModelStackableBatch* pile = entry.batch.TryGet())
      pile->Capacity.SetValue(FloorToInt(multiplier * static_cast<float>(entry.capacity)));
}

// Reaches the worker's animation flag through the trigger's invoker and its view model. If either
// is missing, the machine works on without the animation.
void ModelStackableConverter::SetActivator(const SignalTrigger& signal, bool on) {
  World::Triggers::TriggerInvoker* invoker = signal.Invoker.TryGet();
  if (invoker == nullptr) return;
  engine::Ref<Core::MVVM::AViewModel> vm = invoker->VM();
  if (!vm) return;
  // A missing name is a content error; the lookup warns.
  if (auto* flag = vm->GetData<bool>(activatorAnimation)) flag->SetValue(on);
}

void ModelStackableConverter::OnHitbox(const SignalTrigger& signal) {
  if (broken_ || !Bought()) return;
  switch (signal.State) {
    case TriggerState::Enter:
      SetActivator(signal, true);
      PlayerWorks.SetValue(true);
      break;
    case TriggerState::Stay:
      // This step comes on top of the one in Tick. The check is needed because either of them may
      // have finished the load earlier in the frame, and stepping on would produce an item without
      // inputs.
      if (IsLoaded.Value()) Step(engine::Time::DeltaTime());
      break;
    case TriggerState::Exit:
      SetActivator(signal, false);
      PlayerWorks.SetValue(false);
      Progress.SetValue(0.f);
      break;
  }
}

void ModelStackableConverter::OnUpdate() { Tick(engine::Time::DeltaTime()); }

void ModelStackableConverter::Tick(float deltaTime) {
  if (broken_) return;
  // Runs before the worker check, so inputs are drawn in even while nobody works the machine, and
  // a load taken now can be stepped in the same tick.
  Load();
  const Core::MVVM::ObservableData<int>* operatorLevel = OperatorLevel();
  if (!PlayerWorks.Value() && (operatorLevel == nullptr || operatorLevel->Value() <= 0)) return;
  IsWork.SetValue(IsLoaded.Value());
  if (IsWork.Value()) Step(deltaTime);
}

void ModelStackableConverter::Load() {
  if (IsLoaded.Value()) return;
  // All inputs are checked before the first is touched; taking while checking could empty one pile
  // and then stop at the next.
  for (const StackableConverterEntry& entry : source)
    if (entry.CanConvert()) return;
  const engine::Vector3 target = conversionPoint->Position();
  // Incoming goods pulse only while a person works the machine, not for an operator.
  const bool vibrate = PlayerWorks.Value();
  for (const StackableConverterEntry& entry : source) entry.Pop(target, vibrate);
  IsLoaded.SetValue(true);
}

// Adds the elapsed share of the duration: 0.5 s of a 2 s conversion adds 0.25. Callers must make
// sure that a load is present.
void ModelStackableConverter::Step(float deltaTime) {
  const float duration = channel.Level().duration;
  // A duration of 0 or less would divide by zero (0/0 sticks at NaN): done at once.
  const float progress = duration > 0.f ? Progress.Value() + deltaTime / duration : 1.f;
  // Published before the wrap below, so listeners see the bar reach its end.
  Progress.SetValue(progress);
  if (!(progress >= 1.f)) return;
  // The surplus carries into the next load: 0.9 + 0.25 = 1.15 leaves 0.15. A single step makes one
  // item at most, so after 2.5 the remaining 1.5 completes the next load on its first step.
  Progress.SetValue(duration > 0.f ? progress - 1.f : 0.f);
  ModelStackableBatch* pile = result.TryGet();
  const engine::Transform* point = conversionPoint.TryGet();
  if (pile != nullptr && point != nullptr) Produce(*pile, *point, PlayerWorks.Value());
  // Lets Load take the next set of inputs; until then both callers of Step hold still.
  IsLoaded.SetValue(false);
}

}  // namespace World::Stacking
