/*
 * Finds a unit place's cell and spline on its own object and decides whether the place is open.
 * Both lookups are kept in liveness handles, so a destroyed component is looked up again at the
 * next call.
 */
#include "world/units/UnitCell.h"

#include "engine/Object.h"

namespace World::Units {

// Pure virtual in the class, yet derived destructors still call it, so it needs a body.
UnitCellContainer::~UnitCellContainer() = default;

UnitCell& UnitCellContainer::Cell() {
  if (!_unitCell) {
    UnitCell* cell = Owner().GetComponent<UnitCell>();
    if (cell == nullptr) cell = &Owner().AddComponent<UnitCell>();
    _unitCell = engine::Ref<UnitCell>(cell);
  }
  return *_unitCell;
}

bool UnitCellContainer::IsUnlocked() {
  const Core::Progression::ProgressionNode* node = _node.TryGet();
  if (node == nullptr || !node->IsUnlocked.Value()) return false;
  return IsUnlockedAdditive();
}

engine::Spline& UnitSplineContainer::Spline() {
  if (!_splineContainer) _splineContainer = engine::Ref<engine::Spline>(Owner().GetComponent<engine::Spline>());
  return *_splineContainer;
}

}  // namespace World::Units
