#pragma once
// Handing back an item that a holder still owned when the holder went away.

#include <exception>

#include "engine/Console.h"
#include "engine/Object.h"
#include "world/stacking/ModelStackable.h"

namespace World::Stacking {

// Nothing for an item already on its way out; a failing removal is logged
// against context, never thrown out of the holder's teardown.
inline void ReturnToPool(ModelStackable* item, const engine::Instance* context) {
  if (item == nullptr || item->IsPendingDestroy() || item->Owner().IsPendingDestroy()) return;
  try {
    item->Remove();
  } catch (const std::exception& e) {
    engine::Console::LogException(e, context);
  }
}

}  // namespace World::Stacking
