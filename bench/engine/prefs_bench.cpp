// What an autosave costs the frame that runs it, and the price of the lock on
// the per-frame reads.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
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
