#pragma once
// BoosterDefinition: a timed bonus. Active while infinite (its
// infinitePurchased node is above level 0) or while EndTime, on the game clock
// (scaled time since start-up), lies ahead. Nothing of a run is stored: on load
// a timed booster starts over (EndTime = now), an infinite one runs for ever.
// The largest float stands for a run that never ends.

#include <limits>
#include <string>

#include "core/progression/ProgressionNode.h"
#include "core/utils/GuidAsset.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"

namespace Modules::Boosters::Core {

class BoosterDefinition : public ::Core::Utils::GuidAsset {
  BRIO_ASSET(BoosterDefinition)

 public:
  static constexpr float kForever = std::numeric_limits<float>::max();

  std::string title;
  engine::Ref<engine::Sprite> icon;
  engine::Ref<::Core::Progression::ProgressionNode> infinitePurchased;  // optional
  engine::Ref<::Core::Progression::ProgressionNode> launchCounter;      // optional
  int freeAttempts = 0;

  // Length of the latest launch (kForever for an infinite booster).
  float TotalSeconds() const { return totalSeconds_; }
  void SetTotalSeconds(float seconds) { totalSeconds_ = seconds; }
  // Game-clock moment at which the run ends (kForever for an infinite booster).
  float EndTime() const { return endTime_; }
  void SetEndTime(float time) { endTime_ = time; }

  // Read afresh on every call.
  bool IsInfinite() const;
  bool Active() const;
  int LaunchAmount() const;
  bool FreeAvailable() const { return LaunchAmount() < freeAttempts; }

  // Starts a run, or extends a running one from its end; counts the launch on
  // launchCounter (ignored while that node is locked). On an infinite booster
  // it only sets both times to kForever.
  void AddSeconds(float seconds);

 protected:
  void OnAssetLoad() override;

 private:
  float totalSeconds_ = 0.f;
  float endTime_ = 0.f;
};

}  // namespace Modules::Boosters::Core
