#pragma once
// ModelCustomerStack: the goods a customer carries, a swaying tower above
// `anchor`. An item flies 0.3 s onto the top and only then counts (Items).
// After each frame the tower lays itself out over 300 preallocated positions;
// higher items follow more slowly. An empty tower sleeps through the late pass
// until an item lands.
//
// Decided behaviour:
//  - The tower refuses an item beyond its 300 positions, flights included:
//    the item goes back to its pool with a warning.
//  - Clear (the customer's unload) also voids the flights still running: an
//    item that lands afterwards goes back to its pool instead of landing on
//    the pooled customer's next visit.
//  - A stack destroyed with flights running sends their items back to their
//    pool at once.
// Each flight is a record of the stack's own with a tween queue of its own,
// both reused by later flights, so that a steady flow of goods allocates
// nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableData.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "world/stacking/FlightPool.h"
#include "world/stacking/ModelStackable.h"

namespace Core::Tween {
class EZQueue;
struct EZData;
}  // namespace Core::Tween

namespace Customers::Common {

class ModelCustomerStack : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelCustomerStack, Core::MVVM::AViewModel)

 public:
  static constexpr int kPositions = 300;
  static constexpr float kFlightSeconds = 0.3f;
  static constexpr float kArcHeight = 2.f;

  engine::Ref<engine::Transform> anchor;
  float lerpForce = 30.f;
  BRIO_FIELDS(anchor, lerpForce)

  Core::MVVM::ObservableData<bool> IsHolding{false};

  ModelCustomerStack() {
    BRIO_EXPOSE(IsHolding);
    Items.reserve(kPositions);
  }

  // Landed items, bottom first.
  std::vector<engine::Ref<World::Stacking::ModelStackable>> Items;

  bool IsEmpty() const { return Items.empty(); }
  int Flights() const { return _flights; }
  // False (and the item back to its pool) when the tower is full.
  bool Append(World::Stacking::ModelStackable* item);
  engine::Vector3 TopPoint(float extra) const;
  bool TryRemoveLast();
  void Clear();
  int TotalTips() const;
  const engine::Vector3& ItemPosition(int i) const { return _itemPositions.at(static_cast<std::size_t>(i)); }

  // Skipped while the last pass moved nothing and nothing it reads moved
  // since: the anchor's pose, the items, their heights and poses, the step.
  void Layout(float deltaTime);

 protected:
  void OnLateUpdate() override;
  void OnDestroy() override;

 private:
  struct Flight {
    ModelCustomerStack* stack = nullptr;  // the owner: its queue is cleared before the owner goes
    engine::Ref<World::Stacking::ModelStackable> item;
    std::uint32_t use = 0;
    std::uint32_t visit = 0;
    engine::Vector3 from{};
    engine::Quaternion fromRotation{};
    std::shared_ptr<Core::Tween::EZQueue> queue;
    bool busy = false;
  };
  static void Fly(const Flight& f, const Core::Tween::EZData& d);
  static void Arrive(Flight& f);
  void Land(World::Stacking::ModelStackable* item, std::uint32_t use, std::uint32_t visit);

  struct Laid {
    engine::InstanceId id;
    std::uint32_t pose = 0;  // the item's WorldVersion after the pass; 0 for a dead item
    float height = 0.f;
    bool alive = false;
  };
  bool StillLaidOut(const engine::Transform& base, float deltaTime) const;

  World::Stacking::FlightPool<Flight> _flightRecords;
  // The last pass, when it moved nothing.
  bool _laidOut = false;
  const engine::Transform* _laidOn = nullptr;
  std::uint32_t _laidPose = 0;
  float _laidStep = 0.f;
  std::vector<Laid> _laid;

  std::array<engine::Vector3, kPositions> _itemPositions{};
  int _flights = 0;
  std::uint32_t _visit = 0;
};

}  // namespace Customers::Common
