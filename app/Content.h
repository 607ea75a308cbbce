#pragma once
// The game's content as the headless run sees it: the assets, the global
// service templates, the scene build list, and what the run reports about it.
//
// Build list: 0 "Start" (the GlobalServicesLoader), 1 "Loader", then one scene
// per level from build index 2 ("Cafe" is level 0, "Bakery" level 1).

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {
class World;
}
namespace Customers::Common {
class GoodsDefinition;
}
namespace Core::Progression {
class ProgressionNode;
}

namespace brio::app {

inline constexpr int kLoaderIndex = 1;

struct RunReport {
  // Level to travel to once the first level is ready (ChangeLevel).
  std::optional<int> travelTo;
  bool travelled = false;
  // The run's last frame when it is given in frames (-1 for a run in seconds).
  long lastFrame = -1;

  std::string lastScenes;  // names of the loaded scenes after the last frame
  std::vector<std::string> sceneLog;
  float lastTimeScale = 1.f;
  bool lastReady = false;
  bool lastSplash = false;
  std::string lastMessage;
  int prewarms = 0;
};

std::filesystem::path ProgramFolder();
// "frame N (real S s): ", the head of every timed line of the run.
std::string Stamp();
// A number with two decimals, and a vector as "(x, y, z)" of them: how the demos print places.
std::string Fixed(float v);
std::string Vec(const engine::Vector3& v);

// A progression node of the demo content: one that starts at `initialStep`,
// and one raised to at least `level` (a stored higher level stays).
Core::Progression::ProgressionNode* DemoNode(engine::World& world, const std::string& name, const std::string& guid,
                                             int initialStep = 1);
Core::Progression::ProgressionNode* RaisedNode(engine::World& world, const std::string& name, const std::string& guid,
                                               int level);

// A goods kind of the demo whose item (the template `name` + "Item") costs
// `cost` at its first level.
Customers::Common::GoodsDefinition* PricedGoods(engine::World& world, const std::string& name, const std::string& guid,
                                                int cost);

// Creates the assets and templates, registers the build list and loads the
// start scene, which brings up the global services.
void Boot(engine::World& world, RunReport& report, std::ostream& out);
// After each frame: prints scene changes, the splash, the time scale, Ready.
void Observe(engine::World& world, RunReport& report, std::ostream& out);
// At the end: one paragraph on the state of the game.
void Summarise(engine::World& world, const RunReport& report, std::ostream& out);
// What a long run's "stats:" lines add: the venue counters that show it keeps playing.
std::string VenueCounters();

}  // namespace brio::app
