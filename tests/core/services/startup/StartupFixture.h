#pragma once
// Shared content of the start-up tests: a build list of a start scene, the
// loader and three levels, level probes that record when they start and what
// they see of the prewarm, and a fixture that brings up the splash and the
// scene manager the way the global services do.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/services/startup/ModelSplashscreen.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "core/tween/EZQueue.h"
#include "engine/SceneManager.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace startup_test {

using Core::Services::ModelSplashscreen;
using Core::Services::ServiceSceneManager;

// What the level probes saw, for the test to read.
struct Journal {
  struct PrewarmSeen {
    std::string scene;
    bool probeStarted;
    float timeScale;
    double realTime;
  };
  std::vector<PrewarmSeen> prewarms;
  double scaledTimerDone = -1;  // real time at which a 1 s scaled delay ended
  double tweenDone = -1;        // real time at which a 0.3 s tween ended
  double prewarmAt = -1;
  std::map<std::string, int> builds;  // scene builds by name

  static Journal& Get() {
    static Journal j;
    return j;
  }
};

// A level object that listens to the prewarm from its creation and, when it
// comes, times a scaled delay and a tween against the real clock.
class LevelProbe : public engine::Component {
  BRIO_COMPONENT(LevelProbe, engine::Component)
 protected:
  void OnCreate() override {
    if (auto* sm = ServiceSceneManager::Container().Resolve(true))
      sm->Prewarm.AddListener(Core::MVVM::Listener<>(this, [this] { OnPrewarm(); }));
  }

 private:
  void OnPrewarm() {
    auto& j = Journal::Get();
    j.prewarms.push_back(
        {Owner().GetScene()->Name(), IsStarted(), engine::Time::TimeScale(), engine::Time::RealtimeSinceStartupAsDouble()});
    j.prewarmAt = engine::Time::RealtimeSinceStartupAsDouble();
    engine::Spawn(ScaledSecond());
    Core::Tween::EZ::Spawn()->Tween(0.3f, [](const Core::Tween::EZData&) {}).Call([] {
      Journal::Get().tweenDone = engine::Time::RealtimeSinceStartupAsDouble();
    });
  }
  static engine::Task<> ScaledSecond() {
    auto wait = engine::Delay(1.0, engine::TimeKind::Scaled);
    co_await wait;
    Journal::Get().scaledTimerDone = engine::Time::RealtimeSinceStartupAsDouble();
  }
};

class StartupTest : public brio::testing::EngineTest {
 protected:
  static constexpr double kStep = 1.0 / 64;  // binary-exact frames
  static constexpr int kLoader = 1;

  void SetUp() override {
    EngineTest::SetUp();
    Journal::Get() = {};
    UseBuildList({});
  }

  // Start, Loader, Level0, Level1, Level2; `broken` levels fail to build.
  void UseBuildList(std::vector<int> broken) {
    auto scene = [](std::string name, bool fails) {
      return engine::SceneDefinition{name, [name, fails] {
                                       Journal::Get().builds[name]++;
                                       if (fails) throw std::runtime_error("cannot build " + name);
                                       if (name.rfind("Level", 0) == 0)
                                         engine::CreateObject(name + " probe")->AddComponent<LevelProbe>();
                                     }};
    };
    std::vector<engine::SceneDefinition> list{scene("Start", false), scene("Loader", false)};
    for (int i = 0; i < 3; ++i) {
      bool fails = std::find(broken.begin(), broken.end(), i) != broken.end();
      list.push_back(scene("Level" + std::to_string(i), fails));
    }
    engine::SceneManager::SetBuildList(std::move(list));
  }

  // The splash and then the scene manager, each on an object kept across
  // loads, in the order the global services spawn them.
  ServiceSceneManager& BringUp(bool withSplash = true, float prewarmSeconds = 2.f) {
    if (withSplash) {
      auto* splash = World().CreateObject("~ Splash ~");
      World().KeepAcrossLoads(splash);
      splash->AddComponent<ModelSplashscreen>();
    }
    auto* core = World().CreateObject("~ Core ~");
    World().KeepAcrossLoads(core);
    return core->AddComponent<ServiceSceneManager>([&](ServiceSceneManager& s) {
      s.loaderIndex = kLoader;
      s.prewarmSeconds = prewarmSeconds;
    });
  }

  static std::string LoadedScenes() {
    std::string out;
    for (auto* s : engine::SceneManager::LoadedScenes()) {
      if (s->Name() == "Untitled") continue;  // where objects made before any load live
      if (!out.empty()) out += ",";
      out += s->Name();
    }
    return out;
  }

  bool RunUntilReady(ServiceSceneManager& sm, int maxFrames = 600) {
    return World().RunUntil([&] { return sm.Ready.Value(); }, maxFrames, kStep);
  }

  static ModelSplashscreen* Splash() { return ModelSplashscreen::Container().Resolve(true); }
  double Real() const { return engine::Time::RealtimeSinceStartupAsDouble(); }
};

}  // namespace startup_test
