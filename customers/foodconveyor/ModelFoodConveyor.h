#pragma once
// The food belt and its seats. The belt's slots glide along a closed spline;
// each frame at most one item joins the slot passing the append point, taken
// from a feeding pile chosen at random. A busy seat takes the first dish that
// lies in its pick-up box once its order delay has passed, flies it to its
// food anchor (0.3 s of real time) and eats it in eatSeconds of game time.
//
// Decided behaviour:
//  - A spline of length 0 keeps Offset at 0 and places nothing.
//  - A dish's flight ends when the dish is eaten and goes back to its pool
//    (a prewarmed seat eats faster than the real-time flight).
//  - An eatSeconds of 0 or less eats a dish on the frame after it was picked.

#include <array>
#include <cstddef>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/EntitySet.h"
#include "customers/common/CustomerBody.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "engine/Spline.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/ModelStackableBatch.h"

namespace Customers::FoodConveyor {

class ModelCustomerFoodConveyor;

class ModelFoodConveyor : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelFoodConveyor, Core::MVVM::AViewModel)

 public:
  float conveyorSpeed = 1.f;
  int slotsAmount = 1;
  int batchCapacity = 10;
  float appendPointOffset = 0.f;
  std::vector<engine::Ref<World::Stacking::ModelStackableBatch>> batches;
  BRIO_FIELDS(conveyorSpeed, slotsAmount, batchCapacity, appendPointOffset, batches)

  float TotalLength() const { return _totalLength; }
  float Offset = 0.f;
  float Step() const { return _step; }
  const std::vector<engine::Ref<World::Stacking::ModelStackable>>& Content() const { return _content; }
  engine::Spline* ConveyorSpline();
  int AppendSlot() const;
  int Occupied() const;

  // The first slot whose item lies inside `box` gives it up.
  bool TickSeat(const engine::Bounds& box, World::Stacking::ModelStackable*& dish);

  void Tick();

 protected:
  void OnCreate() override;
  void OnUpdate() override { Tick(); }

 private:
  std::vector<engine::Ref<World::Stacking::ModelStackable>> _content;
  engine::Ref<engine::Spline> _spline;
  float _totalLength = 0.f;
  float _step = 0.f;
  bool _looked = false;
  // The turns along the last few tangents read: the slots on each straight
  // run of the belt read one tangent, so most slots find theirs here.
  const engine::Quaternion& TurnAlong(const engine::Vector3& tangent);
  struct Turn {
    engine::Vector3 tangent{0, 0, 0};
    engine::Quaternion rotation{1, 0, 0, 0};
  };
  static constexpr std::size_t kTurns = 6;
  std::array<Turn, kTurns> _turns{};
  std::size_t _turnsKept = 0;
  std::size_t _nextTurn = 0;  // the one to give up next, once all are kept
  // Per slot, the last turn step of an item at the origin that left its
  // rotation as it was: the same step again (same stored rotation, turn and
  // share) would too, so it is skipped. Items settle on a straight run.
  struct SettledTurn {
    bool settled = false;
    bool normalises = false;
    float share = 0.f;
    engine::Quaternion stored{1, 0, 0, 0};
    engine::Quaternion turn{1, 0, 0, 0};
  };
  std::vector<SettledTurn> _settled;
  // Per slot, the transform of the item it holds (stale while it is empty).
  std::vector<engine::Transform*> _transforms;
  // Scratch of one step: the occupied slots, their items' holders and local
  // positions, their places along the spline and what the spline reads there
  // (read together, the pose checked once).
  std::vector<std::size_t> _moving;
  std::vector<const engine::Transform*> _holders;
  std::vector<engine::Vector3> _at;
  std::vector<float> _places;
  std::vector<engine::SplineSample> _samples;
};

class ModelFoodConveyorSeat : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelFoodConveyorSeat, Core::MVVM::AViewModel)

 public:
  static constexpr float kFlightSeconds = 0.3f;

  float eatSeconds = 3.f;
  float orderDelay = 7.f;
  engine::Ref<engine::Transform> foodAnchor;
  engine::Ref<engine::Transform> seatAnchor;
  engine::Ref<ModelFoodConveyor> conveyor;
  engine::Ref<engine::Collider> hitbox;
  BRIO_FIELDS(eatSeconds, orderDelay, foodAnchor, seatAnchor, conveyor, hitbox)

  Core::MVVM::ObservableData<bool> IsBusy{false};
  Core::MVVM::ObservableData<float> EatProgress{0.f};
  engine::Ref<World::Stacking::ModelStackable> Dish;
  float OrderReadyTime = 0.f;

  ModelFoodConveyorSeat() { BRIO_EXPOSE(IsBusy, EatProgress); }

  static Core::DependencyManagement::EntitySet<ModelFoodConveyorSeat>& Set();

  ModelCustomerFoodConveyor* Customer() const { return _customer.TryGet(); }
  bool IsEating() const { return Dish.Alive(); }
  bool Ready() const { return !_customer.Alive(); }
  bool Flying() const { return _flying; }
  engine::Transform& SeatAnchor() { return seatAnchor ? *seatAnchor : Tf(); }
  int Eaten() const { return _eaten; }

  void Lock(ModelCustomerFoodConveyor& customer);
  void Unlock() { _customer = {}; }

  void TickSeat();

 protected:
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
  void OnUpdate() override { TickSeat(); }

 private:
  void Fly();

  engine::Ref<ModelCustomerFoodConveyor> _customer;
  float _flight = 0.f;
  bool _flying = false;
  int _eaten = 0;
};

}  // namespace Customers::FoodConveyor
