/*
 * Sets up shop piles, runs a delivery truck's loop and bins items taken from stacks. For the
 * truck, a level change reaches OnLevel, which builds one looping queue; its tweens call Drive for
 * the position and timer, and its calls switch the doors and the source's mute. The recycler
 * answers each stack sent through ChannelStack with at most one extraction. Both add their
 * listener in OnCreate and take it off in OnDestroy.
 */
#include "world/stacking/ModelShowcase.h"

#include <cmath>

#include "core/mvvm/Listener.h"
#include "core/utils/Format.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Random.h"

namespace World::Stacking {

using Core::MVVM::MakeListener;
using Core::Tween::EZ;
using Core::Tween::EZData;

// --- ModelShowcase ----------------------------------------------------------------

bool ModelShowcase::IsOpen() const {
  const Core::Progression::ProgressionNode* n = node.TryGet();
  return n != nullptr && n->Progress.Value() > 0;
}

void ModelShowcase::OnCreate() {
  ProgressionBuilding::OnCreate();
  // The capacity is copied to the pile once, here; a later change of the field does not reach it.
  if (ModelStackableBatch* pile = batch.TryGet())
    pile->Capacity.SetValue(capacity);
  else
    engine::Console::LogError("ModelShowcase " + Owner().Path() + " has no pile.", this);
}

// --- ModelDeliveryCar -------------------------------------------------------------

const std::string& WholeSecondsText::Of(float seconds) {
  // Inside one half second, away from its ends, every rounding (and
  // truncation) gives the same whole number; the margin is far wider than the
  // error of the 7 digits a float is formatted with below 1000. Elsewhere
  // (near an end, 0 or less, large) it formats every time.
  long cell = -1;
  // 3.2 doubles to 6.4, so cell 6 stands for 3.0 to 3.5; 3.7 doubles to 7.4 and falls in cell 7. A
  // NaN fails both comparisons and keeps cell at -1.
  if (seconds > 0.f && seconds < 1000.f) {
    const double twice = 2.0 * static_cast<double>(seconds);
    const double whole = std::floor(twice);
    if (twice - whole > 2e-3 && whole + 1.0 - twice > 2e-3) cell = static_cast<long>(whole);
  }
  // A cell of -1 is stored as well, so the call after an uncertain value formats again instead of
  // trusting its text.
  if (cell < 0 || cell != cell_) {
    text_ = Core::Utils::Format("{0:0}", seconds);
    cell_ = cell;
  }
  return text_;
}

ModelDeliveryCar::ModelDeliveryCar() { BRIO_EXPOSE(TruckOpen, GateOpen, DeliveryTimerLabel, DeliveryTimerFill); }

void ModelDeliveryCar::OnCreate() {
  ProgressionBuilding::OnCreate();
  Core::Progression::ProgressionNode* n = node.TryGet();
  if (n == nullptr || !source || !car) {
    engine::Console::LogError("ModelDeliveryCar " + Owner().Path() + " needs a node, a source and a truck.", this);
    return;
  }
  // Remembers the node actually listened to, so OnDestroy unhooks that one even if `node` points
  // elsewhere by then. It stays empty when the check above fails.
  listenedNode_ = n;
  n->Progress.AddListener(MakeListener<&ModelDeliveryCar::OnLevel>(this));
}

void ModelDeliveryCar::OnDestroy() {
  if (auto* n = listenedNode_.TryGet()) n->Progress.RemoveListener(MakeListener<&ModelDeliveryCar::OnLevel>(this));
  listenedNode_.Reset();
  // The queue's closures use `self` without a null check, so none may run once the truck is gone.
  if (sequence_) sequence_->Clear();
  ProgressionBuilding::OnDestroy();
}

// t runs from 0 to 1 in both directions: in goes from outPos to the local origin, out goes back.
// With a moveDuration of 5, halfway out leaves 2.5 + 5 = 7.5 s and a fill of 0.75; halfway in
// leaves 2.5 s and 0.25.
void ModelDeliveryCar::Drive(float t, bool in) {
  const float duration = static_cast<float>(moveDuration);
  const engine::Vector3 origin(0.f, 0.f, 0.f);
  if (engine::Transform* truck = car.TryGet())
    truck->SetLocalPosition(in ? outPos + (origin - outPos) * t : origin + (outPos - origin) * t);
  // Out: the drive out plus the next drive in are still ahead.
  const float remaining = duration * (1.f - t) + (in ? 0.f : duration);
  DeliveryTimerLabel.SetValue(timerText_.Of(remaining));
  DeliveryTimerFill.SetValue(duration != 0.f ? remaining * 0.5f / duration : 0.f);
}

void ModelDeliveryCar::OnLevel(const int& level) {
  // One loop serves all levels: further upgrades find the queue running and change nothing, and a
  // fall back to 0 does not stop it.
  if (level <= 0 || (sequence_ && sequence_->IsRunning())) return;
  ModelStackableSource* feeds = source.TryGet();
  engine::Transform* truck = car.TryGet();
  if (feeds == nullptr || truck == nullptr) return;
  // Muted and moved out before the queue starts, so nothing is produced and no truck stands parked
  // during the start delay.
  feeds->SetMuted(true);
  truck->SetLocalPosition(outPos);

  engine::Ref<ModelDeliveryCar> self(this);
  engine::Ref<ModelStackableSource> fed(feeds);
  const float duration = static_cast<float>(moveDuration);
  if (!sequence_) sequence_ = EZ::Spawn();
  // With the default values a round takes 5 s in, 1 s of gate, 10 s of work, 1 s of gate and 5 s
  // out: 22 s, after a random delay of up to 5 s.
  sequence_->Delay(engine::Random::Value() * initialDelaySpread)
      .Loop()
      .Tween(duration, [self](const EZData& d) { self->Drive(d.Linear, true); })
      .Call([self] { self->GateOpen.SetValue(true); })
      .Delay(kDoorSeconds)
      .Call([self, fed] {
        self->TruckOpen.SetValue(true);
        fed->SetMuted(false);
      })
      .Delay(workTime)
      .Call([self, fed] {
        // Muted before the doors shut, the reverse of the opening order, so the source is never
        // unmuted by this loop while TruckOpen is false.
        fed->SetMuted(true);
        self->TruckOpen.SetValue(false);
      })
      .Delay(kDoorSeconds)
      .Call([self] { self->GateOpen.SetValue(false); })
      .Tween(duration, [self](const EZData& d) { self->Drive(d.Linear, false); });
}

// --- ModelStackableRecycler -------------------------------------------------------

void ModelStackableRecycler::OnCreate() {
  AViewModel::OnCreate();
  ChannelStack.AddListener(MakeListener<&ModelStackableRecycler::OnStack>(this));
  if (!unstackPoint)
    engine::Console::LogError("ModelStackableRecycler " + Owner().Path() + " has no unstack point; items fly to the bin itself.",
                              this);
}

void ModelStackableRecycler::OnDestroy() {
  ChannelStack.RemoveListener(MakeListener<&ModelStackableRecycler::OnStack>(this));
  AViewModel::OnDestroy();
}

void ModelStackableRecycler::OnStack(ModelStack* const& stack) {
  if (stack == nullptr) return;
  // Rebuilt on every call, so edits to `recyclable` count at once and destroyed definitions drop
  // out. An empty list matches no item.
  kinds_.clear();
  for (const auto& kind : recyclable)
    if (StackableDefinition* d = kind.TryGet()) kinds_.push_back(d);
  // The item has already left the stack when this returns, so it must be sent off below or it
  // would belong to nobody.
  ModelStackable* item = stack->ExtractAny(kinds_);
  if (item == nullptr) return;
  const engine::Transform* point = unstackPoint.TryGet();
  item->TweenRemove(point != nullptr ? point->Position() : Tf().Position(), stack->vibrate);
  OnRecycle.Emit();
}

}  // namespace World::Stacking
