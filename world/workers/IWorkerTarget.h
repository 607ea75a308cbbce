#pragma once
// IWorkerTarget: a place that takes goods from hired workers (a pile's take
// area, a bin). Workers find the enabled ones in the locator's set of the
// interface (register the interface pointer).

#include "engine/Math.h"
#include "world/stacking/StackableDefinition.h"

namespace World::Workers {

class IWorkerTarget {
 public:
  virtual ~IWorkerTarget() = default;

  // Where a worker stands to unload.
  virtual engine::Vector3 UnstackPoint() const = 0;
  // The kind it takes; none when it takes nothing.
  virtual World::Stacking::StackableDefinition* RequiredStackable() const = 0;
  virtual bool IsFull() const = 0;
  virtual bool IsEnabled() const = 0;
  virtual int FreeSlots() const = 0;
};

}  // namespace World::Workers
