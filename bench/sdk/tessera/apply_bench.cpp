// Applying an experiment response of 500 parameters to the remote-variable
// store (goal: under 2 ms): the response processed as the client does, then
// the store updated. Two responses alternate so every run really changes cells.

#include <benchmark/benchmark.h>

#include "sdk/forkline/ForklineClient.h"
#include "sdk/tessera/DvrDatabase.h"

namespace {

using Zephyr::Sdk::Forkline::ForklineClient;
using Zephyr::Sdk::Forkline::Json;
using Zephyr::Sdk::Forkline::LiveOpsConfigResponse;

// Builds a reply whose parameters cycle through five kinds, 100 of each: integer, double, string,
// boolean and nested object. The salt shifts each value, so replies 0 and 1 differ in every
// parameter: PARAM_7 is "text-7" in one and "text-8" in the other.
LiveOpsConfigResponse Response(int salt) {
  Json conf = Json::object();
  for (int i = 0; i < 500; ++i) {
    std::string name = "PARAM_";
    name += std::to_string(i);
    switch (i % 5) {
      case 0: conf[name] = i + salt; break;
      case 1: conf[name] = i * 0.5 + salt; break;
      case 2: conf[name] = std::string("text-").append(std::to_string(i + salt)); break;
      // Adding 1 flips the parity, so the boolean flips too: PARAM_3 is false with salt 0 and true
      // with salt 1.
      case 3: conf[name] = (i + salt) % 2 == 0; break;
      default:
        // Only InitialValue depends on the salt, 500 against 501, so the two objects differ in a
        // single nested number.
        conf[name] = Json{{"MaxWaterfallAttempts", 3},
                          {"ExtraLoadDelay", {{"InitialValue", 500 + salt}, {"GrowthRate", 0.5}}},
                          {"Ads", Json::array({{{"AdUnitId", "0123456789abcdef"}, {"IsHighValue", true}}})}};
    }
  }
  Json body = {{"warnings", Json::array()},
               {"config",
                {{"variant_ids", {"a", "b"}},
                 {"segmentation", {{"segment_names", {"s"}}, {"segment_bit_array", "1"}, {"segmentation_event_names", {"c:e"}}}},
                 {"config_hash", std::string("h").append(std::to_string(salt))},
                 {"conf", conf}}}};
  // Read straight from the JSON value, so no text is parsed.
  return LiveOpsConfigResponse::FromJson(body);
}

void BM_ApplyResponseOf500Parameters(benchmark::State& state) {
  // Both replies are made before the loop; the time covers processing and updating, not building
  // them.
  const LiveOpsConfigResponse responses[] = {Response(0), Response(1)};
  // Kept across iterations, so only the first update meets an empty store; later ones overwrite
  // the other reply's values.
  ZephyrGames::Tessera::DvrDatabase store;
  int n = 0;
  for (auto _ : state) {
    auto data = ForklineClient::Process(responses[n++ % 2], nullptr);
    store.Update(*data->Config);
    benchmark::DoNotOptimize(store.Count());
  }
}
BENCHMARK(BM_ApplyResponseOf500Parameters)->Unit(benchmark::kMicrosecond);

// The same response again: every parameter is deep-equal to the last one.
void BM_ApplyUnchangedResponseOf500Parameters(benchmark::State& state) {
  const LiveOpsConfigResponse response = Response(0);
  ZephyrGames::Tessera::DvrDatabase store;
  // Fills the store before timing starts, so even the first timed update finds equal values.
  store.Update(*ForklineClient::Process(response, nullptr)->Config);
  for (auto _ : state) {
    // Processing is repeated inside the loop, as in the benchmark above, so the two times differ
    // by what changed values cost the store.
    auto data = ForklineClient::Process(response, nullptr);
    store.Update(*data->Config);
    benchmark::DoNotOptimize(store.Count());
  }
}
BENCHMARK(BM_ApplyUnchangedResponseOf500Parameters)->Unit(benchmark::kMicrosecond);

}  // namespace
