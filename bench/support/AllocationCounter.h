#pragma once
// Heap allocations made by the program so far. Linking bench_support replaces
// the global operator new with one that counts, for the no-allocation checks.

namespace brio::bench {

long Allocations();

}  // namespace brio::bench
