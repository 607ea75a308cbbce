#pragma once
// Unit points: a place that holds one unit (UnitCell), the containers that
// unlock such a place by a progression node (UnitCellContainer, and
// UnitSplineContainer with a spline on its object).

#include "core/progression/ProgressionNode.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Spline.h"
#include "engine/Transform.h"

namespace World::Units {

class UnitCell : public engine::Component {
  BRIO_COMPONENT(UnitCell, engine::Component)

 public:
  // None until attached; a destroyed unit reads as none, freeing the cell.
  engine::Ref<engine::Transform> Unit;

  bool HasUnit() const { return static_cast<bool>(Unit); }
  bool IsEmpty() const { return !HasUnit(); }
  // Takes the unit only when the cell is empty.
  void Attach(engine::Transform& unit) {
    if (IsEmpty()) Unit = engine::Ref<engine::Transform>(&unit);
  }
  // Empties the cell, whoever holds it.
  void Detach() { Unit.Reset(); }
};

class UnitCellContainer : public engine::Component {
  BRIO_COMPONENT(UnitCellContainer, engine::Component)

 public:
  engine::Ref<Core::Progression::ProgressionNode> _node;
  BRIO_FIELDS(_node)

  ~UnitCellContainer() override = 0;

  // The cell on its own object, looked up on first use and kept (added when missing).
  UnitCell& Cell();
  // The node's IsUnlocked and then IsUnlockedAdditive(); the latter is not
  // asked while the node is locked. Without a node the place is locked.
  bool IsUnlocked();
  virtual bool IsUnlockedAdditive() { return true; }

 private:
  engine::Ref<UnitCell> _unitCell;
};

class UnitSplineContainer : public UnitCellContainer {
  BRIO_COMPONENT(UnitSplineContainer, UnitCellContainer)

 public:
  ~UnitSplineContainer() override = default;
  // The spline on its own object, looked up on first use and kept; throws
  // DeadObjectError when there is none.
  engine::Spline& Spline();

 private:
  engine::Ref<engine::Spline> _splineContainer;
};

}  // namespace World::Units
