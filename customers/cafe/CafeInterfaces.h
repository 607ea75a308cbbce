#pragma once
// What the cafe shares with the other venues: its customers as seen by a seat
// (ICustomerCaffe) and a seat as seen by the cleaner bot (ISeat).

#include "engine/Transform.h"
#include "world/stacking/ModelStackable.h"

namespace Customers::Cafe {

class ICustomerCaffe {
 public:
  virtual ~ICustomerCaffe() = default;
  virtual engine::Transform& Tf() const = 0;
};

class ISeat {
 public:
  virtual ~ISeat() = default;
  // Where the guest sits.
  virtual engine::Transform& Anchor() = 0;
  virtual bool Dirty() = 0;
  // One garbage item, or none.
  virtual World::Stacking::ModelStackable* PopGarbage() = 0;
};

}  // namespace Customers::Cafe
