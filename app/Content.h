#pragma once
// The game's content as the headless run sees it: the scene build list and
// what the run reports about it.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace brio::app {

struct RunReport {
  std::string lastScenes;  // names of the loaded scenes after the last frame
  std::vector<std::string> sceneLog;
};

std::filesystem::path ProgramFolder();

// Registers the build list and loads the first scene.
void Boot(engine::World& world, RunReport& report, std::ostream& out);
// After each frame: prints scene changes and other events worth a line.
void Observe(engine::World& world, RunReport& report, std::ostream& out);
// At the end: one paragraph on the state of the game.
void Summarise(engine::World& world, const RunReport& report, std::ostream& out);

}  // namespace brio::app
