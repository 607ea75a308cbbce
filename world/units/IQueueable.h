#pragma once
// IQueueable: a walker that stands in a queue: its transform and its
// navigation agent. A class that is also a BrioBehaviour implements Tf() as
// `return BrioBehaviour::Tf();`.

#include "engine/Navigation.h"
#include "engine/Transform.h"

namespace World::Units {

class IQueueable {
 public:
  virtual ~IQueueable() = default;
  virtual engine::Transform& Tf() const = 0;
  // The agent on the walker's own object (added when missing).
  virtual engine::NavAgent& Agent() = 0;
};

}  // namespace World::Units
