// 100,000 messages through a stream logger, half of them filtered out, timed
// until the workers have handed every kept message to the outputs (goal: under
// 100 ms). With a counting output, and with the console output the system uses.

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "engine/Console.h"
#include "sdk/config/ConfigService.h"
#include "sdk/logging/ConsoleLogOutput.h"
#include "sdk/logging/FilteredLogStream.h"
#include "sdk/logging/LoggingTypes.h"
#include "sdk/logging/StreamLogger.h"

using namespace Zephyr::Sdk::Logging;
using namespace Zephyr::Sdk::Configuration;

namespace {

// An empty JSON object: this catalog sets no logger filters, and the service below gets no patch
// sources that could.
struct TextProvider : ICatalogProvider {
  std::optional<std::string> GetCatalog() override { return std::string("{}"); }
};

// Adds up batch sizes without looking at the messages, so it costs little beside the stream
// itself. The counter is atomic because the workers push while the benchmark thread polls it.
struct CountingOutput : ILogOutput {
  void Initialize() override {}
  void Push(const std::vector<LogMessage>& batch) override { received.fetch_add(batch.size()); }
  std::atomic<std::size_t> received{0};
};

constexpr int kMessages = 100000;

void Run(benchmark::State& state, bool console) {
  RegisterLoggingTypes();
  // Room for 100,000 entries, twice the 50,000 messages kept in an iteration.
  engine::Console::SetCapacity(kMessages);
  auto service = std::make_shared<ConfigService>(std::make_shared<TextProvider>(),
                                                 std::vector<std::shared_ptr<IPatchSource>>{});
  service->Initialize().Result();
  auto counting = std::make_shared<CountingOutput>();
  // The counting output is present in both variants, since the wait in the loop relies on its
  // total.
  std::vector<std::shared_ptr<ILogOutput>> outputs{counting};
  if (console) outputs.push_back(std::make_shared<ConsoleLogOutput>(service->GetHandle<LoggerConfig>()));
  auto stream = std::make_shared<FilteredLogStream>(service->GetHandle<LoggerConfig>(), outputs);
  stream->Initialize();
  StreamLogger sdk(stream, "Zephyr.Sdk.Foundation.HttpRequestRunner");  // Trace: filtered out
  StreamLogger game(stream, "Game.Customers.Spawner");                    // Info: kept
  // A running total, like the output's counter, which is not reset between iterations: after three
  // iterations both stand at 150,000.
  std::size_t expected = 0;
  for (auto _ : state) {
    for (int i = 0; i < kMessages / 2; ++i) {
      sdk.LogTrace("attempt");
      game.LogInfo("customer spawned");
    }
    // Only the Info half is expected to arrive. If the filter dropped those messages too, the wait
    // below would not end.
    expected += kMessages / 2;
    while (counting->received.load() < expected) std::this_thread::yield();
    // Emptying the console is left out of the time and keeps entries from piling up across
    // iterations.
    state.PauseTiming();
    engine::Console::Clear();
    state.ResumeTiming();
  }
  // Counts filtered messages as well as kept ones, so the rate is per message logged, not per
  // message delivered.
  state.SetItemsProcessed(state.iterations() * kMessages);
  stream->Shutdown();
}

void BM_StreamLoggerCountingOutput(benchmark::State& state) { Run(state, false); }
void BM_StreamLoggerConsoleOutput(benchmark::State& state) { Run(state, true); }
// Wall-clock time is used because the delivery happens on the workers, which the benchmark
// thread's own CPU time would not show.
BENCHMARK(BM_StreamLoggerCountingOutput)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamLoggerConsoleOutput)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
