#pragma once
// ServiceSceneManager: owns the level the player is in. On creation it binds
// Current to the preference "Current", shows the splash, writes the start-up
// settings and loads level Current behind the splash:
//
//   Ready = false, splash "PLEASE WAIT", 300 ms of unscaled time, the loader
//   scene (build index loaderIndex) in place of everything, the level scene
//   (loaderIndex + Current + 1) in place of the loader, time scale 15 and
//   Prewarm, prewarmSeconds of unscaled time, time scale 1, Ready = true, splash
//   hidden.
//
// It is the only writer of the global time scale. A stored Current that names
// no level scene is logged and replaced by 0. A load that fails is logged and
// ends with the time scale back at 1 and Ready false (the splash stays). A
// LoadLevel while another runs is not refused: the newer load takes over, and
// the older one stops at its next step without touching Ready, the time scale
// or the splash.

#include <cstdint>
#include <string>

#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/startup/ModelSplashscreen.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Task.h"

namespace Core::Services {

class ServiceSceneManager : public engine::Component {
  BRIO_COMPONENT(ServiceSceneManager, engine::Component)

 public:
  static constexpr float kPrewarmTimeScale = 15.f;
  static constexpr double kLoadDelaySeconds = 0.3;
  static constexpr int kTargetFrameRate = 60;
  static constexpr const char* kSplashMessage = "PLEASE WAIT";
  static constexpr const char* kCurrentKey = "Current";

  // Build index of the loader scene; level n is at loaderIndex + n + 1.
  int loaderIndex = 0;
  // Length of the prewarm, in seconds of real (unscaled) time.
  float prewarmSeconds = 2.f;
  BRIO_FIELDS(loaderIndex, prewarmSeconds)

  Core::MVVM::ObservableData<int> Current{0};
  Core::MVVM::ObservableData<bool> Ready{false};
  Core::MVVM::ObservableCommand<> Prewarm;

  static Core::DependencyManagement::SingleContainer<ServiceSceneManager>& Container() {
    return Core::DependencyManagement::BrioLocator::Single<ServiceSceneManager>();
  }
  // Required: throws the locator's "not registered" error when missing.
  static ModelSplashscreen* Splashscreen() {
    return Core::DependencyManagement::BrioLocator::Resolve<ModelSplashscreen>();
  }

  // Starts loading level Current and returns at once.
  void LoadLevel();
  // Current = max(nextLevel, 0) (stored at once), then LoadLevel.
  void ChangeLevel(int nextLevel);

  // Level scenes in the build list after the loader scene.
  int LevelCount() const;
  // From LoadLevel until its load has finished or failed.
  bool IsLoading() const { return loading_; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  static engine::Task<> RunLoad(engine::Ref<ServiceSceneManager> self, std::uint64_t generation);
  int LevelToLoad();
  bool IsCurrentLoad(std::uint64_t generation) const { return generation == generation_; }

  std::uint64_t generation_ = 0;
  bool loading_ = false;
};

}  // namespace Core::Services
