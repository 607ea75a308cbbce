/*
 * Starts a three-scene game, runs it until the scene manager reports ready, and checks what the
 * prewarm left in the level's piles and how often stacks were served meanwhile. UseLevel registers
 * the callback that builds the level, and BringUp then adds the splash screen and the scene
 * manager. The callback writes its piles and pass times into seen_, which the test reads after
 * Ready.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/services/startup/ModelSplashscreen.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Scene.h"
#include "tests/world/stacking/ExchangeFixture.h"
#include "world/stacking/StackableBatchComponents.h"

namespace stacking_test {
namespace {

using Core::Services::ModelSplashscreen;
using Core::Services::ServiceSceneManager;
using World::Stacking::ComponentStackableBatchPrewarm;

// What the level saw, for the test to read.
struct LevelSeen {
  std::vector<double> passes;  // real times of the carrier's exchange passes
  // Stays at -1 if the prewarm never fires, which the test checks before it uses the time.
  double prewarmAt = -1;
  ModelStackableBatch* empty = nullptr;
  ModelStackableBatch* stocked = nullptr;
};

class PrewarmTest : public StackExchangeTest {
 protected:
  // Half of the 0.1 s between exchange passes, so that a step cannot skip one.
  static constexpr double kStep = 0.05;

  // Start, Loader, and a level with two prewarmed piles and a carrier standing
  // in a probe area.
  void UseLevel(StackableDefinition* kind, BoosterDefinition* boost, ProgressionNode* capacity) {
    seen_ = {};
    // Runs when the level loads, after UseLevel has returned, so the parameters are captured by
    // value.
    auto build = [this, kind, boost, capacity] {
      auto pile = [&](const char* name, int holding) {
        auto* o = engine::CreateObject(name);
        auto& p = o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
          b.definition = kind;
          b.anchor = &o->Tf();
        });
        p.Capacity.SetValue(10);
        // Spawning ignores the capacity of 10, which is how the stocked pile comes to hold 12.
        for (int i = 0; i < holding; ++i) p.Spawn(o->Tf());
        engine::CreateObject("Prewarm", o)->AddComponent<ComponentStackableBatchPrewarm>();
        return &p;
      };
      seen_.empty = pile("Empty", 0);
      seen_.stocked = pile("Stocked", 12);
      auto* carrier = engine::CreateObject("Carrier");
      // Well away from the piles, together with the probe's area, so the carrier's passes go to
      // the probe.
      carrier->Tf().SetPosition({50, 0, 0});
      carrier->AddComponent<ModelStack>([&](ModelStack& s) {
        s.anchor = &carrier->Tf();
        s.channelCapacity = {capacity, {5}};
        s.booster = boost;
      });
      auto* probe = engine::CreateObject("Probe");
      auto& p = probe->AddComponent<Probe>();
      p.Channel.AddListener(Core::MVVM::Listener<ModelStack*>(
          &p, [this](ModelStack*) { seen_.passes.push_back(engine::Time::RealtimeSinceStartupAsDouble()); }));
      auto* area = engine::CreateObject("Area", probe);
      area->Tf().SetPosition({50, 0, 0});
      area->AddComponent<engine::BoxCollider>();
      area->AddComponent<StackInteractor>([](StackInteractor& i) { i.property = "Channel"; });
    };
    // Loader is at index 1, which has to match the loaderIndex set in BringUp.
    engine::SceneManager::SetBuildList({{"Start", [] {}}, {"Loader", [] {}}, {"Level", build}});
  }

  ServiceSceneManager& BringUp() {
    auto* splash = World().CreateObject("~ Splash ~");
    World().KeepAcrossLoads(splash);
    splash->AddComponent<ModelSplashscreen>();
    auto* core = World().CreateObject("~ Core ~");
    // The manager works across scene changes, so its object must outlive them.
    World().KeepAcrossLoads(core);
    auto& sm = core->AddComponent<ServiceSceneManager>([](ServiceSceneManager& s) { s.loaderIndex = 1; });
    sm.Prewarm.AddListener(
        Core::MVVM::Listener<>(&sm, [this] { seen_.prewarmAt = engine::Time::RealtimeSinceStartupAsDouble(); }));
    return sm;
  }

  LevelSeen seen_;
};

TEST_F(PrewarmTest, APrewarmFillsPilesToAShareOfTheirCapacityAndKeepsTheExchangeOnRealTime) {
  auto* bun = Kind("Bun");
  UseLevel(bun, booster, Node("carrier", 0));
  auto& sm = BringUp();
  // At most 400 steps of 0.05 s, or 20 s.
  ASSERT_TRUE(World().RunUntil([&] { return sm.Ready.Value(); }, 400, kStep));
  ExpectNoErrors();
  ASSERT_GE(seen_.prewarmAt, 0);
  ASSERT_NE(seen_.empty, nullptr);

  // From floor(0.5 x 10) up to 9; a pile already holding more keeps its items.
  EXPECT_GE(seen_.empty->Amount.Value(), 5);
  EXPECT_LE(seen_.empty->Amount.Value(), 9);
  EXPECT_EQ(seen_.stocked->Amount.Value(), 12);

  // Two real seconds at 15 times game speed: still ten passes a second.
  int during = 0;
  // A pass at the very start of the window is left out and one at its very end counts, which gives
  // 20 and not 21. Passes on game time would come 15 times as often, about 300.
  for (double t : seen_.passes)
    if (t > seen_.prewarmAt + 1e-9 && t <= seen_.prewarmAt + 2.0 + 1e-9) ++during;
  EXPECT_EQ(during, 20);
}

}  // namespace
}  // namespace stacking_test
