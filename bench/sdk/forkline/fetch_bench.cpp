// A live-ops reply of 10,000 parameters: parsed, processed and the store's
// update worked out on a worker, as the client does, then applied to the
// remote-variable store on the main thread (goal: under 5 ms on the main thread). The reported time is the main
// thread's share; the worker's time is the counter "worker_ms". Beside it, the
// floor: a plain loop making the same store writes from values made ahead.
// Two replies alternate so every run really changes every cell.

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>
#include <string>
#include <variant>
#include <vector>

#include "sdk/forkline/ForklineClient.h"
#include "sdk/tessera/DvrDatabase.h"
#include "sdk/tessera/DynamicVariable.h"

namespace {

using Zephyr::Sdk::Forkline::ForklineClient;
using Zephyr::Sdk::Forkline::ForklineResponseData;
using Zephyr::Sdk::Forkline::Json;
using Zephyr::Sdk::Forkline::LiveOpsConfigResponse;
using Clock = std::chrono::steady_clock;

constexpr int kParameters = 10000;

// Appended, not prepended: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string.
std::string Named(const char* prefix, int n) {
  std::string out(prefix);
  out += std::to_string(n);
  return out;
}

Json Parameter(int i, int salt) {
  switch (i % 5) {
    case 0: return i + salt;
    case 1: return i * 0.5 + salt;
    case 2: return Named("text-", i + salt);
    case 3: return (i + salt) % 2 == 0;
    default:
      return Json{{"MaxWaterfallAttempts", 3},
                  {"ExtraLoadDelay", {{"InitialValue", 500 + salt}, {"GrowthRate", 0.5}}},
                  {"Ads", Json::array({{{"AdUnitId", "0123456789abcdef"}, {"IsHighValue", true}}})}};
  }
}

std::string ReplyText(int salt) {
  Json conf = Json::object();
  for (int i = 0; i < kParameters; ++i) conf[Named("PARAM_", i)] = Parameter(i, salt);
  Json body = {{"warnings", Json::array()},
               {"config",
                {{"variant_ids", {"a", "b"}},
                 {"segmentation", {{"segment_names", {"s"}}, {"segment_bit_array", "1"}, {"segmentation_event_names", {"c:e"}}}},
                 {"config_hash", Named("h", salt)},
                 {"conf", std::move(conf)}}}};
  return body.dump();
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_ReplyOf10000Parameters_MainThreadShare(benchmark::State& state) {
  const std::string replies[] = {ReplyText(0), ReplyText(1)};
  ZephyrGames::Tessera::DvrDatabase store;
  double worker = 0;
  int n = 0;
  // As the service does, the previous reply lives through the next apply and is
  // freed afterwards (on a worker there), so the store's dropped tokens free nothing.
  std::shared_ptr<const ForklineResponseData> previous;
  for (auto _ : state) {
    const std::string& text = replies[n++ % 2];
    const auto t0 = Clock::now();
    auto processing = std::async(std::launch::async, [&text] {
      return ForklineClient::Process(LiveOpsConfigResponse::Parse(text), nullptr, [](const Json& parameters) {
        return std::shared_ptr<const Zephyr::Sdk::Forkline::PreparedParameters>(
            ZephyrGames::Tessera::DvrDatabase::Prepare(parameters));
      });
    });
    const std::shared_ptr<const ForklineResponseData> data = processing.get();
    const auto t1 = Clock::now();
    store.Apply(dynamic_cast<const ZephyrGames::Tessera::DvrDatabase::PreparedUpdate&>(*data->PreparedConfig));
    const auto t2 = Clock::now();
    worker += Ms(t1 - t0);
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    previous = data;
  }
  state.counters["worker_ms"] = benchmark::Counter(worker / static_cast<double>(state.iterations()));
  state.counters["parameters"] = kParameters;
}
BENCHMARK(BM_ReplyOf10000Parameters_MainThreadShare)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor: the same cells (and their older accessors) written by hand, from
// tokens and values made ahead.
void BM_ReplyOf10000Parameters_Floor(benchmark::State& state) {
  using Value = std::variant<int, double, std::string, bool>;
  struct Write {
    std::string name;
    ZephyrGames::Tessera::JsonToken token;
    Value value;
  };
  std::vector<Write> writes[2];
  for (int salt = 0; salt < 2; ++salt)
    for (int i = 0; i < kParameters; ++i) {
      const Json p = Parameter(i, salt);
      Value v;
      if (p.is_number_integer()) v = p.get<int>();
      else if (p.is_number_float()) v = p.get<double>();
      else if (p.is_string()) v = p.get<std::string>();
      else if (p.is_boolean()) v = p.get<bool>();
      else v = p.dump(2);
      writes[salt].push_back({Named("PARAM_", i), std::make_shared<const Json>(p), std::move(v)});
    }
  ZephyrGames::Tessera::DvrDatabase store;
  int n = 0;
  for (auto _ : state) {
    for (const Write& w : writes[n++ % 2]) {
      store.Raw.AddOrSet(w.name, w.token);
      std::visit(
          [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, int>) store.Ints.AddOrSet(w.name, v);
            else if constexpr (std::is_same_v<T, double>) store.Doubles.AddOrSet(w.name, v);
            else if constexpr (std::is_same_v<T, std::string>) store.Strings.AddOrSet(w.name, v);
            else store.Booleans.AddOrSet(w.name, v);
            ZephyrGames::Tessera::DynamicVariable<T>::Set(w.name, v);
          },
          w.value);
    }
    benchmark::DoNotOptimize(store.Count());
  }
  state.counters["parameters"] = kParameters;
}
BENCHMARK(BM_ReplyOf10000Parameters_Floor)->Unit(benchmark::kMillisecond);

}  // namespace
