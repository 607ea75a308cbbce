#pragma once
// ServiceRewarded: shows a rewarded video on request and hands the reward back
// to the requester. Show keeps the caller's callback and plays the high-value
// video when one is loaded, else the normal one, under the caller's placement;
// it does not test Ready (a show that cannot play is the SDK's failed show, and
// the callback never runs). The interstitial countdown, when there is one, is
// pushed back on the request and again on the close.
//
// Decided: the reward and close handlers are removed when the service is
// destroyed, and the kept callback runs at most once per Show (or SetCallback):
// a repeated or late reward event pays nobody a second time. Callback() still
// answers the last kept callback.
//
// In a development build (read at run time) Show calls the callback at once
// with "impression": no ad, the countdown untouched, Callback not replaced.

#include <functional>
#include <string>

#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Component.h"
#include "sdk/core/facades/AdRecords.h"

namespace Monetisation::Ads {

class ServiceRewarded : public engine::Component {
  BRIO_COMPONENT(ServiceRewarded, engine::Component)

 public:
  using RewardCallback = std::function<void(const std::string& impressionId)>;
  static constexpr const char* kImpressionId = "impression";

  Core::MVVM::ObservableData<bool> Ready{false};
  Core::MVVM::ObservableCommand<> Closed;

  static Core::DependencyManagement::SingleContainer<ServiceRewarded>& Container() {
    return Core::DependencyManagement::BrioLocator::Single<ServiceRewarded>();
  }

  const RewardCallback& Callback() const { return _callback; }
  // Keeps `callback` for the next reward event (armed once).
  void SetCallback(RewardCallback callback);
  // True while a kept callback waits for its reward.
  bool RewardPending() const { return _rewardPending; }

  virtual void Show(RewardCallback callback, const std::string& placementId);

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void OnRewardedVideoRewarded(const ZephyrGames::ZephyrKit::VideoAdReward& reward,
                               const ZephyrGames::ZephyrKit::AdInfo& info);
  void OnRewardedVideoClosed(const ZephyrGames::ZephyrKit::AdInfo& info);
  static void PushInterstitial();

  RewardCallback _callback;
  bool _rewardPending = false;
  bool _subscribed = false;
};

}  // namespace Monetisation::Ads
