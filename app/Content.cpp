#include "app/Content.h"

#include <unistd.h>

#include <ostream>

#include "engine/Prefs.h"
#include "engine/Scene.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace brio::app {
namespace {

// Start scene: counts runs in the preference store and moves on to the level.
class StartSceneBoot : public engine::Component {
  BRIO_COMPONENT(StartSceneBoot, engine::Component)
 public:
  int levelIndex = 1;
  BRIO_FIELDS(levelIndex)

 protected:
  void OnCreate() override {
    engine::Prefs::SetInt("RunCount", engine::Prefs::GetInt("RunCount", 0) + 1);
    engine::Spawn(LoadLevel(levelIndex));
  }

 private:
  static engine::Task<> LoadLevel(int index) {
    co_await engine::Delay(0.3, engine::TimeKind::Unscaled);
    co_await engine::SceneManager::LoadSceneAsync(index);
  }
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
    float angle = glm::radians(degreesPerSecond * engine::Time::DeltaTime());
    tf.SetLocalRotation(glm::angleAxis(angle, engine::Vector3(0, 1, 0)) * tf.LocalRotation());
  }
};

std::string LoadedNames() {
  std::string names;
  for (engine::Scene* s : engine::SceneManager::LoadedScenes()) {
    if (!names.empty()) names += ", ";
    names += s->Name() + " #" + std::to_string(s->BuildIndex());
  }
  return names;
}

}  // namespace

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : self.parent_path();
}

void Boot(engine::World& world, RunReport& report, std::ostream& out) {
  engine::SceneManager::SetBuildList({
      {"Start", [] { engine::CreateObject("Boot")->AddComponent<StartSceneBoot>(); }},
      {"Level", [] {
         engine::CreateObject("Turntable")->AddComponent<Turntable>();
       }},
  });
  engine::SceneManager::LoadSceneNow(0);
  out << "run number " << engine::Prefs::GetInt("RunCount", 0) << " on this data folder\n";
  Observe(world, report, out);
}

void Observe(engine::World& /*world*/, RunReport& report, std::ostream& out) {
  std::string names = LoadedNames();
  if (names == report.lastScenes) return;
  report.lastScenes = names;
  report.sceneLog.push_back(names);
  out << "frame " << engine::Time::FrameCount() << " (real " << engine::Time::RealtimeSinceStartup()
      << " s): scenes loaded: " << names << "\n";
}

void Summarise(engine::World& world, const RunReport& report, std::ostream& out) {
  out << "scene changes: " << report.sceneLog.size() << ", objects: " << world.AllObjects(true).size() << "\n";
}

}  // namespace brio::app
