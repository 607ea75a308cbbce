// The shipped catalog read, patched at every config id and read back as typed
// configs (goal: under 5 ms for the whole start).

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "sdk/config/Config.h"
#include "sdk/config/ConfigIds.h"
#include "sdk/logging/LoggerConfig.h"
#include "sdk/logging/LoggingTypes.h"

using namespace Zephyr::Sdk::Configuration;

namespace {

// Hands out a copy of the text on each call and keeps its own, so repeated reads give the same
// catalog.
struct TextProvider : ICatalogProvider {
  explicit TextProvider(std::string t) : text(std::move(t)) {}
  std::optional<std::string> GetCatalog() override { return text; }
  std::string text;
};

// One merge per config id, as a remote experiment touching everything would send.
struct EveryIdSource : IPatchSource {
  EveryIdSource() {
    // Every id gets the same small change: the number 42 at Value inside Benchmark, so the patch
    // grows by one operation per id.
    for (std::string_view id : ConfigIds::All)
      ops.push_back(std::make_shared<MergePatchOperation>(std::string(id), PropertyPath::Parse("Benchmark.Value"), 42));
    // A further merge for the logger's id, queued after the loop's operations, puts the entry
    // "Game": 14 into the category filters. The benchmark reads the size of that collection back
    // through the typed config.
    ops.push_back(std::make_shared<MergePatchOperation>(std::string(ConfigIds::Logger),
                                                        PropertyPath::Parse("LogFilter.CategorySpecificFilters"),
                                                        Json{{"Game", 14}}));
  }
  int DefaultPatchPriority() const override { return 10; }
  Zephyr::Sdk::Foundation::Guid PatchGuid() const override { return guid; }
  void Initialize() override {}
  void Deinitialize() override {}
  // Nothing is awaited here, so the task can finish without a frame being run. The operations are
  // passed without being moved out, which lets one source serve every iteration.
  engine::Task<Patch> ReadPatchAsync() override { co_return Patch(guid, ops); }
  // Made once per source, so PatchGuid and the patch itself report the same id.
  Zephyr::Sdk::Foundation::Guid guid = Zephyr::Sdk::Foundation::Guid::NewGuid();
  std::vector<std::shared_ptr<const IPatchOperation>> ops;
};

// A file that can't be opened yields an empty string rather than an exception; the caller tests
// for that.
std::string SampleCatalog() {
  std::ifstream in(BRIO_SAMPLE_CATALOG);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void BM_LoadAndPatchSampleCatalog(benchmark::State& state) {
  Zephyr::Sdk::Logging::RegisterLoggingTypes();
  const std::string text = SampleCatalog();
  // There is no return here: once the state is marked as skipped, the loop below runs no
  // iterations.
  if (text.empty()) state.SkipWithError("sample catalog not found");
  // Built ahead of the loop, so making the operations isn't timed; constructing the service and
  // its text provider is.
  auto source = std::make_shared<EveryIdSource>();
  for (auto _ : state) {
    auto service = std::make_shared<ConfigService>(std::make_shared<TextProvider>(text),
                                                   std::vector<std::shared_ptr<IPatchSource>>{source});
    auto init = service->Initialize();  // the source answers at once, so this completes here
    init.Result();
    auto logger = service->GetHandle<Zephyr::Sdk::Logging::LoggerConfig>();
    auto patching = service->GetHandle<PatchingConfig>();
    // Reading a field through each handle keeps the typed configs part of the measured work.
    benchmark::DoNotOptimize(logger->Config().LogFilter.CategorySpecificFilters.size());
    benchmark::DoNotOptimize(patching->Config().UseAllPatchSources);
  }
}
BENCHMARK(BM_LoadAndPatchSampleCatalog)->Unit(benchmark::kMicrosecond);

}  // namespace
