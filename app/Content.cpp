/*
 * Sets up the whole demo game and reports on it as text. Boot creates the assets and the global
 * service templates, registers the scenes with their build functions, loads the Start scene and
 * makes a first report. Observe then runs after each frame: it compares the game with what
 * RunReport last held, prints the differences, passes the frame on to the single demos and starts
 * the one travel to another level. Summarise prints the totals at the end. The other demos share
 * the small helpers for text, progression nodes and priced goods.
 */
#include "app/Content.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>
#include <string_view>

#include "app/AdServicesDemo.h"
#include "app/AdsDemo.h"
#include "app/CafeDemo.h"
#include "app/FoodCourtDemo.h"
#include "app/CameraDemo.h"
#include "app/ConveyorDemo.h"
#include "app/DriveDemo.h"
#include "app/NpcDemo.h"
#include "app/RatingDemo.h"
#include "app/VipDemo.h"
#include "app/PlayerDemo.h"
#include "app/QuestsDemo.h"
#include "app/Zones.h"
#include "app/LootingDemo.h"
#include "app/MetaADemo.h"
#include "app/MetaBDemo.h"
#include "app/MediationDemo.h"
#include "app/MachinesDemo.h"
#include "app/OffersDemo.h"
#include "app/ShopDemo.h"
#include "app/ShopWindowDemo.h"
#include "app/StackingDemo.h"
#include "app/StockingDemo.h"
#include "app/WorkersDemo.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/bindings/BindActive.h"
#include "core/bindings/BindImage.h"
#include "core/bindings/BindLabel.h"
#include "core/bindings/ScriptableBool.h"
#include "core/progression/ProgressionNode.h"
#include "core/remote/DVR.h"
#include "core/remote/ServiceRemoteConfig.h"
#include "core/services/startup/GlobalServices.h"
#include "core/services/startup/GlobalServicesLoader.h"
#include "core/services/startup/ModelSplashscreen.h"
#include "core/services/startup/ScreenFadeModel.h"
#include "core/services/startup/ServiceBrioHaptic.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "customers/common/Goods.h"
#include "world/stacking/ModelStackableUpgradeable.h"
#include "engine/Curve.h"
#include "engine/Prefs.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "sdk/logging/SdkFoundation.h"

namespace brio::app {
namespace {

using Core::MVVM::Bindings::Sounds::ScriptableBool;
using Core::Services::ScreenFadeModel;
using Core::Services::ServiceSceneManager;

// The splash's view: a screen shown while the splash is visible, with the
// message and a bar that fills with the progress.
void BuildSplashView(engine::World& world, engine::Object* splash) {
  // The curtain in BuildFadeView has 200 against the splash's 100 here.
  auto* screen = world.CreateTemplateChild(splash, "Screen");
  screen->AddComponent<engine::Canvas>([](engine::Canvas& c) { c.SetSortingOrder(100); });
  // The bound properties are named by string here and in BuildFadeView, so the compiler does not
  // notice when a property of the model is renamed. The child names matter too: SplashViewText and
  // ReportFade look the objects up by them.
  screen->AddComponent<Core::MVVM::ViewModels::BindActive>([](auto& b) { b.property = "Visible"; });
  auto* message = world.CreateTemplateChild(screen, "Message");
  message->AddComponent<engine::TextLabel>();
  message->AddComponent<Core::MVVM::ViewModels::Label::BindLabelString>([](auto& b) { b.property = "Message"; });
  auto* bar = world.CreateTemplateChild(screen, "Bar");
  bar->AddComponent<engine::Image>();
  bar->AddComponent<Core::MVVM::ViewModels::Images::BindImageFill>([](auto& b) { b.property = "Progress"; });
}

// The fade's view: a black curtain, there only while the fade is not clear,
// whose alpha is the fade.
void BuildFadeView(engine::World& world, engine::Object* fade) {
  auto* curtain = world.CreateTemplateChild(fade, "Curtain");
  curtain->AddComponent<engine::Canvas>([](engine::Canvas& c) { c.SetSortingOrder(200); });
  curtain->AddComponent<Core::MVVM::ViewModels::BindActiveFloatRange>([](auto& b) {
    b.property = "Fade";
    b.condition = {0.f, 0.f, true};
  });
  auto* image = world.CreateTemplateChild(curtain, "Image");
  image->AddComponent<engine::Image>();
  // The colour is black at both ends and just the alpha runs from 0 to 1, so a fade of 0.5 gives a
  // half-transparent black and never a grey.
  image->AddComponent<Core::MVVM::ViewModels::Images::BindImageColorGradient>([](auto& b) {
    b.property = "Fade";
    b.gradient = engine::Gradient({{engine::Color::Black(), 0.f}, {engine::Color::Black(), 1.f}}, {{0.f, 0.f}, {1.f, 1.f}});
  });
}

// Looks at direct children, not deeper, and gives the first match. A null parent gives null, so
// lookups can be chained without a check between them.
engine::Object* ChildNamed(engine::Object* parent, const char* name) {
  if (parent != nullptr)
    for (engine::Object* c : parent->Children())
      if (c->Name() == name) return c;
  return nullptr;
}

// What the views show, for the run's report: "screen on, label "PLEASE
// WAIT", bar 43%" and "curtain at 0.50".
std::string SplashViewText(engine::Object* splash) {
  engine::Object* screen = ChildNamed(splash, "Screen");
  if (screen == nullptr) return "none";
  std::ostringstream s;
  s << "screen " << (screen->ActiveSelf() ? "on" : "off");
  if (auto* label = ChildNamed(screen, "Message"); label != nullptr && label->GetComponent<engine::TextLabel>())
    s << ", label \"" << label->GetComponent<engine::TextLabel>()->GetText() << "\"";
  // Adding 0.5 before the cast rounds to the nearest percent: a fill of 0.428 becomes 43.3 and
  // prints as 43, where a plain cast would print 42.
  if (auto* bar = ChildNamed(screen, "Bar"); bar != nullptr && bar->GetComponent<engine::Image>())
    s << ", bar " << static_cast<int>(bar->GetComponent<engine::Image>()->FillAmount() * 100.f + 0.5f) << "%";
  return s.str();
}

// The curtain state last reported, so that ReportFade prints changes and not every frame. Boot
// resets it.
struct FadeView {
  bool shown = false;
};
FadeView g_fadeView;

// Start scene: counts the runs on this data folder.
class RunCounter : public engine::Component {
  BRIO_COMPONENT(RunCounter, engine::Component)
 protected:
  void OnCreate() override {
    // A fresh data folder has no count, so it starts from 0 and the first run is number 1. Boot
    // prints the number after it has loaded the Start scene, thus after this increase.
    const std::int32_t runs = engine::Prefs::GetInt("RunCount", 0);
    // Stays at the largest count rather than wrapping round.
    engine::Prefs::SetInt("RunCount", runs < std::numeric_limits<std::int32_t>::max() ? runs + 1 : runs);
  }
};

// A level machine on scaled game time: one loaf every bakeSeconds, so the
// prewarm's fifteen-fold speed shows in how much it has baked.
class Oven : public engine::Component {
  BRIO_COMPONENT(Oven, engine::Component)
 public:
  float bakeSeconds = 3.f;
  BRIO_FIELDS(bakeSeconds)

  int Loaves() const { return loaves_; }
  double GameSeconds() const { return gameSeconds_; }

 protected:
  void OnUpdate() override {
    const float dt = engine::Time::DeltaTime();
    // The running total is never reduced; Observe prints it beside the loaves. progress_ is the
    // part not yet turned into a loaf.
    gameSeconds_ += dt;
    progress_ += dt;
    // One long frame can finish several loaves, and the rest is carried over: with bakeSeconds 2
    // and progress_ at 6.5, three loaves are added and 0.5 stays. The test for bakeSeconds above 0
    // is needed because subtracting 0 would never end the loop.
    while (bakeSeconds > 0 && progress_ >= bakeSeconds) {
      progress_ -= bakeSeconds;
      ++loaves_;
    }
  }

 private:
  int loaves_ = 0;
  float progress_ = 0;
  double gameSeconds_ = 0;
};

// A level object that turns in place on scaled time.
class Turntable : public engine::Component {
  BRIO_COMPONENT(Turntable, engine::Component)
 public:
  float degreesPerSecond = 90.f;
  BRIO_FIELDS(degreesPerSecond)

 protected:
  void OnUpdate() override {
    auto& tf = GetTransform();
    // angleAxis takes radians. At 90 degrees per second, a frame of 0.02 s turns the object by 1.8
    // degrees. A time scale of 0 stops it.
    float angle = glm::radians(degreesPerSecond * engine::Time::DeltaTime());
    // The new turn is multiplied on the left, so it goes round the parent's y axis even when the
    // object itself is tilted.
    tf.SetLocalRotation(glm::angleAxis(angle, engine::Vector3(0, 1, 0)) * tf.LocalRotation());
  }
};

// A playable level. Its place in kLevels is the number the scene manager's Current value is read
// as, and Boot builds one scene for each entry.
struct Level {
  const char* scene;
  float bakeSeconds;
};
constexpr Level kLevels[] = {{"Cafe", 3.f}, {"Bakery", 2.f}};

struct Setting {
  const char* name;
  const char* guid;
};
constexpr Setting kSoundActive{"SoundActive", "5d0c1f6e8a2b4c3d9e7f1a2b3c4d5e6f"};
constexpr Setting kMusicActive{"MusicActive", "8e2d4b6a1c3f5e7d9b0a2c4e6f8a1b3c"};
constexpr Setting kHapticsEnabled{"HapticsEnabled", "3a5c7e9b1d2f4a6c8e0b2d4f6a8c0e1d"};

// The setting starts switched on. Boot keeps the returned asset for the haptics, which the haptic
// service needs to be wired to; the other two are created and later found again by type in
// Summarise.
ScriptableBool* CreateSetting(engine::World& world, const Setting& s) {
  return world.CreateAsset<ScriptableBool>(s.name, [&](ScriptableBool& b) {
    b.guid = s.guid;
    b.initialValue = true;
  });
}

// Gives text such as "Start #0" or "Cafe #2, Loader #1", in the order the scene manager lists the
// scenes. LoadedNamesRead must follow any change to this format, including the skipped "Untitled"
// scene.
std::string LoadedNames() {
  std::string names;
  for (engine::Scene* s : engine::SceneManager::LoadedScenes()) {
    if (s->Name() == "Untitled") continue;
    if (!names.empty()) names += ", ";
    names += s->Name() + " #" + std::to_string(s->BuildIndex());
  }
  return names;
}

// A number outside the table gives "?" rather than reading past its end: with two levels, 2 and -1
// both do.
const char* LevelName(int level) {
  return level >= 0 && level < static_cast<int>(std::size(kLevels)) ? kLevels[level].scene : "?";
}

const char* OnOff(bool on) { return on ? "on" : "off"; }

// Whether LoadedNames() still reads `names`, without building it: the scenes
// change a few times a run and are looked at every frame.
bool LoadedNamesRead(std::string_view names) {
  // Strips the expected part from the front of the text, or fails on the first difference. The
  // view was passed by value, so the caller's text is untouched. For "Cafe #2" the parts taken are
  // "Cafe", " #" and "2".
  auto take = [&names](std::string_view part) {
    if (!names.starts_with(part)) return false;
    names.remove_prefix(part.size());
    return true;
  };
  bool first = true;
  for (engine::Scene* s : engine::SceneManager::LoadedScenes()) {
    if (s->Name() == "Untitled") continue;
    if (!first && !take(", ")) return false;
    first = false;
    // Room enough: a 32-bit number takes at most 11 characters. to_chars writes no terminator, so
    // the view below gets its length from the end pointer.
    char index[16];
    const auto end = std::to_chars(index, index + sizeof index, s->BuildIndex()).ptr;
    if (!take(s->Name()) || !take(" #") || !take(std::string_view(index, static_cast<std::size_t>(end - index))))
      return false;
  }
  // Text left over means that a scene has gone since the names were written down.
  return names.empty();
}

// Prints and logs the scene list when it differs from the last one. The check without allocation
// comes first because this runs every frame; the string is built just for a change. Both Observe
// and the prewarm listener call it, and lastScenes keeps the same list from being logged twice.
void ReportScenes(RunReport& report, std::ostream& out) {
  if (LoadedNamesRead(report.lastScenes)) return;
  std::string names = LoadedNames();
  if (names == report.lastScenes) return;
  report.lastScenes = names;
  report.sceneLog.push_back(names);
  out << Stamp() << "scenes loaded: " << names << "\n";
}

// The curtain appears and goes with the fade.
void ReportFade(std::ostream& out) {
  auto* fade = ScreenFadeModel::Container().Resolve(true);
  // Without a fade service or a curtain nothing is reported and the remembered state stays as it
  // was.
  engine::Object* curtain = fade != nullptr ? ChildNamed(&fade->Owner(), "Curtain") : nullptr;
  if (curtain == nullptr || curtain->ActiveSelf() == g_fadeView.shown) return;
  g_fadeView.shown = curtain->ActiveSelf();
  if (!g_fadeView.shown) {
    out << Stamp() << "fade curtain gone\n";
    return;
  }
  const engine::Object* image = ChildNamed(curtain, "Image");
  const engine::Image* shown = image != nullptr ? image->GetComponent<engine::Image>() : nullptr;
  std::ostringstream alpha;
  // This is the alpha at the moment the curtain is first seen, so it can be anywhere on the way to
  // full black.
  alpha << std::fixed << std::setprecision(2) << (shown != nullptr ? shown->GetColor().a : 0.f);
  out << Stamp() << "fade curtain up (alpha " << alpha.str() << ")\n";
}

}  // namespace

// Two decimals. A tiny negative value prints as "-0.00", and a huge one is cut to 31 characters by
// snprintf instead of running over the buffer.
std::string Fixed(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", static_cast<double>(v));
  return b;
}

std::string Vec(const engine::Vector3& v) {
  std::string s = "(";
  s.append(Fixed(v.x)).append(", ").append(Fixed(v.y)).append(", ").append(Fixed(v.z));
  return s.append(")");
}

// Sets just the starting step and leaves the node's progress alone; RaisedNode is the one to use
// when a node must have reached a certain level.
Core::Progression::ProgressionNode* DemoNode(engine::World& world, const std::string& name, const std::string& guid,
                                             int initialStep) {
  return world.CreateAsset<Core::Progression::ProgressionNode>(name, [&](Core::Progression::ProgressionNode& n) {
    n.guid = guid;
    n.initialStep = initialStep;
  });
}

// The template comes first because the goods asset points to the component on it. For the name
// "Cake" the template is called "CakeItem" and the asset "Cake", with the cost held by the
// template and not by the asset.
Customers::Common::GoodsDefinition* PricedGoods(engine::World& world, const std::string& name, const std::string& guid,
                                                int cost) {
  auto* item = &world.CreateTemplate(name + "Item")->AddComponent<World::Stacking::ModelStackableUpgradeable>(
      [&](World::Stacking::ModelStackableUpgradeable& u) { u.cost1 = cost; });
  return world.CreateAsset<Customers::Common::GoodsDefinition>(name, [&](Customers::Common::GoodsDefinition& d) {
    d.guid = guid;
    d.template_ = item;
  });
}

Core::Progression::ProgressionNode* RaisedNode(engine::World& world, const std::string& name, const std::string& guid,
                                               int level) {
  auto* n = world.CreateAsset<Core::Progression::ProgressionNode>(
      name, [&](Core::Progression::ProgressionNode& p) { p.guid = guid; });
  // Raises but never lowers: asked for level 3, a node at 1 goes to 3 and a node at 5 stays at 5.
  if (n->Progress.Value() < level) n->SetProgress(level);
  return n;
}

// The prefix of the report's lines, for example "frame 12 (real 0.200 s): ". It uses real time, so
// the stamps can be compared even while the game's time scale changes.
std::string Stamp() {
  std::ostringstream s;
  s << "frame " << engine::Time::FrameCount() << " (real " << std::fixed << std::setprecision(3)
    << engine::Time::RealtimeSinceStartupAsDouble() << " s): ";
  return s.str();
}


// The folder of the running program, read from Linux's /proc link. If the link can't be read, the
// error code is used instead of an exception and the current folder is taken.
std::filesystem::path ProgramFolder() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : self.parent_path();
}

// The order matters: assets and templates first, then the scene list, then the load of scene 0,
// whose loader component takes the services asset. world, report and out are used again by
// Observe, and listeners set here hold on to report and out, so both must outlive the scene
// manager.
void Boot(engine::World& world, RunReport& report, std::ostream& out) {
  // The SDK's foundation first: its typed configuration from the shipped
  // catalog, then its stream logger (a failure is logged and the game goes on).
  engine::Spawn(Zephyr::Sdk::StartFoundationAsync());
  // The balancing variable exists with its declared default until the SDK
  // brings a remote value.
  Core::Remote::DVR::RestaurantBalancing();
  auto* config = world.CreateAsset<Core::RemoteConfig::ServiceRemoteConfig>(
      "RemoteConfig", [](Core::RemoteConfig::ServiceRemoteConfig& c) {
        c.dvrSource.dvrKey = "RESTAURANT_BALANCING";
        c.floats.push_back({"Player/LootBubbleTimeout", 1.5f});
      });
  CreateSetting(world, kSoundActive);
  CreateSetting(world, kMusicActive);
  auto* haptics = CreateSetting(world, kHapticsEnabled);

  // Global service templates, in spawn order: the splash before the scene
  // manager, which resolves it when created and starts the first load.
  auto* splash = world.CreateTemplate("Splash");
  splash->AddComponent<Core::Services::ModelSplashscreen>();
  BuildSplashView(world, splash);
  auto* fade = world.CreateTemplate("ScreenFade");
  fade->AddComponent<Core::Services::ScreenFadeModel>();
  BuildFadeView(world, fade);
  // A second Boot in the same process starts with no curtain reported.
  g_fadeView = {};
  auto* analytics = world.CreateTemplate("Analytics");
  analytics->AddComponent<Core::Analytics::ServiceBrioAnalytics>();
  auto* haptic = world.CreateTemplate("Haptics");
  haptic->AddComponent<Core::Haptic::ServiceBrioHaptic>(
      [&](Core::Haptic::ServiceBrioHaptic& h) { h.hapticEnabled = haptics; });
  // The inventory and the demo's analytics provider: global, kept across loads.
  const auto looting = CreateLootingContent(world, out);
  const auto ads = CreateAdServicesContent(world, out);
  const auto metaB = CreateMetaBContent(world, out);
  const auto shop = CreateShopContent(world, out);
  auto* core = world.CreateTemplate("SceneManager");
  core->AddComponent<ServiceSceneManager>([](ServiceSceneManager& s) {
    s.loaderIndex = kLoaderIndex;
    s.prewarmSeconds = 2.f;
  });
  auto* services = world.CreateAsset<Core::Services::GlobalServices>(
      "GlobalServices", [&](Core::Services::GlobalServices& g) {
        g.config = config;
        g.global = {splash, fade, analytics, haptic};
        // The lists follow the four basic services in the order they were created. The scene
        // manager's template is kept apart as core and is not in this list.
        g.global.insert(g.global.end(), looting.begin(), looting.end());
        g.global.insert(g.global.end(), ads.begin(), ads.end());
        g.global.insert(g.global.end(), metaB.begin(), metaB.end());
        g.global.insert(g.global.end(), shop.begin(), shop.end());
        g.core = core;
      });

  // The content has to exist before the load at the end of Boot, since build functions run from
  // then on and place what is created here.
  zones::CreateAssets(world, out);
  CreateStackingContent(world, out);
  CreateMediationContent(world, out);
  CreatePlayerContent(world);
  CreateConveyorContent(world, out);
  CreateWorkersContent(world, out);
  CreateCafeContent(world, out);
  CreateMetaAContent(world);
  CreateMachinesContent(world, out);
  CreateDriveContent(world, out);
  CreateNpcContent(world, out);
  CreateRatingContent(world, out);
  CreateVipContent(world, out);
  CreateFoodCourtContent(world, out);
  CreateQuestsContent(world, out);
  CreateOffersContent(world, out);
  CreateShopWindowContent(world, out);
  CreateStockingContent(world, out);

  // Places in this list are build indices: Start is 0, Loader 1, Cafe 2 and Bakery 3.
  // LoadSceneNow(0) below and kLoaderIndex above depend on this order, so a scene put in before
  // the levels shifts them. Level 0 in LevelName is therefore build index 2.
  std::vector<engine::SceneDefinition> scenes{
      {"Start",
       [services] {
         auto* boot = engine::CreateObject("Boot");
         boot->AddComponent<RunCounter>();
         boot->AddComponent<Core::Services::GlobalServicesLoader>(
             [&](Core::Services::GlobalServicesLoader& l) { l.services = services; });
       }},
      {"Loader", [] { engine::CreateObject("Loading"); }},
  };
  for (const Level& level : kLevels) {
    // The build function is kept and runs when its scene is loaded, after this loop has ended, so
    // it holds its own copy of the level.
    scenes.push_back({level.scene, [level] {
                        engine::CreateObject("Oven")->AddComponent<Oven>(
                            [&](Oven& o) { o.bakeSeconds = level.bakeSeconds; });
                        engine::CreateObject("Turntable")->AddComponent<Turntable>();
                        zones::BuildLevel();
                        BuildStackingLevel();
                        BuildLootingLevel();
                        // This also builds the player through BuildPlayer, which is why no
                        // separate call for the player is in this list.
                        BuildCameraLevel();
                        BuildMetaBLevel();
                        BuildConveyorLevel();
                        BuildAdServicesLevel();
                        BuildWorkersLevel();
                        BuildCafeLevel();
                        BuildMetaALevel();
                        BuildMachinesLevel();
                        BuildDriveLevel();
                        BuildNpcLevel();
                        BuildRatingLevel();
                        BuildVipLevel();
                        // The one builder here that is told which level it is in.
                        BuildFoodCourtLevel(level.scene);
                        BuildShopLevel();
                        BuildQuestsLevel();
                        BuildOffersLevel();
                        BuildShopWindowLevel();
                        BuildStockingLevel();
                      }});
  }
  engine::SceneManager::SetBuildList(std::move(scenes));

  // Needs the build list set just above. The Start scene's objects are created in this load, which
  // is why the run number and the scene manager can be read right after it.
  engine::SceneManager::LoadSceneNow(0);
  out << "run number " << engine::Prefs::GetInt("RunCount", 0) << " on this data folder\n";
  if (auto* sm = ServiceSceneManager::Container().Resolve(true)) {
    out << "global services up; stored level " << sm->Current.Value() << " (" << LevelName(sm->Current.Value())
        << ")\n";
    sm->Prewarm.AddListener(Core::MVVM::Listener<>(sm, [&report, &out] {
      ++report.prewarms;
      // Reports the scenes first, so that a newly loaded level is printed ahead of the line saying
      // its prewarm begins.
      ReportScenes(report, out);
      out << Stamp() << "prewarm begins\n";
    }));
  } else {
    out << "the scene manager did not come up\n";
  }
  // Reports the state right after boot, before the first frame.
  Observe(world, report, out);
}

// Prints changes only: each value is compared with the one kept in report and then stored there.
// The scenes, splash, fade, ads and time scale are looked at even without a scene manager; what
// follows that check is not.
void Observe(engine::World& /*world*/, RunReport& report, std::ostream& out) {
  ReportScenes(report, out);

  if (auto* splash = Core::Services::ModelSplashscreen::Container().Resolve(true)) {
    const bool visible = splash->Visible.Value();
    const std::string& message = splash->Message.Value();
    // The message counts just while the splash is visible. A new message on a hidden splash prints
    // nothing until the splash is shown again.
    if (visible != report.lastSplash || (visible && message != report.lastMessage)) {
      if (visible) out << Stamp() << "splash shown: \"" << message << "\"\n";
      else out << Stamp() << "splash hidden\n";
      out << Stamp() << "splash view: " << SplashViewText(&splash->Owner()) << "\n";
      report.lastSplash = visible;
      report.lastMessage = message;
    }
  }
  ReportFade(out);
  ObserveAds(out);

  const float scale = engine::Time::TimeScale();
  if (scale != report.lastTimeScale) {
    out << Stamp() << "time scale " << scale << "\n";
    report.lastTimeScale = scale;
  }

  auto* sm = ServiceSceneManager::Container().Resolve(true);
  if (sm == nullptr) return;
  const bool ready = sm->Ready.Value();
  // Catches both directions, so each level load gives a "loading" line, if readiness had been
  // reached before, and later a "ready" line.
  if (ready != report.lastReady) {
    report.lastReady = ready;
    if (ready) {
      out << Stamp() << "ready: level " << sm->Current.Value() << " (" << LevelName(sm->Current.Value()) << ")";
      // The oven's loaves show how much game time has gone by when the level becomes ready: 30 s
      // in the Cafe, at 3 s each, would give 10 loaves.
      if (auto* oven = engine::FindObjectOfType<Oven>(false)) {
        std::ostringstream seconds;
        seconds << std::fixed << std::setprecision(1) << oven->GameSeconds();
        out << "; its oven baked " << oven->Loaves() << " loaves in " << seconds.str() << " s of game time";
      }
      out << "\n";
      // Back from a travel: the curtain lifts.
      if (auto* fade = ScreenFadeModel::Container().Resolve(true); fade != nullptr && fade->Fade.Value() > 0.f)
        fade->FadeOut();
    } else {
      out << Stamp() << "loading\n";
    }
  }
  ObserveStacking(out);
  ObserveLooting(out);
  ObserveMediation(out);
  ObserveCamera(out);
  ObservePlayer(out);
  ObserveConveyor(out);
  ObserveAdServices(out);
  ObserveWorkers(out);
  ObserveCafe(out);
  ObserveMetaA(out);
  ObserveMachines(out);
  ObserveDrive(out);
  ObserveNpc(out);
  ObserveRating(out);
  ObserveVip(out);
  ObserveMetaB(report, out);
  ObserveFoodCourt(out);
  ObserveShop(report, out);
  ObserveQuests(out);
  ObserveOffers(out);
  ObserveShopWindow(out);
  ObserveStocking(out);
  if (ready && report.travelTo && !report.travelled) {
    // Set before the fade starts, because ready stays true for the frames in which the curtain
    // comes down and each of them would otherwise start another travel.
    report.travelled = true;
    // The curtain comes down over the level first; the load starts once it is dark.
    const int level = *report.travelTo;
    // The fade calls this later, after Observe has returned, so the level is copied; out is held
    // by reference and must still exist then. The manager is looked up again at that moment and
    // may be gone.
    auto travel = [level, &out] {
      out << Stamp() << "travel: ChangeLevel(" << level << ")\n";
      if (auto* manager = ServiceSceneManager::Container().Resolve(true)) manager->ChangeLevel(level);
    };
    // Without a fade service there is no curtain to wait for, and the level changes at once.
    if (auto* fade = ScreenFadeModel::Container().Resolve(true)) fade->FadeIn(std::nullopt, travel);
    else travel();
  }
  zones::Observe(out);
}

std::string VenueCounters() { return "cafe customers served " + std::to_string(CafeServed()); }

// Reads the final state and changes nothing in report. The scene figure counts how often the list
// of loaded scenes changed, so a load that adds the new scene and then drops the old one can count
// twice.
void Summarise(engine::World& world, const RunReport& report, std::ostream& out) {
  out << "scene changes: " << report.sceneLog.size() << ", prewarms: " << report.prewarms
      << ", objects: " << world.AllObjects(true).size() << "\n";
  if (auto* sm = ServiceSceneManager::Container().Resolve(true)) {
    out << "level: " << sm->Current.Value() << " (" << LevelName(sm->Current.Value())
        << "), ready: " << (sm->Ready.Value() ? "yes" : "no") << "\n";
  }
  std::string settings;
  for (auto* s : world.FindAssets<ScriptableBool>()) {
    if (!settings.empty()) settings += ", ";
    settings += s->Name() + " " + OnOff(s->Observable.Value());
  }
  out << "settings: " << settings << "\n";
  // Prints the values the configuration holds now, which need not be the default given in Boot.
  if (auto* config = Core::RemoteConfig::ServiceRemoteConfig::Container().Resolve(true)) {
    for (const auto& f : config->floats) out << "remote configuration: " << f.key << " = " << f.value << "\n";
  }
  SummariseStacking(out);
  SummariseLooting(out);
  SummarisePlayer(out);
  SummariseConveyor(out);
  SummariseAdServices(out);
  SummariseWorkers(out);
  SummariseCafe(out);
  SummariseMetaA(out);
  SummariseMachines(out);
  SummariseDrive(out);
  SummariseNpc(out);
  SummariseRating(out);
  SummariseVip(out);
  SummariseMetaB(out);
  SummariseFoodCourt(out);
  SummariseQuests(out);
  SummariseOffers(out);
  SummariseShopWindow(out);
  SummariseStocking(out);
  zones::Summarise(out);
  SummariseAds(out);
  SummariseShop(out);
  // Comes last and takes the quests' summary line as an argument.
  SummariseDemoRun(out, QuestSummaryLine());
}

}  // namespace brio::app
