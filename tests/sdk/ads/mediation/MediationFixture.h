#pragma once
// Shared pieces of the mediation plug-in's tests: a world with a config
// catalog, an external analytics that records what it is asked, and a way to
// run a task to its end on the world's frames.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Completion.h"
#include "engine/Console.h"
#include "engine/Task.h"
#include "engine/World.h"
#include "platform/mediation/MediationSdk.h"
#include "platform/prebid/PreBidSdk.h"
#include "sdk/ads/AdsTypes.h"
#include "sdk/ads/mediation/AdAnalytics.h"
#include "sdk/config/ConfigService.h"
#include "sdk/core/foundation/ThreadInfo.h"
#include "tests/support/EngineTest.h"

namespace brio::testing::mediation {

using namespace Zephyr::Sdk::Mediation;
namespace Sdk = platform::mediation;

struct CatalogText final : Zephyr::Sdk::Configuration::ICatalogProvider {
  explicit CatalogText(std::string t) : text(std::move(t)) {}
  std::optional<std::string> GetCatalog() override { return text; }
  std::string text;
};

// {"a", "b"} gives two Ads entries split by a comma, and an empty list gives "Ads": []. Ids are
// pasted in unescaped, so a quote or backslash in one would break the JSON.
inline std::string Waterfall(const std::vector<std::string>& units) {
  std::string ads;
  for (const auto& u : units) ads += std::string(ads.empty() ? "" : ",") + R"({"AdUnitId": ")" + u + R"("})";
  return R"({"ExtraLoadAttempts": 0, "Ads": [)" + ads + "]}";
}

class RecordingAnalytics final : public IExternalAnalytics {
 public:
  Zephyr::Sdk::Foundation::Event<>& CustomBannerDataInvalidated() override { return invalidated; }
  std::string UserId() override { return "player-7"; }
  engine::Task<> Initialize() override {
    // Counted before the wait, so a call held at the gate is included.
    ++initializeCalls;
    if (gate) {
      // The copy lives in the coroutine's frame and shares its state with the member: completing
      // the member's gate releases this wait.
      auto g = *gate;
      co_await g;
    }
  }
  void TrackEvent(std::shared_ptr<const ZephyrGames::ZephyrKit::AnalyticsEvent> event) override {
    events.push_back(event);
  }
  std::string GetCustomFullScreenAdDataFor(const std::string& unit, const std::string& placement) override {
    return "fs:" + unit + "/" + placement;
  }
  std::string GetCustomBannerDataFor(const std::string& unit, const std::optional<std::string>& placement) override {
    // A banner without a placement reads "bn:bn-1/(none)", which stays distinct from an empty
    // placement, "bn:bn-1/".
    return "bn:" + unit + "/" + placement.value_or("(none)");
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e->EventName());
    return out;
  }
  template <class E>
  std::vector<const E*> Of() const {
    // The pointers are borrowed from events and hold only as long as the entries stay there. The
    // cast also matches types derived from E.
    std::vector<const E*> out;
    for (const auto& e : events)
      if (auto* x = dynamic_cast<const E*>(e.get())) out.push_back(x);
    return out;
  }

  Zephyr::Sdk::Foundation::Event<> invalidated;
  std::vector<std::shared_ptr<const ZephyrGames::ZephyrKit::AnalyticsEvent>> events;
  // Empty by default, which lets Initialize() end without waiting. A test that sets it has to
  // complete it as well.
  std::optional<engine::Completion<>> gate;
  int initializeCalls = 0;
};

class MediationTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Zephyr::Sdk::Foundation::ThreadInfo::PinMainThread();
    Zephyr::Sdk::Ads::RegisterAdsTypes();
  }
  std::shared_ptr<Zephyr::Sdk::Configuration::ConfigService> Service(std::vector<std::string> interstitial = {"is-1"},
                                                                     std::vector<std::string> rewarded = {"rv-1"},
                                                                     std::vector<std::string> banner = {"bn-1"}) {
    const std::string catalog = R"({"sdk-ads-interstitial-waterfall": )" + Waterfall(interstitial) +
                                R"(, "sdk-ads-rewarded-waterfall": )" + Waterfall(rewarded) +
                                R"(, "sdk-ads-banner-waterfall": )" + Waterfall(banner) + "}";
    auto service = std::make_shared<Zephyr::Sdk::Configuration::ConfigService>(
        std::make_shared<CatalogText>(catalog), std::vector<std::shared_ptr<Zephyr::Sdk::Configuration::IPatchSource>>{});
    auto init = service->Initialize();
    World().Frames(3, 0.01);
    // EXPECT, because googletest's ASSERT needs a function that returns void. On a failure the
    // service is still returned.
    EXPECT_TRUE(init.IsCompletedSuccessfully());
    return service;
  }
  // Frames until the task ends (at most `frames`). Before each frame the
  // stand-ins' own threads (when in use) deliver what they hold, so that a
  // busy machine cannot make a frame count run out first.
  template <class T>
  void RunUntilDone(const engine::Task<T>& task, int frames = 200) {
    // A finished task costs no frame. With the default of 200 frames the loop gives up after about
    // 2 s of world time without failing the test, so callers check completion themselves.
    for (int i = 0; i < frames && !task.IsCompleted(); ++i) {
      Sdk::MediationStandIn::Deliveries().WaitIdle();
      platform::prebid::PreBidStandIn::Deliveries().WaitIdle();
      World().Frame(0.01);
    }
  }
  std::vector<std::string> CallNames() {
    std::vector<std::string> out;
    for (const auto& e : Sdk::MediationStandIn::Journal()) out.push_back(e.call);
    return out;
  }
  static bool LoggedAnywhere(std::string_view part) {
    for (const auto& e : engine::Console::Entries())
      if (e.text.find(part) != std::string::npos) return true;
    return false;
  }
  static std::size_t IndexOf(const std::vector<std::string>& calls, const std::string& call, std::size_t from = 0) {
    // Returns the size when nothing matches. For {"A", "B", "A"}, searching "A" from 1 gives 2,
    // and from 3 gives 3, which means not found.
    for (std::size_t i = from; i < calls.size(); ++i)
      if (calls[i] == call) return i;
    return calls.size();
  }
};

}  // namespace brio::testing::mediation
