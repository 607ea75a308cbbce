/*
 * Moves one currency item along scripted flights. FlyDrop, FlyOnto and FlyAway each fill data_ and
 * then rebuild the item's single queue through NewFlight, so a new flight replaces the one before.
 * The steps capture a Ref instead of a bare pointer and read data_ on each run, because the item
 * can be destroyed in mid-flight. FlyDrop ends by adding the item to Set(), FlyAway by returning
 * it to its kind's pool.
 */
#include "world/looting/ModelLootable.h"

#include "core/services/locator/BrioLocator.h"
#include "core/utils/Helper.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Random.h"

namespace World::Looting {

using Core::Tween::EZData;
using Core::Utils::Helper;
using engine::Vector3;

namespace {
const Vector3 kUp(0.f, 1.f, 0.f);
const Vector3 kUnit(1.f);
}  // namespace

Core::DependencyManagement::EntitySet<ModelLootable>& ModelLootable::Set() { return LootableDefinition::Set(); }

// Undoes what the last use left behind: FlyAway ends at half scale and in a random rotation.
void ModelLootable::Init(LootableDefinition* definition) {
  Definition = engine::Ref<LootableDefinition>(definition);
  auto& tf = Tf();
  tf.SetLocalScale(kUnit);
  tf.SetLocalRotation(engine::Quaternion(1.f, 0.f, 0.f, 0.f));
}

bool ModelLootable::Tick(const engine::Transform& looter, float distance) {
  if (!Helper::WithinRadius(Tf().Position(), looter.Position(), distance)) return false;
  return true;
}

void ModelLootable::Remove(const engine::Ref<engine::Transform>& target, bool vibrate) {
  LootableDefinition* kind = Definition.TryGet();
  if (kind == nullptr) {
    engine::Console::LogWarning("A currency item without a kind cannot go back to a pool", this);
    return;
  }
  kind->Remove(this, target, vibrate);
}

// The queue is made on the first flight and reused; clearing it drops any steps left from an
// earlier one.
Core::Tween::EZQueue& ModelLootable::NewFlight() {
  if (!flight_) flight_ = Core::Tween::EZ::Spawn();
  flight_->Clear();
  return *flight_;
}

// Also reached from the last step of FlyAway, through ReturnToPool, so it can clear the queue that
// is running it.
void ModelLootable::StopFlight() {
  if (flight_) flight_->Clear();
}

void ModelLootable::FlyDrop(const Vector3& from, const Vector3& to) {
  data_.start = from;
  data_.end = to;
  auto& tf = Tf();
  tf.SetLocalPosition(from);
  // Starts invisible at zero scale and grows during the drop.
  tf.SetLocalScale(Vector3(0.f));
  engine::Ref<ModelLootable> self(this);
  NewFlight()
      .Tween(LootableDefinition::kDropSeconds,
             [self](const EZData& d) {
               ModelLootable* item = self.TryGet();
               if (item == nullptr) return;
               auto& t = item->Tf();
               t.SetLocalPosition(
                   Helper::LerpParabolic(item->data_.start, item->data_.end, d.Linear, LootableDefinition::kDropArcHeight));
               // BackOut overshoots 1 before settling on it, so the item swells slightly past its
               // size and shrinks back.
               t.SetLocalScale(kUnit * d.BackOut());
             })
      .Call([self](const EZData&) {
        // Joins the set only on landing, so a looter cannot collect it in the air; a drop stopped
        // early never joins.
        if (ModelLootable* item = self.TryGet()) Set().Add(item);
      });
}

void ModelLootable::FlyOnto(const Vector3& from, const Vector3& to, const Vector3& fromEuler, const Vector3& toEuler,
                            float duration) {
  data_.start = from;
  data_.end = to;
  // Worked out once here, so each step only evaluates it.
  data_.turn = engine::Vectors::SlerpPath(fromEuler, toEuler);
  engine::Ref<ModelLootable> self(this);
  NewFlight().Tween(duration, [self](const EZData& d) {
    ModelLootable* item = self.TryGet();
    if (item == nullptr) return;
    const Flight& f = item->data_;
    auto& t = item->Tf();
    t.SetLocalPosition(Helper::LerpParabolic(f.start, f.end, d.Linear, LootableDefinition::kFlightArcHeight));
    t.SetLocalEulerAngles(f.turn.At(d.Linear));
    // Unit after the first step: writing it again would only count one more pose write.
    if (t.LocalScale() != kUnit) t.SetLocalScale(kUnit);
  });
}

void ModelLootable::FlyAway(const engine::Transform& from, const engine::Ref<engine::Transform>& to, bool vibrate) {
  // Read before any pose is written: LootableDefinition::Remove passes the item's own transform as
  // `from`, and the writes below would change it.
  const Vector3 fromPos = from.Position();
  const engine::Transform* target = to.TryGet();
  // Without a target the item rises and comes down where it began.
  const Vector3 toPos = target != nullptr ? target->Position() : fromPos;
  const Vector3 r = engine::Random::InsideUnitSphere();
  auto& tf = Tf();
  data_.start = fromPos + kUp;
  data_.startRotation = engine::Random::RotationUniform();
  // 0.3 for items of an animated amount, as set by LootableDefinition::Animate, and otherwise
  // whatever scale the item has now.
  data_.startScale = tf.LocalScale();
  // The midpoint raised by 4, plus a random offset. Scaling r by its own length pulls short
  // offsets in: a length of 0.5 becomes 0.5, a length of 1 becomes 2. From (0,0,0) to (10,0,0) the
  // middle is (5,4,0), moved by at most 2.
  data_.middle = (fromPos + toPos) * 0.5f + kUp * 4.f + r * engine::Vectors::Length(r) * 2.f;
  data_.middleRotation = engine::Random::RotationUniform();
  data_.endRotation = engine::Random::RotationUniform();
  data_.rise = engine::Rotations::SlerpPath(data_.startRotation, data_.middleRotation);
  // Begins at the rotation where `rise` ends, so the turn does not jump between the two legs.
  data_.fall = engine::Rotations::SlerpPath(data_.middleRotation, data_.endRotation);
  data_.end = toPos + kUp;
  data_.target = to;
  data_.vibrate = vibrate;
  // The first pose is set at once, so the item does not wait at its old place for the queue's
  // first step.
  tf.SetLocalPosition(data_.start);
  tf.SetLocalRotation(data_.startRotation);
  tf.SetLocalScale(data_.startScale);

  // Each leg draws its own time, 0.4 to 0.8 s in total, so items launched together spread out.
  const float up = engine::Random::Range(0.2f, 0.4f);
  const float down = engine::Random::Range(0.2f, 0.4f);
  engine::Ref<ModelLootable> self(this);
  NewFlight()
      .Tween(up,
             [self](const EZData& d) {
               ModelLootable* item = self.TryGet();
               if (item == nullptr) return;
               const Flight& f = item->data_;
               // Position and rotation share this eased progress, while the scale grows linearly
               // to unit size.
               const float eased = d.QuadOut();
               auto& t = item->Tf();
               t.SetLocalPosition(Helper::LerpParabolic(f.start, f.middle, eased, LootableDefinition::kFlightArcHeight));
               t.SetLocalRotation(f.rise.At(eased));
               t.SetLocalScale(engine::Vectors::Lerp(f.startScale, kUnit, d.Linear));
             })
      .Tween(down,
             [self](const EZData& d) {
               ModelLootable* item = self.TryGet();
               if (item == nullptr) return;
               Flight& f = item->data_;
               // The target may move (the player) or die (a pile's own transform):
               // the flight then lands where it last stood.
               if (const engine::Transform* goal = f.target.TryGet()) f.end = goal->Position() + kUp;
               auto& t = item->Tf();
               t.SetLocalPosition(Helper::LerpParabolic(f.middle, f.end, d.QuadOutIn(), LootableDefinition::kFlightArcHeight));
               t.SetLocalRotation(f.fall.At(d.Linear));
               // Shrinks to half size on the way in; Init restores unit scale at the next spawn.
               t.SetLocalScale(engine::Vectors::Lerp(kUnit, kUnit * 0.5f, d.Linear));
             })
      .Call([self](const EZData&) {
        ModelLootable* item = self.TryGet();
        if (item == nullptr) return;
        // Copied out first: ReturnToPool clears this queue and frees the item for another use, so
        // nothing after it reads the item.
        const bool vibrate = item->data_.vibrate;
        // Dropped so that a pooled item does not keep referring to its last target.
        item->data_.target.Reset();
        if (LootableDefinition* kind = item->Definition.TryGet()) kind->ReturnToPool(item);
        if (vibrate)
          if (auto* haptic = LootableDefinition::BrioHaptic()) haptic->Medium();
      });
}

void ModelLootable::OnDisable() {
  // Pooled, or torn down with its scene: never leave a dangling member in the set.
  Set().Remove(this);
  AViewModel::OnDisable();
}

}  // namespace World::Looting
