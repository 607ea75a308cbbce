#pragma once
// The player's level bar. `nodeExperience` holds the total experience ever
// earned, `nodeLevel` the player's level; thresholds in `levels` are totals.
// Each frame the bar eases towards shown / threshold (a float division), the
// counter reads "{shown}/{threshold}", and while the level is behind the level
// being filled the celebration is asked to start (it ignores the ask while one
// runs). At or past the last threshold the bar freezes and nothing starts.
//
// AddExperience stores the points at once but holds them back from the bar
// (PendingExp) until each point's star has landed; while IsBlocked the stars
// wait. Stars are reused. A star in flight when the bar goes ends on its own
// without touching the bar.

#include <deque>
#include <string>
#include <vector>

#include "core/mvvm/ABindingCommand.h"
#include "core/mvvm/AViewModel.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/SingleContainer.h"
#include "engine/Ref.h"
#include "engine/Task.h"
#include "engine/Transform.h"

namespace Modules::Progression::ProgressBar {

// What the bar needs of the level-up celebration: a start that does nothing
// while one runs. The celebration implements it and attaches itself.
class INewLevelAnimation {
 public:
  virtual ~INewLevelAnimation() = default;
  virtual void StartAnimation() = 0;
  static ::Core::DependencyManagement::SingleContainer<INewLevelAnimation>& Container();
};

struct ProgressBarLevel {
  int requiredExperience = 0;
};

class ModelLevelProgressBar : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelLevelProgressBar, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<engine::Transform> starParticlePrefab;
  engine::Ref<engine::Transform> starParticleContainer;
  engine::Ref<engine::Transform> starTarget;
  float secondsExplode = 0.5f;
  float secondsDelay = 0.3f;
  float secondsCollect = 0.3f;
  float starSpread = 1.f;
  float starElevation = 2.f;
  engine::Ref<::Core::Progression::ProgressionNode> nodeExperience;
  engine::Ref<::Core::Progression::ProgressionNode> nodeLevel;
  std::vector<ProgressBarLevel> levels;
  BRIO_FIELDS(starParticlePrefab, starParticleContainer, starTarget, secondsExplode, secondsDelay, secondsCollect,
              starSpread, starElevation, nodeExperience, nodeLevel, levels)

  ::Core::MVVM::ObservableData<bool> Visible{true};
  ::Core::MVVM::ObservableData<bool> IsBlocked{false};
  ::Core::MVVM::ObservableData<float> BarValue{0.f};
  ::Core::MVVM::ObservableData<std::string> CounterLabel{std::string()};
  ::Core::MVVM::ObservableData<std::string> LevelLabel{std::string()};
  ::Core::MVVM::ObservableCommand<> ExpBounce;

  ModelLevelProgressBar() { BRIO_EXPOSE(Visible, IsBlocked, BarValue, CounterLabel, LevelLabel, ExpBounce); }

  static ::Core::DependencyManagement::SingleContainer<ModelLevelProgressBar>& Container();

  void AddExperience(const engine::Transform& starSource, int amount);
  int PendingExp() const { return pendingExp_; }
  int ShownExperience() const;
  // The number of the level being filled, 0 when every threshold is passed.
  int FillingLevel() const;
  void OnLevel(const int& level);
  // The frame's work.
  void Tick(float deltaTime);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend struct StarFlight;
  engine::Task<> Fly(engine::Vector3 start, int amount, engine::CancelToken token);
  void Launch(const engine::Vector3& start);
  void Landed(engine::Object& star);

  int pendingExp_ = 0;
  std::deque<engine::Ref<engine::Object>> spare_;
  std::string counter_;
};

// On each emission of the bound command, adds `amount` experience with its own
// transform as the stars' source.
class ProgressBarAppender : public ::Core::MVVM::ABindingCommand<void> {
  BRIO_COMPONENT(ProgressBarAppender, ::Core::MVVM::ABindingCommand<void>)

 public:
  int amount = 3;
  BRIO_FIELDS(amount)

 protected:
  void OnCommand() override;
};

}  // namespace Modules::Progression::ProgressBar
