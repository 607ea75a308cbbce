/*
 * Checks how a JSON catalog becomes typed config objects and how patches change them while the
 * program runs. A provider supplies the catalog text, patch sources add operations on top, and
 * handles give out the resulting values, which change when the holder adopts an update. The tests
 * script the sources, ask for an update and run frames until it settles, since updates are
 * asynchronous. A source's GUID tells the service whether it has anything new. The first group
 * builds its own services or catalogs; the second goes through the static Config facade, whose
 * state and shared source outlive a test and are reset around it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/Application.h"
#include "engine/Console.h"
#include "sdk/config/Config.h"
#include "sdk/config/ConfigurationTypes.h"
#include "sdk/core/foundation/ApplicationInfo.h"
#include "tests/sdk/core/TestSupport.h"
#include "tests/support/EngineTest.h"

using namespace Zephyr::Sdk::Configuration;
using Zephyr::Sdk::Foundation::Guid;
using Zephyr::Sdk::Foundation::ReflectionUtility;

namespace {

// The defaults matter: tests that leave out a value expect Value 1. The names given in
// DescribeMembers are the JSON keys, and the patch paths use them too.
struct TestConfig {
  int Value = 1;
  std::string Name = "n";
  static void DescribeMembers(MemberList<TestConfig>& m) {
    m.Field("Value", &TestConfig::Value);
    m.Field("Name", &TestConfig::Name);
  }
};

// An empty optional means there is no catalog at all, which is a different input from an empty
// text, though both lead to defaults.
struct TextProvider : ICatalogProvider {
  explicit TextProvider(std::optional<std::string> t) : text(std::move(t)) {}
  std::optional<std::string> GetCatalog() override { return text; }
  std::optional<std::string> text;
};

// A source whose patch, failure and timing the test decides.
struct ScriptedSource : IPatchSource {
  int DefaultPatchPriority() const override { return priority; }
  Guid PatchGuid() const override { return guid; }
  void Initialize() override { ++initialized; }
  void Deinitialize() override { ++deinitialized; }
  // The patch is copied before the wait, so a Set during the hold changes the source but not the
  // patch this read returns. With 2 set, a held read and then 3 set, the read still yields 2. The
  // read is counted at once, and fail is looked at after the hold.
  engine::Task<Patch> ReadPatchAsync() override {
    ++reads;
    Patch patch(guid, ops);  // what the source has when asked
    if (hold) {
      auto wait = engine::WaitUntil([this] { return !hold; });
      co_await wait;
    }
    if (fail) throw std::runtime_error("read failed");
    co_return patch;
  }
  // Replaces the operations and takes a new GUID. The GUID is what makes the change visible: a
  // request that finds the GUID already applied reads nothing.
  void Set(const std::string& id, const char* path, Json value) {
    ops = {std::make_shared<MergePatchOperation>(id, PropertyPath::Parse(path), std::move(value))};
    guid = Guid::NewGuid();
  }
  int priority = 0;
  Guid guid = Guid::NewGuid();
  std::vector<std::shared_ptr<const IPatchOperation>> ops;
  // The wait in ReadPatchAsync polls hold, so clearing it lets a read go on in a later frame.
  bool hold = false, fail = false;
  int reads = 0, initialized = 0, deinitialized = 0;
};
// Two separate types, because sources are registered by type and name, and a catalog can list them
// by those names.
struct HighSource : ScriptedSource {};
struct LowSource : ScriptedSource {};

// Called from SetUp, so the same names are registered again for each test that shares the process.
void RegisterTestTypes() {
  RegisterConfigurationTypes();
  RegisterConfig<TestConfig>("Test.TestConfig", ConfigAttribute("test-config"));
  ReflectionUtility::Register<HighSource, IPatchSource>("Test.HighSource");
  ReflectionUtility::Register<LowSource, IPatchSource>("Test.LowSource");
}

class CatalogTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterTestTypes();
  }
  // Runs frames until initialization ends, which includes the first read of the sources. Result
  // rethrows a failure, so a test that gets a service back has one that started.
  std::shared_ptr<ConfigService> Start(std::optional<std::string> catalog,
                                       std::vector<std::shared_ptr<IPatchSource>> sources = {}) {
    auto service = std::make_shared<ConfigService>(std::make_shared<TextProvider>(std::move(catalog)), std::move(sources));
    auto init = service->Initialize();
    brio::testing::DriveUntil(World(), [&] { return init.IsCompleted(); });
    init.Result();
    return service;
  }
  // Runs a fixed number of frames instead of waiting for a condition, so it also serves tests
  // which expect that nothing happens.
  void Settle() {
    for (int i = 0; i < 5; ++i) World().Frame();
  }
};

TEST_F(CatalogTest, ConfigsComeFromTheirCatalogObjectOrDefaults) {
  struct Case {
    std::optional<std::string> catalog;
    int value;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 1},
      {"", 1},
      {"{}", 1},
      {R"({"test-config": 5})", 1},  // not an object: absent
      {R"({"test-config": null})", 1},
      {R"({"test-config": {"Value": 7}, "other": 1})", 7},
  };
  // A handle and a direct GetConfig must agree on the value. Only the last case has an object
  // under the key, so it gives 7 and the others fall back to 1.
  for (const auto& c : cases) {
    auto service = Start(c.catalog);
    EXPECT_EQ(service->GetConfig<TestConfig>().Value, c.value) << c.catalog.value_or("(none)");
    EXPECT_EQ(service->GetHandle<TestConfig>()->Config().Value, c.value);
  }
}

TEST_F(CatalogTest, ACatalogThatIsNotAnObjectFailsInitialisation) {
  // The first and last texts are valid JSON but not objects; the middle one does not parse. They
  // fail alike, and the task is already faulted when Initialize returns, without a frame being
  // run.
  for (const char* text : {"[1]", "{broken", "3"}) {
    auto service = std::make_shared<ConfigService>(std::make_shared<TextProvider>(text), std::vector<std::shared_ptr<IPatchSource>>{});
    auto init = service->Initialize();
    EXPECT_TRUE(init.IsFaulted()) << text;
    EXPECT_THROW(init.Result(), JsonSerializationException);
    EXPECT_FALSE(service->IsInitialized());
    try {
      service->GetHandle<TestConfig>();
      ADD_FAILURE() << "no failure";
    } catch (const engine::InvalidOperationError& e) {
      EXPECT_STREQ(e.what(), "ConfigService is not initialized.");
    }
  }
}

// Wraps inner in depth arrays: Nested(2) gives [[1]].
std::string Nested(int depth, const std::string& inner = "1") {
  return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
}

TEST_F(CatalogTest, ACatalogPastItsLimitsIsRefusedWithoutQuotingIt) {
  struct Case {
    const char* what;
    std::string text;
    bool read;
  };
  const std::string secret = "\"s3cr3t-token\"";
  // The outer object counts as a level, so 63 arrays make 64 and are read, while 64 arrays make 65
  // and are refused. The last row has 600 filler characters against a cap of 512 bytes.
  const Case cases[] = {
      {"64 levels", R"({"test-config": {"Value": 3}, "deep": )" + Nested(63, secret) + "}", true},
      {"65 levels", R"({"test-config": {"Value": 3}, "deep": )" + Nested(64, secret) + "}", false},
      {"100000 levels", R"({"deep": )" + Nested(100000, secret) + "}", false},
      {"over the size cap", R"({"pad": ")" + std::string(600, 'x') + R"(", "k": )" + secret + "}", false},
  };
  for (const auto& c : cases) {
    ConfigCatalog catalog(std::make_shared<TextProvider>(c.text), {});
    engine::JsonLimits limits;
    limits.maxBytes = 512;
    // The small cap applies to the size row alone; the depth rows run with the default limits,
    // which is what they test.
    if (std::string(c.what) == "over the size cap") catalog.SetReadLimits(limits);
    if (c.read) {
      ASSERT_NO_THROW(catalog.ReadCatalog()) << c.what;
      EXPECT_NE(catalog.GetConfig(*ReflectionUtility::GetType<TestConfig>()), nullptr) << c.what;
      continue;
    }
    try {
      catalog.ReadCatalog();
      ADD_FAILURE() << c.what << ": read";
    } catch (const JsonSerializationException& e) {
      // The input carries a marker value in each row, and the error must name the problem without
      // repeating it, so catalog contents do not leak into logs through the message.
      EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("The configuration catalog is not valid JSON"), std::string::npos) << e.what();
    }
    // A refused text leaves the catalog unread, not half filled.
    EXPECT_FALSE(catalog.IsRead()) << c.what;
  }
}

TEST_F(CatalogTest, HandlesHoldTheirValueUntilTheyAdoptAnUpdate) {
  auto source = std::make_shared<HighSource>();
  auto service = Start(R"({"test-config": {"Value": 2}})", {source});
  auto older = service->GetHandle<TestConfig>();
  auto newer = service->GetHandle<TestConfig>();
  EXPECT_NE(older, newer);
  EXPECT_NE(older->ConfigPtr(), newer->ConfigPtr());  // each handle has its own value object
  std::vector<std::string> order;
  older->AddUpdateAvailable([&] { order.push_back("older"); });
  newer->AddUpdateAvailable([&] { order.push_back("newer"); });

  // The handles start at 2. The first update offers 5, which neither adopts, and the second offers
  // 6 in its place, so UpdateConfig goes from 2 straight to 6. The notices of the first update
  // come newest handle first.
  source->Set("test-config", "Value", 5);
  service->RequestCatalogUpdate();
  Settle();
  EXPECT_EQ(order, (std::vector<std::string>{"newer", "older"}));
  EXPECT_EQ(older->Config().Value, 2);  // not before UpdateConfig
  EXPECT_FALSE(older->IsUpToDate());
  source->Set("test-config", "Value", 6);  // a second notice before adopting: only the last counts
  service->RequestCatalogUpdate();
  Settle();
  older->UpdateConfig();
  newer->UpdateConfig();
  EXPECT_EQ(older->Config().Value, 6);
  EXPECT_TRUE(older->IsUpToDate());
  EXPECT_EQ(older->ConfigPtr(), newer->ConfigPtr());  // one update, one value object
  // A handle made after the update starts on the new value and has nothing to adopt.
  EXPECT_EQ(service->GetHandle<TestConfig>()->Config().Value, 6);
}

TEST_F(CatalogTest, DroppedHandlesAreForgotten) {
  auto source = std::make_shared<HighSource>();
  auto service = Start("{}", {source});
  auto kept = service->GetHandle<TestConfig>();
  for (int i = 0; i < 50; ++i) (void)service->GetHandle<TestConfig>();
  // The bound leaves room for one dropped handle beside kept. After an update has gone through the
  // handles, exactly one reference remains.
  EXPECT_LE(service->HandleSource().Store().ReferenceCount(typeid(TestConfig)), 2u);
  int notified = 0;
  kept->AddUpdateAvailable([&] { ++notified; });
  source->Set("test-config", "Value", 3);
  service->RequestCatalogUpdate();
  Settle();
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(service->HandleSource().Store().ReferenceCount(typeid(TestConfig)), 1u);
}

TEST_F(CatalogTest, RequestsWithoutNewPatchesOrDuringAnUpdateDoNothing) {
  auto source = std::make_shared<HighSource>();
  auto service = Start("{}", {source});
  EXPECT_EQ(source->reads, 1);  // the first update
  service->RequestCatalogUpdate();  // same GUID as applied
  Settle();
  EXPECT_EQ(source->reads, 1);

  source->hold = true;
  source->Set("test-config", "Value", 2);
  service->RequestCatalogUpdate();
  // The flag is up as soon as the request returns, before a frame has run; this is how a second
  // request can tell that an update is under way.
  EXPECT_TRUE(service->Catalog().IsUpdateInProgress());
  service->RequestCatalogUpdate();
  Settle();
  // One read came from the start and one from the held update. The repeated request finds the GUID
  // that is already being read, so it adds none.
  EXPECT_EQ(source->reads, 2);
  source->hold = false;
  Settle();
  EXPECT_EQ(source->reads, 2);  // nothing new came meanwhile: no second update
  EXPECT_EQ(service->GetConfig<TestConfig>().Value, 2);
}

TEST_F(CatalogTest, AChangeDuringAnUpdateIsAppliedAfterIt) {
  auto source = std::make_shared<HighSource>();
  auto service = Start("{}", {source});
  source->hold = true;
  source->Set("test-config", "Value", 2);
  service->RequestCatalogUpdate();
  Settle();
  source->Set("test-config", "Value", 3);  // the source changes while its old patch is being read
  // This request arrives during an update and must be remembered. The held read delivers 2, then
  // the new GUID causes a third read that delivers 3. Were the request dropped, the value would
  // stay at 2.
  service->RequestCatalogUpdate();
  source->hold = false;
  Settle();
  EXPECT_EQ(source->reads, 3);
  EXPECT_EQ(service->GetConfig<TestConfig>().Value, 3);
}

TEST_F(CatalogTest, AFailingReadLeavesTheCatalogAsItWasAndIsRetried) {
  auto good = std::make_shared<HighSource>();
  auto bad = std::make_shared<LowSource>();
  auto service = Start("{}", {good, bad});
  // A copy of the GUIDs as they stand after the first update, to compare with once the update has
  // failed.
  auto applied = service->Catalog().AppliedPatchGuids();
  good->Set("test-config", "Value", 9);
  bad->fail = true;
  bad->guid = Guid::NewGuid();
  int updated = 0;
  service->CatalogUpdated.Subscribe([&] { ++updated; });
  service->RequestCatalogUpdate();
  Settle();
  // The good source did have 9 to offer, but one failed read discards the whole update: no value,
  // no GUID and no CatalogUpdated.
  EXPECT_EQ(service->GetConfig<TestConfig>().Value, 1);
  EXPECT_EQ(service->Catalog().AppliedPatchGuids(), applied);
  EXPECT_FALSE(service->Catalog().IsUpdateInProgress());
  EXPECT_EQ(updated, 0);
  EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Error, "Error updating catalog: "));
  bad->fail = false;
  // Neither GUID has changed since the failure. The retry works because the failed update did not
  // record them as applied; had it done so, this request would do nothing and 9 would be lost.
  service->RequestCatalogUpdate();
  Settle();
  EXPECT_EQ(service->GetConfig<TestConfig>().Value, 9);
  EXPECT_EQ(updated, 1);
}

TEST_F(CatalogTest, UnknownIdsAndThrowingSubscribersDoNotStopAnUpdate) {
  auto source = std::make_shared<HighSource>();
  auto service = Start("{}", {source});
  auto first = service->GetHandle<TestConfig>();
  auto second = service->GetHandle<TestConfig>();
  first->AddUpdateAvailable([] { throw std::runtime_error("listener broke"); });
  bool secondNotified = false;
  second->AddUpdateAvailable([&] { secondNotified = true; });
  int updated = 0;
  service->CatalogUpdated.Subscribe([&] { ++updated; });
  service->CatalogUpdated.Subscribe([] { throw std::runtime_error("also broke"); });
  // No type is registered for the first id. Its patch still lands in the catalog JSON as a new
  // object, and the operation after it is applied as usual.
  source->ops = {std::make_shared<MergePatchOperation>("no-such-config", PropertyPath::Parse("a"), 1),
                 std::make_shared<MergePatchOperation>("test-config", PropertyPath::Parse("Value"), 4)};
  source->guid = Guid::NewGuid();
  service->RequestCatalogUpdate();
  Settle();
  EXPECT_TRUE(secondNotified);
  EXPECT_EQ(updated, 1);
  EXPECT_TRUE(engine::Console::Contains(engine::LogType::Exception, "listener broke"));
  EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Error, "Error invoking CatalogUpdated event: "));
  EXPECT_EQ(service->Catalog().CatalogJson()["no-such-config"], Json::parse(R"({"a":1})"));
}

TEST_F(CatalogTest, PatchingConfigInTheCatalogDecidesPriorities) {
  auto high = std::make_shared<HighSource>();
  auto low = std::make_shared<LowSource>();
  high->priority = 100;  // ignored: the list decides
  high->Set("test-config", "Value", 1000);
  low->Set("test-config", "Value", 10);
  // Later entries in the list are applied over earlier ones: 1000 from the first source, then 10
  // from the second, so 10 remains. Swapping the two names would change the result.
  auto service = Start(R"({"sdk-config-patching": {"UseAllPatchSources": false,
                           "IncludedPatchSources": ["Test.HighSource", "Test.LowSource"]}})",
                       {high, low});
  EXPECT_EQ(service->GetConfig<TestConfig>().Value, 10);
}

// --- the facade ------------------------------------------------------------------

struct FacadeSource : ScriptedSource {
  FacadeSource() { instance = this; }
  static inline FacadeSource* instance = nullptr;
};

class ConfigFacadeTest : public CatalogTest {
 protected:
  // The source must be registered before Source() can look it up. Its counters, flags and
  // operations are cleared because the object may still carry those of an earlier test.
  void SetUp() override {
    CatalogTest::SetUp();
    ReflectionUtility::Register<FacadeSource, IPatchSource>("Test.FacadeSource");
    Zephyr::Sdk::Foundation::ApplicationInfo::Refresh();
    FacadeSource& s = Source();
    s.reads = s.initialized = s.deinitialized = 0;
    s.hold = s.fail = false;
    s.ops.clear();
  }
  // Config is static, so it is shut down here while the world of the base fixture still exists;
  // otherwise the next test would find it initialized.
  void TearDown() override {
    Config::Deinitialize();
    CatalogTest::TearDown();
  }
  FacadeSource& Source() {
    // The registry keeps one object per plug-in class for the whole process.
    return *std::static_pointer_cast<FacadeSource>(
        ReflectionUtility::SharedInstance(*ReflectionUtility::GetType<FacadeSource>()));
  }
  // Must run before Init, which reads the file. The stream is a temporary, so the file is written
  // out and closed when the statement ends.
  void WriteCatalog(const std::string& text) {
    auto dir = engine::Application::Facts().readOnlyDataFolder / "Zephyr" / "Configuration";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Catalog.json") << text;
  }
  void Init() {
    auto init = Config::Initialize();
    brio::testing::DriveUntil(World(), [&] { return init.IsCompleted(); });
    init.Result();
  }
};

TEST_F(ConfigFacadeTest, BeforeInitialisation) {
  // Asking for a handle is an error before the start, whereas asking for an update is quietly
  // ignored.
  EXPECT_THROW(Config::GetHandle<TestConfig>(), ConfigNotInitializedException);
  Config::RequestCatalogUpdate();  // nothing, no failure
  EXPECT_FALSE(Config::IsInitialized());
  EXPECT_EQ(Config::Service(), nullptr);
}

TEST_F(ConfigFacadeTest, MissingCatalogFileGivesDefaultsAndOneWarning) {
  int raised = 0;
  auto id = Config::Initialized().Subscribe([&] { ++raised; });
  Init();
  Init();
  // The event is static and the lambda refers to a local, so the subscription has to go before the
  // test returns.
  Config::Initialized().Unsubscribe(id);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(engine::Console::Texts(engine::LogType::Warning), std::vector<std::string>{"ConfigCatalog.json not found."});
  EXPECT_EQ(Config::GetHandle<TestConfig>()->Config().Value, TestConfig{}.Value);
  EXPECT_EQ(Source().initialized, 1);
}

TEST_F(ConfigFacadeTest, ReadsTheShippedCatalogAndDiscoversSources) {
  WriteCatalog(R"({"test-config": {"Value": 3, "Name": "shipped"}})");
  // The source is passed to nobody; Config finds it through the registry. Its patch replaces Name
  // and leaves the shipped Value of 3 alone.
  Source().Set("test-config", "Name", "patched");
  Init();
  // The handle is kept in a variable because c refers to the value it holds.
  auto handle = Config::GetHandle<TestConfig>();
  const TestConfig& c = handle->Config();
  EXPECT_EQ(c.Value, 3);
  EXPECT_EQ(c.Name, "patched");
  EXPECT_EQ(engine::Console::Count(engine::LogType::Warning), 0u);
}

TEST_F(ConfigFacadeTest, SecondInitializeReturnsAtOnceWhileTheFirstWaits) {
  Source().hold = true;
  auto first = Config::Initialize();
  World().Frame();
  EXPECT_FALSE(first.IsCompleted());
  auto second = Config::Initialize();
  // Success of a second call therefore does not mean the patches are in; the first task alone
  // tells that.
  EXPECT_TRUE(second.IsCompletedSuccessfully());
  EXPECT_EQ(Source().reads, 1);
  Source().hold = false;
  brio::testing::DriveUntil(World(), [&] { return first.IsCompleted(); });
  first.Result();
}

TEST_F(ConfigFacadeTest, InitializedSubscriberFailureIsLoggedAndStartSucceeds) {
  auto id = Config::Initialized().Subscribe([] { throw std::runtime_error("subscriber failed"); });
  Init();
  Config::Initialized().Unsubscribe(id);
  EXPECT_TRUE(Config::IsInitialized());
  EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Error, "Exception while invoking Config.Initialized"));
}

TEST_F(ConfigFacadeTest, QuitDeinitializesAndLaterRequestsDoNothing) {
  Init();
  World().Quit();
  // TearDown calls Deinitialize again after this, so shutting down twice has to be harmless.
  EXPECT_EQ(Source().deinitialized, 1);
  EXPECT_FALSE(Config::IsInitialized());
  Config::RequestCatalogUpdate();
  EXPECT_THROW(Config::GetHandle<TestConfig>(), ConfigNotInitializedException);
}

TEST_F(ConfigFacadeTest, AFailedFirstUpdateFailsInitializeButSourcesStillShutDown) {
  Source().fail = true;
  int raised = 0;
  auto id = Config::Initialized().Subscribe([&] { ++raised; });
  auto init = Config::Initialize();
  brio::testing::DriveUntil(World(), [&] { return init.IsCompleted(); });
  Config::Initialized().Unsubscribe(id);
  EXPECT_THROW(init.Result(), std::runtime_error);
  EXPECT_EQ(raised, 0);
  // The service stays in place after the failure, which lets the quit below reach the source and
  // deinitialize it once.
  ASSERT_NE(Config::Service(), nullptr);
  EXPECT_TRUE(Config::IsInitialized());  // on the unpatched catalog
  World().Quit();
  EXPECT_EQ(Source().deinitialized, 1);
}

}  // namespace
