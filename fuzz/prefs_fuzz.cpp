// Fuzzes the preference file reader: the input is the whole "prefs.json" of a
// store's folder, read as the store is built. A file that is read is saved and
// read again, which must give the same keys.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/Console.h"
#include "engine/PreferenceStore.h"
#include "fuzz/TempFolder.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    engine::Console::SetCapacity(64);
    return true;
  }();
  (void)ready;
  const fs::path folder = brio::fuzz::TempFolder() / "prefs";
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  {
    std::ofstream out(folder / engine::PreferenceStore::kFileName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto store = std::make_unique<engine::PreferenceStore>(folder);
  const auto first = store->Snapshot();
  for (const auto& [key, value] : first) {
    (void)store->GetString(key);
    (void)store->GetInt(key);
    (void)store->TypeOf(key);
  }
  if (!first.empty()) {
    store->SetInt("fuzz-written", 1);
    if (store->Save()) {
      auto again = store->Restart();
      if (again->Snapshot().size() != first.size() + (first.count("fuzz-written") ? 0 : 1)) __builtin_trap();
    }
  }
  engine::Console::Clear();
  return 0;
}
