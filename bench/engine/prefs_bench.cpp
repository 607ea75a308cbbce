// What an autosave costs the frame that runs it (a copy of the entries handed
// to the store's writer, beside the floor: a plain copy of the same map), the
// per-frame tick of a clean store, a save on the calling thread, and the price
// of the lock on the per-frame reads.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;

fs::path TempFolder() {
  std::string templ = (fs::temp_directory_path() / "prefs-bench-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) std::abort();
  return templ;
}

void Fill(engine::PreferenceStore& s, int entries) {
  for (int i = 0; i < entries; ++i) {
    s.SetInt("node_" + std::to_string(i), i);
    s.SetString("action_time_" + std::to_string(i), "\"2024-05-01T12:00:00\"");
  }
}

void BM_SaveToFile(benchmark::State& state) {
  const fs::path folder = TempFolder();
  {
    engine::PreferenceStore s(folder);
    Fill(s, static_cast<int>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
      s.SetInt("Current", ++n);  // a save of a clean store writes nothing
      benchmark::DoNotOptimize(s.Save());
    }
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_SaveToFile)->Arg(10)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The frame that hands the changes to the writer: the thread's cost only; the
// write itself is waited for outside the timing.
void BM_AutosaveTick(benchmark::State& state) {
  const fs::path folder = TempFolder();
  {
    engine::PreferenceStore s(folder);
    // Each timed tick comes a wall second after the last autosave, as in play.
    double wall = 0.0;
    s.SetWallClock([&wall] { return wall; });
    Fill(s, static_cast<int>(state.range(0)));
    s.Tick(0.0);
    double now = 0.0;
    int n = 0;
    for (auto _ : state) {
      state.PauseTiming();
      s.WaitForAutosave();
      s.SetInt("Current", ++n);
      now += 1.5;
      wall += 1.5;
      state.ResumeTiming();
      s.Tick(now);
    }
    s.WaitForAutosave();
    if (s.SaveCount() == 0) state.SkipWithError("the autosave never wrote");
  }
  fs::remove_all(folder);
}
// Fixed iterations: each waits for a real write, fsync included, outside the timing.
BENCHMARK(BM_AutosaveTick)->Arg(10)->Arg(200)->Arg(2000)->Iterations(2000)->Unit(benchmark::kMicrosecond);

// Floor of the autosave tick: copying the same entries as a plain map.
void BM_AutosaveTickFloor(benchmark::State& state) {
  auto s = engine::PreferenceStore::InMemory();
  Fill(*s, static_cast<int>(state.range(0)));
  const auto snapshot = s->Snapshot();
  const std::map<std::string, engine::PrefValue, std::less<>> entries(snapshot.begin(), snapshot.end());
  for (auto _ : state) {
    auto copy = entries;
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();  // freeing is not part of the tick's cost either
    { auto gone = std::move(copy); }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AutosaveTickFloor)->Arg(10)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Every frame with nothing unsaved.
void BM_TickClean(benchmark::State& state) {
  const fs::path folder = TempFolder();
  {
    engine::PreferenceStore s(folder);
    Fill(s, 200);
    s.Save();
    double now = 0.0;
    for (auto _ : state) s.Tick(now += 1.0 / 60);
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_TickClean);

void BM_Open(benchmark::State& state) {
  const fs::path folder = TempFolder();
  {
    engine::PreferenceStore s(folder);
    Fill(s, static_cast<int>(state.range(0)));
    s.Save();
  }
  for (auto _ : state) {
    engine::PreferenceStore s(folder);
    benchmark::DoNotOptimize(s.HasKey("Current"));
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_Open)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_GetInt(benchmark::State& state) {
  auto s = engine::PreferenceStore::InMemory();
  Fill(*s, 200);
  for (auto _ : state) benchmark::DoNotOptimize(s->GetInt("node_150", -1));
}
BENCHMARK(BM_GetInt);

}  // namespace
