/*
 * Checks scene loading, saved preferences, and the life of assets and text resources. The scene
 * tests register three small scenes whose objects carry a Marker, which writes each lifecycle call
 * to a log owned by the fixture; a test loads scenes, runs frames, and compares the log in exact
 * order. Async loads are only queued by the call and finish inside a later World().Frame(), so
 * frames have to be run before results are read. The persistence tests restart the world or run
 * frames with a given step, and the asset tests end the world early to see the unload order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/PreferenceStore.h"
#include "engine/Prefs.h"
#include <fstream>

#include "engine/Application.h"
#include "engine/Resources.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::Component;
using engine::LoadSceneMode;
using engine::Object;
using engine::Ref;
using engine::SceneManager;
using engine::Task;

// Points at the running fixture's log. Markers write through it without a null check, so it has to
// be set whenever one of their callbacks can run.
std::vector<std::string>* g_events = nullptr;

// Logs its tag with the name of each callback, for example "l1.create".
class Marker : public Component {
  BRIO_COMPONENT(Marker, Component)
 public:
  std::string tag;
  BRIO_FIELDS(tag)

 protected:
  void OnCreate() override { g_events->push_back(tag + ".create"); }
  void OnStart() override { g_events->push_back(tag + ".start"); }
  void OnDisable() override { g_events->push_back(tag + ".disable"); }
  void OnDestroy() override { g_events->push_back(tag + ".destroy"); }
};

class SceneTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    // The log is attached before any scene can be loaded.
    EngineTest::SetUp();
    g_events = &events;
    auto scene = [](std::string name, std::vector<std::string> tags) {
      return engine::SceneDefinition{name, [tags] {
                                       // The tag is assigned after AddComponent returns, yet the
                                       // logs below expect "l1.create". So during a load OnCreate
                                       // has to run after this build function has filled in the
                                       // fields; otherwise the line would read ".create".
                                       for (auto& t : tags)
                                         engine::CreateObject(t)->AddComponent<Marker>().tag = t;
                                     }};
    };
    // The position in this list is the build index: Start is 0, Loader 1 and Level0 2.
    SceneManager::SetBuildList({scene("Start", {"s"}), scene("Loader", {"l1", "l2"}), scene("Level0", {"v"})});
  }
  void TearDown() override {
    // The base goes first, so that Markers torn down with it still find the log.
    EngineTest::TearDown();
    g_events = nullptr;
  }
  std::vector<std::string> events;
};

using Log = std::vector<std::string>;

TEST_F(SceneTest, AsyncLoadIsQueuedThenCompletesAfterStartWithKeptObjectsSurviving) {
  SceneManager::LoadSceneNow(0);
  Object* kept = World().CreateObject("Kept");
  kept->AddComponent<Marker>().tag = "k";
  engine::KeepAcrossLoads(kept);
  // Drops what the setup logged, so that the comparison covers the load alone.
  events.clear();

  bool done = false;
  // The lambda is kept in a named variable because the coroutine reads its captures through the
  // closure object. Calling a temporary lambda would leave them dangling after the first
  // suspension.
  auto loadFn = [&]() -> Task<> {
    co_await SceneManager::LoadSceneAsync(1);
    done = true;
  };
  auto load = loadFn();
  EXPECT_TRUE(events.empty());  // never inline
  World().Frame();
  EXPECT_TRUE(done);
  // The kept object was created between frames: it starts in the load's start pass.
  EXPECT_EQ(events, (Log{"s.disable", "s.destroy", "l1.create", "l2.create", "k.start", "l1.start", "l2.start"}));
  EXPECT_TRUE(Ref<Object>(kept));
  EXPECT_EQ(SceneManager::ActiveScene()->Name(), "Loader");
  EXPECT_EQ(SceneManager::ActiveScene()->BuildIndex(), 1);
}

TEST_F(SceneTest, SingleLoadTearsDownEveryDisableBeforeAnyDestroy) {
  SceneManager::LoadSceneNow(1);
  events.clear();
  auto t = SceneManager::LoadSceneAsync(2);
  World().Frame();
  // Both disables come before either destroy, so no object is destroyed while another of the old
  // scene is still enabled. The new scene is created after that.
  EXPECT_EQ(events, (Log{"l1.disable", "l2.disable", "l1.destroy", "l2.destroy", "v.create", "v.start"}));
  EXPECT_TRUE(t.IsCompletedSuccessfully());
}

TEST_F(SceneTest, ChainedLoadsTakeOneFrameEachAndUnloadTokenFires) {
  SceneManager::LoadSceneNow(0);
  // Taken from Start before it is replaced; the first load below must cancel it.
  auto token = SceneManager::ActiveScene()->UnloadToken();
  std::vector<std::int64_t> frames;
  auto runFn = [&]() -> Task<> {
    co_await SceneManager::LoadSceneAsync(1);
    frames.push_back(engine::Time::FrameCount());
    co_await SceneManager::LoadSceneAsync(2);
    frames.push_back(engine::Time::FrameCount());
  };
  auto run = runFn();
  // The first load finishes in frame 1 and resumes the coroutine, which queues the second; that
  // one waits for frame 2. The third frame must add nothing.
  World().Frames(3);
  EXPECT_EQ(frames, (std::vector<std::int64_t>{1, 2}));
  EXPECT_TRUE(token.IsCancelled());
  EXPECT_EQ(SceneManager::LoadedSceneCount(), 1);
}

TEST_F(SceneTest, BadIndexAndFailingBuildFailTheTask) {
  // The list has three scenes. The call itself does not throw: the failure arrives through the
  // task, once a frame has run.
  auto bad = SceneManager::LoadSceneAsync(7);
  World().Frame();
  EXPECT_TRUE(bad.IsFaulted());
  (void)bad.Exception();

  SceneManager::SetBuildList({{"Broken", [] { throw std::runtime_error("content missing"); }}});
  auto broken = SceneManager::LoadSceneAsync(0);
  World().Frame();
  ASSERT_TRUE(broken.IsFaulted());
  // Result rethrows what the build function threw.
  EXPECT_THROW(broken.Result(), std::exception);
}

TEST_F(SceneTest, AdditiveLoadKeepsWhatIsLoaded) {
  SceneManager::LoadSceneNow(0);
  auto t = SceneManager::LoadSceneAsync(2, LoadSceneMode::Additive);
  World().Frame();
  EXPECT_EQ(SceneManager::LoadedSceneCount(), 2);
  // An additive load adds a second scene but does not make it the active one.
  EXPECT_EQ(SceneManager::ActiveScene()->Name(), "Start");
}

}  // namespace

namespace {

class PersistenceTest : public brio::testing::EngineTest {};

TEST_F(PersistenceTest, PreferencesSurviveARestartOfTheWorld) {
  engine::Prefs::SetInt("Current", 3);
  // Holds bytes outside ASCII, which must come back unchanged from the saved file.
  engine::Prefs::SetString("name", "caf\xc3\xa9");
  RestartWorld();  // quit saves; the new world reads the same folder
  EXPECT_EQ(engine::Prefs::GetInt("Current", 0), 3);
  EXPECT_EQ(engine::Prefs::GetString("name", ""), "caf\xc3\xa9");
}

TEST_F(PersistenceTest, ChangesAreAutosavedWithinASecondOfRealTime) {
  engine::Prefs::SetInt("k", 1);
  auto saves = World().Preferences()->SaveCount();
  // 30 frames of 1/60 s make half a second, too early for an autosave. The 40 after them bring the
  // total to 70/60, about 1.17 s, past the one-second mark.
  World().Frames(30, 1.0 / 60);
  EXPECT_EQ(World().Preferences()->SaveCount(), saves);
  World().Frames(40, 1.0 / 60);
  // Without this wait the count could be read before the other thread has finished.
  World().Preferences()->WaitForAutosave();  // the store's writer thread writes the file
  EXPECT_GT(World().Preferences()->SaveCount(), saves);
  EXPECT_FALSE(World().Preferences()->IsDirty());
}

}  // namespace

namespace {

// Lives outside the fixture and the world, because the unload lines are written while the world is
// being destroyed. It keeps its content between tests, so a test clears it first.
std::vector<std::string> g_assetLog;

class NoteAsset : public engine::Asset {
  BRIO_ASSET(NoteAsset)
 public:
  int setting = 0;

 protected:
  // Logging the setting shows that the setup callback runs before the load: "a.load:4", not
  // "a.load:0".
  void OnAssetLoad() override { g_assetLog.push_back(Name() + ".load:" + std::to_string(setting)); }
  void OnAssetUnload() override { g_assetLog.push_back(Name() + ".unload"); }
};

class AssetTest : public brio::testing::EngineTest {};

TEST_F(AssetTest, AssetsLoadWithTheirSettingsAndUnloadInReverseWhenTheWorldEnds) {
  g_assetLog.clear();
  World().CreateAsset<NoteAsset>("a", [](NoteAsset& n) { n.setting = 4; });
  // Held as a Ref, so that it can be asked after the world has gone whether the asset still
  // exists.
  engine::Ref<NoteAsset> b = World().CreateAsset<NoteAsset>("b");
  EXPECT_EQ(World().FindAssets<NoteAsset>().size(), 2u);
  // Ends the world inside the test; b was loaded last, so it is unloaded first.
  world_.reset();
  EXPECT_FALSE(b);
  EXPECT_EQ(g_assetLog, (std::vector<std::string>{"a.load:4", "b.load:0", "b.unload", "a.unload"}));
}

TEST_F(AssetTest, ResourcesResolveRegisteredTextsThenFilesAndRefuseEscapes) {
  engine::Resources::RegisterText("Zephyr/env", "{\"name\":\"prod\"}");
  EXPECT_EQ(*engine::Resources::LoadText("Zephyr/env"), "{\"name\":\"prod\"}");
  std::filesystem::create_directories(engine::Application::ResourcesPath() / "Data");
  // The temporary stream closes at the end of this statement, so the content is on disk before it
  // is read. The lookup below leaves out the .json ending.
  std::ofstream(engine::Application::ResourcesPath() / "Data" / "manifest.json") << "{}";
  EXPECT_EQ(*engine::Resources::LoadText("Data/manifest"), "{}");
  EXPECT_FALSE(engine::Resources::LoadText("Missing/thing"));
  // A path that climbs out of the resources folder gives an empty result, just like a missing one.
  EXPECT_FALSE(engine::Resources::LoadText("../persistent/prefs"));
  engine::Resources::Clear();
}

}  // namespace
