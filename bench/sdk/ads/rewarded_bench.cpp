// 1,000 rewarded show-and-reload cycles through the facade over an instant
// provider: the policy checks, the provider events posted to the main thread
// and relayed to the older hub, the impression count and the waterfall reload.
// Once more with the SDK's ad reporting installed, which every show tells of
// its attempt and its request to the provider. Beside them, the floor: the
// same hand-overs as a plain loop over a queue.

#include <benchmark/benchmark.h>

#include <deque>
#include <functional>

#include "engine/World.h"
#include "sdk/ads/Adverts.h"
#include "sdk/ads/AdsTypes.h"
#include "sdk/ads/analytics/AdsAnalytics.h"
#include "sdk/config/ConfigService.h"
#include "sdk/core/facades/Events.h"
#include "sdk/core/foundation/ThreadInfo.h"
#include "tests/sdk/ads/ScriptedProvider.h"

namespace {

using namespace Zephyr::Sdk::Ads;
namespace Kit = ZephyrGames::ZephyrKit;

struct Text final : Zephyr::Sdk::Configuration::ICatalogProvider {
  std::optional<std::string> GetCatalog() override {
    return R"({"sdk-ads-rewarded-waterfall": {"Ads": [{"AdUnitId": "rv1", "IsHighValue": true}]},
              "sdk-ad-policies": {"UseAdPolicies": true, "RewardedAdPolicies": {"ShowImprLimit": 0}}})";
  }
};

constexpr int kCycles = 1000;

void ShowAndReloadCycles(benchmark::State& state, bool reported) {
  engine::World world;
  if (reported) {
    Kit::AdsAnalytics::Install();
    Kit::Analytics::Initialize();
  }
  RegisterAdsTypes();
  Zephyr::Sdk::Foundation::ThreadInfo::PinMainThread();
  auto service = std::make_shared<Zephyr::Sdk::Configuration::ConfigService>(
      std::make_shared<Text>(), std::vector<std::shared_ptr<Zephyr::Sdk::Configuration::IPatchSource>>{});
  auto init = service->Initialize();
  world.Frames(3);
  auto provider = std::make_shared<brio::testing::ads::ScriptedProvider>();  // inline events, a fill per load;
  auto ads = std::make_shared<Adverts>(service, provider, nullptr, nullptr, false);
  int relayed = 0;
  Kit::Events::onRewardedVideoAdRewardedEvent().Add(
      Kit::Handler<const Kit::VideoAdReward&, const Kit::AdInfo&>([&](const Kit::VideoAdReward&, const Kit::AdInfo&) { ++relayed; }));
  provider->loads["rv1"].push_back(brio::testing::ads::Load::Fill);
  auto start = ads->InitializeAsync();
  world.Frames(3);
  for (auto _ : state) {
    for (int i = 0; i < kCycles; ++i) {
      provider->loads["rv1"].push_back(brio::testing::ads::Load::Fill);
      provider->calls.clear();
      ads->Rewarded().ShowAd("bench");
      world.Pump();  // shown, reward, hidden; the hide reloads
      world.Pump();  // the reload's AdLoaded
      if (!ads->Rewarded().IsAdAvailable()) {
        state.SkipWithError("the reload did not bring an ad");
        return;
      }
    }
  }
  benchmark::DoNotOptimize(relayed);
  state.counters["cycles"] = kCycles;
}

void BM_RewardedShowAndReloadCycles(benchmark::State& state) { ShowAndReloadCycles(state, false); }
BENCHMARK(BM_RewardedShowAndReloadCycles)->Unit(benchmark::kMillisecond);

void BM_RewardedShowAndReloadCyclesReported(benchmark::State& state) { ShowAndReloadCycles(state, true); }
BENCHMARK(BM_RewardedShowAndReloadCyclesReported)->Unit(benchmark::kMillisecond);

// The floor: post the same four events through a queue and run them, with the
// same bookkeeping as plain fields.
void BM_Floor_PlainLoop(benchmark::State& state) {
  std::deque<std::function<void()>> queue;
  int impressions = 0, rewards = 0, relayed = 0;
  bool loaded = true;
  for (auto _ : state) {
    for (int i = 0; i < kCycles; ++i) {
      if (!loaded) std::abort();
      loaded = false;
      queue.emplace_back([&] { ++impressions, ++relayed; });
      queue.emplace_back([&] { ++rewards, ++relayed; });
      queue.emplace_back([&] {
        ++relayed;
        queue.emplace_back([&] { loaded = true; });
      });
      while (!queue.empty()) {
        auto f = std::move(queue.front());
        queue.pop_front();
        f();
      }
    }
    benchmark::DoNotOptimize(relayed);
  }
  state.counters["cycles"] = kCycles;
}
BENCHMARK(BM_Floor_PlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
