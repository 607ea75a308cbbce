// Fuzzes the readers of stored responses: the input is the cache file and the
// shipped default response, each read from its folder as at start-up. A cache
// that is read is saved and read again, which must give the same record.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/Application.h"
#include "engine/Console.h"
#include "fuzz/TempFolder.h"
#include "sdk/core/foundation/ApplicationInfo.h"
#include "sdk/core/files/FileSystem.h"
#include "sdk/forkline/ForklineResponseCache.h"

namespace fs = std::filesystem;
using namespace Zephyr::Sdk;

namespace {

void Write(const fs::path& path, const std::uint8_t* data, std::size_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    engine::Console::SetCapacity(64);
    engine::Application::UseFolders(brio::fuzz::TempFolder());
    Foundation::ApplicationInfo::Refresh();
    return true;
  }();
  (void)ready;
  const Forkline::ForklineResponseCache cache;
  Write(Foundation::TargetDirectory::Persistent.ToPath(Forkline::ForklineResponseCache::kRelativePath), data, size);
  Write(Foundation::TargetDirectory::StreamingAssets.ToPath("Forkline/default-response-data.json"), data, size);

  (void)Forkline::LoadDefaultResponse();
  if (auto loaded = cache.Load()) {
    cache.Save(*loaded);
    auto again = cache.Load();
    if (!again || again->ConfigHash != loaded->ConfigHash || again->VariantIds != loaded->VariantIds ||
        again->SegmentNames != loaded->SegmentNames || (again->Config == nullptr) != (loaded->Config == nullptr))
      __builtin_trap();
  }
  engine::Console::Clear();
  return 0;
}
