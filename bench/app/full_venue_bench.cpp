// The demo venue at full load: the game's own content booted as the headless
// run boots it, on the level with every venue type (the cafe, the drive-through
// and courier lanes, the food court's venues, the NPCs), then loaded up: the
// cafe takes about 100 customers, the workers' spawner hires 20, and the
// scripted player has walked its route. Measured as whole frames at the run's
// step (1/60 s), without and with the run's reporting after each frame; the
// "x_real_time" counter is game time per wall-clock second (the goal is
// 1,000). Beside them the floor: the same population (customers, workers,
// vehicles, visitors and the player walking, queueing, waiting and leaving)
// as a plain loop over arrays. The reporting is also timed on its own, beside
// its own floor. Allocations are counted per frame.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <streambuf>
#include <vector>

#include "app/AdsDemo.h"
#include "app/Content.h"
#include "app/SdkBoot.h"
#include "bench/support/AllocationCounter.h"
#include "core/progression/ProgressionNode.h"
#include "customers/cafe/ModelCustomerCaffe.h"
#include "customers/cafe/ServiceCustomerCaffeSpawner.h"
#include "customers/drive/ModelCustomerDrive.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "world/workers/ModelWorkerSpawner.h"

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr int kCafeCustomers = 100;
constexpr int kWorkers = 20;
constexpr long kWarmFrames = 15000;  // 250 s of game time: the cafe has filled up, the route is long over
constexpr int kFoodCourtLevel = 1;   // the level that also has the food court

// Swallows the run's report.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct Venue {
  NullBuffer buffer;
  std::ostream out{&buffer};
  std::filesystem::path folder;
  std::unique_ptr<engine::World> world;
  brio::app::RunReport report;

  Venue() {
    folder = std::filesystem::temp_directory_path() / ("brio-bench-venue-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    auto& facts = engine::Application::MutableFacts();
    facts.dataFolder = folder / "data";
    facts.persistentDataFolder = folder / "persistent";
    facts.cacheFolder = folder / "cache";
    facts.readOnlyDataFolder = folder / "readonly";
    for (auto* p : {&facts.dataFolder, &facts.persistentDataFolder, &facts.cacheFolder})
      std::filesystem::create_directories(*p);
    engine::Console::SetEcho(false, engine::LogType::Error);
    world = std::make_unique<engine::World>(engine::WorldOptions{});
    report.travelTo = kFoodCourtLevel;
    brio::app::ConfigureAdsDemo(false);
    brio::app::PrepareSdk();
    brio::app::Boot(*world, report, out);
    brio::app::StartSdk(*world, std::nullopt, out);
    bool loaded = false;
    for (long f = 0; f < kWarmFrames; ++f) {
      Frame(true);
      if (!loaded && report.travelled && OnLevel(kFoodCourtLevel)) {
        loaded = true;
        LoadUp();
      }
    }
  }
  ~Venue() {
    world->Quit();
    world.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  static bool OnLevel(int level) {
    auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
    return sm != nullptr && sm->Ready.Value() && sm->Current.Value() == level;
  }

  // The full house: room for about 100 cafe customers, 20 workers hired.
  static void LoadUp() {
    if (auto* cafe = Customers::Cafe::ServiceCustomerCaffeSpawner::Container().Resolve(true))
      cafe->minCustomers = kCafeCustomers;
    if (auto* spawner = engine::FindObjectOfType<World::Workers::ModelWorkerSpawner>(false)) {
      if (auto* node = spawner->node.TryGet()) node->SetProgress(kWorkers);
      spawner->Hire();
    }
  }

  void Frame(bool observe) {
    world->Frame(kStep);
    if (observe) brio::app::Observe(*world, report, out);
  }
};

Venue& TheVenue() {
  static Venue venue;
  return venue;
}

void Report(benchmark::State& state, long allocations) {
  const int cafe = Customers::Cafe::ModelCustomerCaffe::Set().Count();
  const int drive = Modules::Customers::Drive::ModelCustomerDrive::Set().Count();
  int workers = 0;
  if (auto* spawner = engine::FindObjectOfType<World::Workers::ModelWorkerSpawner>(false))
    workers = static_cast<int>(spawner->Current().size());
  state.counters["cafe_customers"] = cafe;
  state.counters["vehicles"] = drive;
  state.counters["workers"] = workers;
  state.counters["objects"] = static_cast<double>(TheVenue().world->AllObjects(true).size());
  state.counters["x_real_time"] =
      benchmark::Counter(kStep * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void BM_FullVenueFrame(benchmark::State& state) {
  Venue& v = TheVenue();
  const long before = brio::bench::Allocations();
  for (auto _ : state) v.Frame(false);
  Report(state, brio::bench::Allocations() - before);
}
BENCHMARK(BM_FullVenueFrame);

// The same frame with the run's reporting after it, as ./run does.
void BM_FullVenueRunFrame(benchmark::State& state) {
  Venue& v = TheVenue();
  const long before = brio::bench::Allocations();
  for (auto _ : state) v.Frame(true);
  Report(state, brio::bench::Allocations() - before);
}
BENCHMARK(BM_FullVenueRunFrame);

// The run's reporting alone: the frame runs untimed, then only the report's
// look at the world is timed (manual time, in the "Time" column).
void BM_FullVenueReport(benchmark::State& state) {
  Venue& v = TheVenue();
  long allocations = 0;
  for (auto _ : state) {
    v.Frame(false);
    const long before = brio::bench::Allocations();
    const auto start = std::chrono::steady_clock::now();
    brio::app::Observe(*v.world, v.report, v.out);
    const auto end = std::chrono::steady_clock::now();
    allocations += brio::bench::Allocations() - before;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  Report(state, allocations);
  state.counters.erase("x_real_time");  // a rate of the frame, not of the report
}
BENCHMARK(BM_FullVenueReport)->UseManualTime();

// The report's floor: every visitor's state looked at once a frame and
// compared with the last look, as a plain loop over arrays.
void BM_FloorReportLoop(benchmark::State& state) {
  constexpr int kVisitors = kCafeCustomers + kWorkers + 6 + 8 + 40 + 1;
  static std::array<int, kVisitors> states{}, seen{};
  long changes = 0;
  int tick = 0;
  for (auto _ : state) {
    ++tick;
    // About one visitor in sixty changes its state each frame.
    states[static_cast<std::size_t>(tick % kVisitors)] += 1;
    for (std::size_t i = 0; i < states.size(); ++i) {
      if (states[i] != seen[i]) {
        ++changes;
        seen[i] = states[i];
      }
    }
    benchmark::DoNotOptimize(changes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FloorReportLoop);

// The floor: the venue's population as plain data. Each walker heads for its
// target at its speed; on arrival it waits out its timer and takes its next
// target from a fixed ring of places (queue, seat, exit and back to the door).
struct Walker {
  float x = 0, z = 0, tx = 0, tz = 0, speed = 3.5f, wait = 0;
  int stage = 0;
};

void BM_FloorPlainLoop(benchmark::State& state) {
  constexpr int kVehicles = 6, kVisitors = 8, kCourt = 40;
  constexpr int kAll = kCafeCustomers + kWorkers + kVehicles + kVisitors + kCourt + 1;
  static std::array<Walker, kAll> walkers;
  static const std::array<std::array<float, 2>, 4> kPlaces{{{0, 10}, {6, 4}, {0, -6}, {-4, 16}}};
  for (int i = 0; i < kAll; ++i) {
    walkers[static_cast<std::size_t>(i)] = {static_cast<float>(i % 13), static_cast<float>(i % 7), 0, 0,
                                            i < kCafeCustomers ? 3.5f : 5.f, static_cast<float>(i % 5) * 0.3f, i % 4};
  }
  const float dt = static_cast<float>(kStep);
  for (auto _ : state) {
    for (Walker& w : walkers) {
      if (w.wait > 0) {
        w.wait -= dt;
        continue;
      }
      const float dx = w.tx - w.x, dz = w.tz - w.z;
      const float d = std::sqrt(dx * dx + dz * dz);
      const float step = w.speed * dt;
      if (d <= step) {
        w.x = w.tx;
        w.z = w.tz;
        w.stage = (w.stage + 1) % 4;
        w.tx = kPlaces[static_cast<std::size_t>(w.stage)][0];
        w.tz = kPlaces[static_cast<std::size_t>(w.stage)][1];
        w.wait = w.stage == 1 ? 2.f : 0.5f;
      } else {
        w.x += dx / d * step;
        w.z += dz / d * step;
      }
    }
    benchmark::DoNotOptimize(walkers.data());
    benchmark::ClobberMemory();
  }
  state.counters["x_real_time"] =
      benchmark::Counter(kStep * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FloorPlainLoop);

}  // namespace
