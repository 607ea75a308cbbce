#pragma once
// The analytics tests: a world with the analytics service, the game's provider,
// a scene manager whose Current the test sets, and a back-end of the SDK's
// tracker that writes every tracked event as one line of text.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/services/startup/ModelSplashscreen.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/SceneManager.h"
#include "monetisation/analytics/ZephyrAnalyticsProvider.h"
#include "sdk/core/facades/Analytics.h"
#include "sdk/core/facades/AnalyticsEvent.h"
#include "tests/support/EngineTest.h"

namespace analytics_test {

namespace Z = ZephyrGames::ZephyrKit;
using Calls = std::vector<std::string>;

inline std::string Number(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.0f", static_cast<double>(v));
  return b;
}

// "design <name>", "checkpoint <id>", "level_started <n>", "level_completed",
// "rv_suggested <placement>", "flow <type> <currency> <amount> <final> <item type> <item id> <reason>".
class RecordingBackend final : public Z::AnalyticsBase {
 public:
  explicit RecordingBackend(Calls& calls) : calls_(calls) {}
  void TrackEvent(const Z::AnalyticsEvent& event) override {
    if (const auto* e = dynamic_cast<const Z::DesignEvent*>(&event)) {
      calls_.push_back("design " + e->Name + (e->Dimensions ? " (with dimensions)" : ""));
    } else if (const auto* e = dynamic_cast<const Z::CheckpointEvent*>(&event)) {
      calls_.push_back("checkpoint " + e->CheckpointId);
    } else if (const auto* e = dynamic_cast<const Z::ProgressionEvent*>(&event)) {
      // The SDK adds this one itself to the first completion of a level: not a call of the game's.
      if (e->Name == "level_first_completed") return;
      calls_.push_back(e->Name == "level_started" ? e->Name + " " + std::to_string(e->LevelId) : e->Name);
    } else if (const auto* e = dynamic_cast<const Z::RewardedAdSuggestedEvent*>(&event)) {
      calls_.push_back("rv_suggested " + e->Placement);
    } else if (const auto* e = dynamic_cast<const Z::ResourceFlowEvent*>(&event)) {
      calls_.push_back("flow " + std::string(e->FlowType == Z::ResourceFlowType::Source ? "Source" : "Sink") + " " +
                       e->Currency + " " + Number(e->FlowAmount) + " " + Number(e->FinalAmount) + " " + e->ItemType +
                       " " + e->ItemId + " " + std::to_string(static_cast<int>(e->Reason)) +
                       (e->TriggeringEventId ? " (triggered)" : ""));
    } else {
      calls_.push_back("other " + event.EventName());
    }
  }

 private:
  Calls& calls_;
};

class AnalyticsTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    BringUp();
  }
  // The services of a (re)started world; the scene manager at level `scene`.
  void BringUp(int scene = 0) {
    Z::AnalyticsEventTracker::AddBackend(std::make_shared<RecordingBackend>(calls));
    std::vector<engine::SceneDefinition> scenes{{"Start", [] {}}, {"Loader", [] {}}};
    for (int i = 0; i < 6; ++i) scenes.push_back({"Level" + std::to_string(i), [] {}});
    engine::SceneManager::SetBuildList(std::move(scenes));
    auto* services = World().CreateObject("~ Services ~");
    World().KeepAcrossLoads(services);
    services->AddComponent<Core::Services::ModelSplashscreen>();
    analytics = &services->AddComponent<Core::Analytics::ServiceBrioAnalytics>();
    provider = &services->AddComponent<Monetisation::Analytics::ZephyrAnalyticsProvider>();
    sceneManager = &services->AddComponent<Core::Services::ServiceSceneManager>(
        [](Core::Services::ServiceSceneManager& s) { s.loaderIndex = 1; });
    sceneManager->Current.SetValue(scene);
    calls.clear();
  }
  void Restart(int scene = 0) {
    RestartWorld();
    BringUp(scene);
  }
  Calls Take() {
    Calls out;
    out.swap(calls);
    return out;
  }

  Calls calls;
  Core::Analytics::ServiceBrioAnalytics* analytics = nullptr;
  Monetisation::Analytics::ZephyrAnalyticsProvider* provider = nullptr;
  Core::Services::ServiceSceneManager* sceneManager = nullptr;
};

}  // namespace analytics_test
