/*
 * Checks how the global services asset starts a game: it registers the remote configuration, then
 * spawns copies of its debug, global and core templates in that order. The spawned test components
 * write to one shared list as they are created, and that list is what most order checks compare.
 * Loader components in scenes trigger the same start-up and must not repeat it. The last test runs
 * the whole chain with the real splash and scene manager.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/remote/ServiceRemoteConfig.h"
#include "core/services/startup/GlobalServices.h"
#include "core/services/startup/GlobalServicesLoader.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Application.h"
#include "sdk/tessera/Config.h"
#include "sdk/tessera/DvrDatabase.h"
#include "tests/core/services/startup/StartupFixture.h"

namespace startup_test {

using Core::DependencyManagement::BrioLocator;
using Core::RemoteConfig::ServiceRemoteConfig;
using Core::Services::GlobalServices;
using Core::Services::GlobalServicesLoader;

// A function static outlives a world restart, so tests that restart have to clear it themselves.
std::vector<std::string>& Registered() {
  static std::vector<std::string> names;
  return names;
}

// A service that registers on creation and notes the order; it may require
// another service at that moment.
class NamedService : public engine::Component {
  BRIO_COMPONENT(NamedService, engine::Component)
 public:
  std::string label;
  // Makes OnCreate resolve LateService, which throws if that service is not registered yet.
  bool requiresLate = false;
  bool checkConfig = false;  // notes whether the remote configuration was registered
  BRIO_FIELDS(label, requiresLate, checkConfig)

 protected:
  void OnCreate() override;
};

class LateService : public engine::Component {
  BRIO_COMPONENT(LateService, engine::Component)
 protected:
  void OnCreate() override {
    BrioLocator::Single<LateService>().Attach(this);
    Registered().push_back("late");
  }
};

// Defined down here because it needs LateService. The resolve comes before the push, so a service
// whose requirement is missing leaves no entry in the list.
void NamedService::OnCreate() {
  if (requiresLate) BrioLocator::Resolve<LateService>();
  const bool config = checkConfig && ServiceRemoteConfig::Container().Resolve(true) != nullptr;
  Registered().push_back(label + (config ? "+config" : ""));
}

class GlobalServicesTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    Registered().clear();
  }

  // Without a label the template stays bare, and the caller adds its own component. Making a
  // template does not run OnCreate; only spawned copies show up in Registered().
  engine::Object* Template(const std::string& name, const std::string& label = {}) {
    auto* t = World().CreateTemplate(name);
    if (!label.empty()) t->AddComponent<NamedService>([&](NamedService& s) { s.label = label; });
    return t;
  }

  ServiceRemoteConfig* Config(const std::string& key = "") {
    return World().CreateAsset<ServiceRemoteConfig>("RemoteConfig", [&](ServiceRemoteConfig& c) {
      c.dvrSource.dvrKey = key;
      // Gives the asset one authored value, so a test can tell whether a failed read left it
      // alone.
      c.floats.push_back({"Player/LootBubbleTimeout", 2.f});
    });
  }

  // The standard set: one debug template, two global ones and core, each with its own label. Tests
  // change the lists afterwards, before Init.
  GlobalServices* Services(ServiceRemoteConfig* config) {
    return World().CreateAsset<GlobalServices>("GlobalServices", [&](GlobalServices& g) {
      g.config = config;
      g.debug = {Template("Cheats", "debug")};
      g.global = {Template("Audio", "global-1"), Template("Haptics", "global-2")};
      g.core = Template("Core", "core");
    });
  }
};

TEST_F(GlobalServicesTest, SpawnsDebugThenGlobalInOrderThenCoreEachNamedAndKeptAcrossLoads) {
  struct Case {
    bool development;
    std::vector<std::string> order;
  };
  for (const Case& c : {Case{true, {"debug", "global-1", "global-2", "core"}},
                        Case{false, {"global-1", "global-2", "core"}}}) {
    SCOPED_TRACE(c.development);
    RestartWorld();
    UseBuildList({});
    // Both passes share the list, so names from the development pass would spoil the comparison in
    // the second.
    Registered().clear();
    engine::Application::MutableFacts().isDevelopmentBuild = c.development;
    auto* services = Services(Config());
    // Core() has nothing to return until Init has spawned the copy.
    EXPECT_EQ(services->Core(), nullptr);
    services->Init();
    EXPECT_EQ(Registered(), c.order);
    ASSERT_NE(services->Core(), nullptr);
    EXPECT_EQ(services->Core()->Name(), "~ Core ~");

    // Copies that were not kept across loads would vanish here along with their scene.
    engine::SceneManager::LoadSceneNow(1);  // replaces every scene
    std::vector<std::string> alive;
    for (auto* o : World().AllObjects(true)) alive.push_back(o->Name());
    for (const char* name : {"~ Audio ~", "~ Haptics ~", "~ Core ~"})
      EXPECT_NE(std::find(alive.begin(), alive.end(), name), alive.end()) << name;
    // Compares both ways: the debug copy must survive in a development build and must not exist at
    // all otherwise.
    EXPECT_EQ(std::find(alive.begin(), alive.end(), "~ Cheats ~") != alive.end(), c.development);
  }
}

TEST_F(GlobalServicesTest, LoadersInLaterScenesSpawnNothingMore) {
  auto* services = Services(Config());
  // Both scenes carry a loader for the same asset, so each of the three loads below asks for
  // start-up again.
  engine::SceneManager::SetBuildList({
      {"First", [services] { engine::CreateObject("Loader")->AddComponent<GlobalServicesLoader>([&](auto& l) { l.services = services; }); }},
      {"Second", [services] { engine::CreateObject("Loader")->AddComponent<GlobalServicesLoader>([&](auto& l) { l.services = services; }); }},
  });
  engine::SceneManager::LoadSceneNow(0);
  // A copy, not a reference: the live list would always equal itself, even if later loaders added
  // names.
  const auto first = Registered();
  engine::Object* core = services->Core();
  ASSERT_NE(core, nullptr);
  engine::SceneManager::LoadSceneNow(1);
  engine::SceneManager::LoadSceneNow(0);
  EXPECT_EQ(Registered(), first);
  // The same pointer shows that core was neither replaced nor spawned a second time.
  EXPECT_EQ(services->Core(), core);
}

TEST_F(GlobalServicesTest, TheRemoteConfigurationIsReadyBeforeAnythingIsSpawned) {
  auto* config = Config();
  auto* services = Services(config);
  // The first copy spawned already finds the configuration registered.
  for (auto* list : {&services->debug, &services->global})
    for (auto& t : *list) t->GetComponent<NamedService>()->checkConfig = true;
  engine::Application::MutableFacts().isDevelopmentBuild = true;
  services->Init();
  // Core carries no suffix only because checkConfig was not set on its template.
  EXPECT_EQ(Registered(), (std::vector<std::string>{"debug+config", "global-1+config", "global-2+config", "core"}));
  // The asset itself is registered, not a copy of it.
  EXPECT_EQ(ServiceRemoteConfig::Container().Resolve(), config);
}

TEST_F(GlobalServicesTest, AnUnreadableOrMissingConfigurationDoesNotStopStartUp) {
  struct Case {
    bool withConfig;
    const char* key;
  };
  // One pass has a configuration whose payload cannot be read, the other has none at all. Both
  // must log an error and still spawn everything up to core.
  for (const Case c : {Case{true, "TEST_BROKEN_BALANCING"}, Case{false, ""}}) {
    SCOPED_TRACE(c.withConfig);
    RestartWorld();
    UseBuildList({});
    Registered().clear();
    engine::Console::Clear();
    // A fraction among the integers: the payload cannot be read.
    ZephyrGames::Tessera::Config::DvrDatabase().Strings.AddOrSet("TEST_BROKEN_BALANCING", R"({"Integers":{"a":1.5}})");
    auto* config = c.withConfig ? Config(c.key) : nullptr;
    auto* services = Services(config);
    services->Init();
    EXPECT_NE(services->Core(), nullptr);
    EXPECT_EQ(Registered().back(), "core");
    EXPECT_FALSE(engine::Console::Texts(engine::LogType::Error).empty());
    if (config) {
      // A failed read must not leave the list half replaced: the single authored entry is still
      // there with its value.
      ASSERT_EQ(config->floats.size(), 1u);
      EXPECT_EQ(config->floats[0].value, 2.f);  // authored value kept
    }
  }
}

TEST_F(GlobalServicesTest, AServiceThatRequiresALaterOneFailsWithTheLocatorError) {
  auto* services = Services(Config());
  auto* early = Template("Early");
  early->AddComponent<NamedService>([](NamedService& s) {
    s.label = "early";
    s.requiresLate = true;
  });
  auto* late = Template("Late");
  late->AddComponent<LateService>();
  // Copies are created in list order, so early asks for LateService before it exists.
  services->global = {early, late};
  services->Init();
  EXPECT_TRUE(engine::Console::Contains(engine::LogType::Exception, "Service LateService not registered"));
  // The exception is logged and stops only the service that threw: early is missing, while late
  // and core still come up.
  EXPECT_EQ(Registered(), (std::vector<std::string>{"late", "core"}));

  // In the other order it works.
  RestartWorld();
  Registered().clear();
  engine::Console::Clear();
  auto* again = Services(Config());
  auto* early2 = Template("Early");
  early2->AddComponent<NamedService>([](NamedService& s) {
    s.label = "early";
    s.requiresLate = true;
  });
  auto* late2 = Template("Late");
  late2->AddComponent<LateService>();
  again->global = {late2, early2};
  again->Init();
  // With late first the requirement is met when early is created, so all three names appear.
  EXPECT_EQ(Registered(), (std::vector<std::string>{"late", "early", "core"}));
  ExpectNoErrors();
}

// The real order of the game: the splash on a global copy, the scene manager
// on core; the start scene's loader brings everything up and level 0 follows.
TEST_F(GlobalServicesTest, TheStartSceneBringsUpTheServicesAndTheFirstLevel) {
  // The splash has to come up before the scene manager, which resolves it during its own creation.
  // Global copies are spawned before core, so placing it there is enough.
  auto* splash = World().CreateTemplate("Splash");
  splash->AddComponent<ModelSplashscreen>();
  auto* core = World().CreateTemplate("Core");
  core->AddComponent<ServiceSceneManager>([](ServiceSceneManager& s) { s.loaderIndex = kLoader; });
  auto* services = World().CreateAsset<GlobalServices>("GlobalServices", [&](GlobalServices& g) {
    g.config = Config();
    g.global = {splash};
    g.core = core;
  });
  // Takes over the existing build list and replaces only how scene 0 is built, so the loader and
  // level scenes keep their own builders and indexes.
  engine::SceneManager::SetBuildList([&] {
    auto list = engine::World::Get().BuildList();
    list[0].build = [services] {
      engine::CreateObject("Loader")->AddComponent<GlobalServicesLoader>([&](auto& l) { l.services = services; });
    };
    return list;
  }());
  engine::SceneManager::LoadSceneNow(0);
  auto* sm = ServiceSceneManager::Container().Resolve();
  // The registered scene manager sits on the spawned core copy, not on the template it was made
  // from.
  EXPECT_EQ(&sm->Owner(), services->Core());
  // Loading goes on over several frames after the start scene, so the world has to run before the
  // level can be checked.
  ASSERT_TRUE(RunUntilReady(*sm));
  EXPECT_EQ(LoadedScenes(), "Level0");
  ExpectNoErrors();
}

}  // namespace startup_test
