// Enumerating an EntitySet of 10,000 members (goal: under 20 us, no allocation).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/services/locator/EntitySet.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The replaced new above allocates with malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

struct Customer {
  int patience = 1;
};

void BM_EnumerateTenThousand(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<Customer> customers(static_cast<std::size_t>(n));
  Core::DependencyManagement::EntitySet<Customer> set;
  for (auto& c : customers) set.Add(&c);

  const long before = g_allocations.load();
  for (auto _ : state) {
    int sum = 0;
    for (Customer* c : set) sum += c->patience;
    benchmark::DoNotOptimize(sum);
  }
  state.counters["allocs_per_loop"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_EnumerateTenThousand)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
