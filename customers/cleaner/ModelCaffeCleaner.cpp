/*
 * Drives one bot between its parking spot and dirty seats. Tick holds a single target seat across
 * frames, drops it once it is clean, and asks Choose for another; Rest covers the frames with no
 * active booster or no target. Cafe and restaurant seats are handled alike through ISeat.
 */
#include "customers/cleaner/ModelCaffeCleaner.h"

#include "core/services/locator/BrioLocator.h"
#include "core/utils/Helper.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Time.h"

namespace Customers::Cafe {

using Core::Utils::Helper;

Core::DependencyManagement::SingleContainer<ModelCaffeCleaner>& ModelCaffeCleaner::Container() {
  return Core::DependencyManagement::BrioLocator::Single<ModelCaffeCleaner>();
}

void ModelCaffeCleaner::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
}

void ModelCaffeCleaner::OnDestroy() {
  Container().Detach(this);
  AViewModel::OnDestroy();
}

void ModelCaffeCleaner::OnUpdate() { Tick(engine::Time::DeltaTime()); }

// Compares squared distances, which order the same as real ones without a square root. Returns
// null when no seat is dirty.
ISeat* ModelCaffeCleaner::Choose(const engine::Vector3& from) {
  ISeat* best = nullptr;
  float bestSqr = 0.f;
  // Strictly closer replaces: equal distances keep the listed order, so cafe
  // seats win ties.
  auto consider = [&](ISeat& seat) {
    if (!seat.Dirty()) return;
    const float d = Helper::SqrDistance(seat.Anchor().Position(), from);
    if (best == nullptr || d < bestSqr) {
      best = &seat;
      bestSqr = d;
    }
  };
  for (ModelSeatCaffe* seat : CaffeSeats()) consider(*seat);
  for (Customers::Restaurant::ModelSeatRestaurant* seat : RestaurantSeats()) consider(*seat);
  return best;
}

void ModelCaffeCleaner::Rest(engine::NavAgent& bot, float deltaTime) {
  const engine::Transform* spot = parking.TryGet();
  if (spot == nullptr) return;
  if (bot.IsActiveAndEnabled()) bot.SetDestination(spot->Position());
  engine::Transform& tf = bot.GetTransform();
  // Turns only once near the spot. The frame time is the share of the remaining angle covered, so
  // at 0.02 seconds it closes 2% of it each frame and eases in.
  if (Helper::SqrDistance(spot->Position(), tf.Position()) < cleanRadius * cleanRadius)
    tf.SetRotation(engine::Rotations::SlerpUnclamped(tf.Rotation(), spot->Rotation(), deltaTime));
}

void ModelCaffeCleaner::Tick(float deltaTime) {
  engine::NavAgent* bot = agent.TryGet();
  if (bot == nullptr) return;
  const auto* booster = definition.TryGet();
  if (booster == nullptr && !_warnedNoBooster) {
    engine::Console::LogError("ModelCaffeCleaner on " + Name() + " has no booster: it stays parked", this);
    _warnedNoBooster = true;
  }
  // The target seat is kept while the booster is off, so the bot resumes with it later if it is
  // still dirty.
  if (booster == nullptr || !booster->Active()) {
    Rest(*bot, deltaTime);
    return;
  }
  ISeat* seat = _seat.TryGet();
  // Also catches a seat that was cleaned by something else while the bot was on its way.
  if (seat != nullptr && !seat->Dirty()) {
    _seat.Reset();
    seat = nullptr;
  }
  const engine::Vector3 here = bot->GetTransform().Position();
  if (seat == nullptr) {
    seat = Choose(here);
    // A null choice leaves the target empty, so the search runs again next frame.
    _seat = engine::Ref<ISeat>(seat);
    Rest(*bot, deltaTime);  // this frame it still acts as resting
    return;
  }
  const engine::Vector3 anchor = seat->Anchor().Position();
  if (bot->IsActiveAndEnabled()) bot->SetDestination(anchor);
  if (Helper::SqrDistance(anchor, here) < cleanRadius * cleanRadius) {
    if (World::Stacking::ModelStackable* item = seat->PopGarbage()) {
      item->TweenRemove(here, false);
      ++_itemsCleared;
      // Dirty is read again after the pop, so the seat counts once, on the item that emptied its
      // pile; with three items, the third pop adds it.
      if (!seat->Dirty()) ++_seatsCleaned;
    }
  }
}

}  // namespace Customers::Cafe
