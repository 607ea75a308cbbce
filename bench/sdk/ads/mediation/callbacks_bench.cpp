// 10,000 mediation callbacks (revenue paid) delivered from the stand-in's own
// thread, posted at the provider boundary and handled on the main thread: the
// revenue record made and raised through the provider's event. Goal: under
// 20 ms. Beside it, the floor: a plain thread hands the same 10,000 closures to
// the main thread through a locked queue, and the main thread runs the same
// handling without the provider.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/World.h"
#include "platform/mediation/MediationSdk.h"
#include "sdk/ads/AdsTypes.h"
#include "sdk/ads/mediation/MediationProviders.h"
#include "sdk/core/foundation/ThreadInfo.h"

namespace {

using namespace Zephyr::Sdk::Mediation;
namespace Sdk = platform::mediation;

constexpr int kCallbacks = 10000;

struct NoAnalytics final : IExternalAnalytics {
  Zephyr::Sdk::Foundation::Event<> invalidated;
  Zephyr::Sdk::Foundation::Event<>& CustomBannerDataInvalidated() override { return invalidated; }
  std::string UserId() override { return "bench"; }
  engine::Task<> Initialize() override { co_return; }
  void TrackEvent(std::shared_ptr<const ZephyrGames::ZephyrKit::AnalyticsEvent>) override {}
  std::string GetCustomFullScreenAdDataFor(const std::string&, const std::string&) override { return "{}"; }
  std::string GetCustomBannerDataFor(const std::string&, const std::optional<std::string>&) override { return "{}"; }
};

void BM_MediationCallbacksFromTheStandInsThread(benchmark::State& state) {
  engine::World world;
  Zephyr::Sdk::Foundation::ThreadInfo::PinMainThread();
  Zephyr::Sdk::Ads::RegisterAdsTypes();
  auto external = std::make_shared<NoAnalytics>();
  auto provider = std::make_shared<MediationInterstitialAdProvider>(
      Zephyr::Sdk::Logging::LoggerFactory::Create("Bench"), std::make_shared<MediationInitializer>(external, nullptr, nullptr),
      std::make_shared<AdAnalytics>(external, ZephyrGames::ZephyrKit::AdType::Interstitial),
      std::vector<std::shared_ptr<IInterstitialAdMonitor>>{});
  auto start = provider->InitializeAsync();
  world.Frames(3);
  double revenue = 0;
  int handled = 0;
  provider->AdRevenuePaid().Subscribe([&](const ZephyrGames::ZephyrKit::AdRevenueData& d) {
    revenue += d.Revenue;
    ++handled;
  });
  Sdk::MediationStandIn::SetDelivery(platform::Delivery::OwnThread);
  for (auto _ : state) {
    handled = 0;
    for (int i = 0; i < kCallbacks; ++i) Sdk::MediationStandIn::EmitRevenue(Sdk::AdFormat::Interstitial, "is-1", 0.001);
    // The stand-in's thread delivers them as they come; then the main thread handles them.
    Sdk::MediationStandIn::Deliveries().WaitIdle();
    world.Pump();
    if (handled != kCallbacks) {
      state.SkipWithError("not every callback was handled");
      return;
    }
  }
  benchmark::DoNotOptimize(revenue);
  state.counters["callbacks"] = kCallbacks;
}
BENCHMARK(BM_MediationCallbacksFromTheStandInsThread)->Unit(benchmark::kMillisecond);

void BM_Floor_PlainThreadAndQueue(benchmark::State& state) {
  std::mutex mutex;
  std::deque<std::function<void()>> produced, posted;
  double revenue = 0;
  int handled = 0;
  for (auto _ : state) {
    handled = 0;
    for (int i = 0; i < kCallbacks; ++i) {
      Sdk::AdInfo info;
      info.adUnitIdentifier = "is-1";
      info.networkName = "TestNetwork";
      info.revenue = 0.001;
      produced.emplace_back([&, info] {
        // The posting hand-over: the callback's data travels to the main thread.
        std::lock_guard lock(mutex);
        posted.emplace_back([&, info] {
          const auto d = CreateAdRevenueData(info);
          revenue += d.Revenue;
          ++handled;
        });
      });
    }
    std::thread deliverer([&] {
      while (!produced.empty()) {
        auto f = std::move(produced.front());
        produced.pop_front();
        f();
      }
    });
    deliverer.join();
    std::deque<std::function<void()>> run;
    {
      std::lock_guard lock(mutex);
      run.swap(posted);
    }
    for (auto& f : run) f();
    if (handled != kCallbacks) std::abort();
  }
  benchmark::DoNotOptimize(revenue);
  state.counters["callbacks"] = kCallbacks;
}
BENCHMARK(BM_Floor_PlainThreadAndQueue)->Unit(benchmark::kMillisecond);

}  // namespace
