// Enumerating an EntitySet of 10,000 members (goal: under 20 us, no allocation).

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/AllocationCounter.h"
#include "core/services/locator/EntitySet.h"

namespace {

struct Customer {
  int patience = 1;
};

void BM_EnumerateTenThousand(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Customer> customers(static_cast<std::size_t>(n));
  Core::DependencyManagement::EntitySet<Customer> set;
  // The set is given addresses inside the vector, which has its full size from the start; growing
  // it later would leave them dangling.
  for (auto& c : customers) set.Add(&c);

  // Read after the set is filled, so only the enumeration is counted.
  const long before = brio::bench::Allocations();
  for (auto _ : state) {
    int sum = 0;
    for (Customer* c : set) sum += c->patience;
    // With every patience at 1 the sum is 10,000; using it keeps the loop from being optimised
    // away.
    benchmark::DoNotOptimize(sum);
  }
  state.counters["allocs_per_loop"] =
      benchmark::Counter(static_cast<double>(brio::bench::Allocations() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EnumerateTenThousand)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
