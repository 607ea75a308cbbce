#pragma once
// ServiceInterstitial: the countdown that shows an interstitial whenever it
// runs out. TimerActive is the largest float until the countdown first starts,
// which happens on the first frame the gates let through (interstitials
// enabled, no-ads not bought, and, when "FORCED_INTERSTITAL" holds, the
// activator node at level 1 or above); a closed gate holds the countdown where
// it stands. Once at or below 0 it stays due, frame after frame, until the SDK
// has started and an interstitial is available; then the joystick is released,
// the ad is shown under "common" and the cooldown starts. Every remote variable
// is read at the moment it is used. Every write of TimerActive replaces the
// value, whatever state the countdown is in.
//
// A missing ServiceJoystick when the ad is due is the locator's error, thrown
// from that frame's update (and logged by the engine).

#include <limits>

#include "core/mvvm/ObservableCommand.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "sdk/core/facades/AdRecords.h"

namespace Monetisation::Ads {

class ServiceInterstitial : public engine::Component {
  BRIO_COMPONENT(ServiceInterstitial, engine::Component)

 public:
  static constexpr float kNotStarted = std::numeric_limits<float>::max();
  static constexpr float kForwardSeconds = 5.f;
  static constexpr const char* kPlacement = "common";

  engine::Ref<Core::Progression::ProgressionNode> activator;
  engine::Ref<Core::Progression::ProgressionNode> nodeNoAds;
  BRIO_FIELDS(activator, nodeNoAds)

  Core::MVVM::ObservableCommand<> Closed;

  static Core::DependencyManagement::SingleContainer<ServiceInterstitial>& Container() {
    return Core::DependencyManagement::BrioLocator::Single<ServiceInterstitial>();
  }

  float TimerActive() const { return _timerActive; }
  void SetTimerActive(float seconds) { _timerActive = seconds; }
  bool IsStarted() const { return _timerActive != kNotStarted; }

  // TimerActive = "INTERSTITIAL_AFTER_RV": no interstitial that soon after a rewarded video.
  void OnRewarded();
  // TimerActive = 5 s: an interstitial follows the level-up celebration.
  void Forward();

  // True when the gates let the countdown move this frame.
  bool GatesOpen() const;

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void OnInterstitialClosed(const ZephyrGames::ZephyrKit::AdInfo& info);

  float _timerActive = kNotStarted;
};

}  // namespace Monetisation::Ads
