/*
 * Counts each Update call in the ticker's own ticks field.
 */
#include "bench/engine/frame_floor.h"

namespace brio::bench {

FloorBase::~FloorBase() = default;
void FloorTicker::Update() { ++ticks; }

}  // namespace brio::bench
