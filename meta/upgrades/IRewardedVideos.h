#pragma once
// IRewardedVideos: what the upgrade zones and cards need of the rewarded video
// service: whether a video is ready, and a show that calls back with the
// impression id once the reward is earned (a video closed early calls nothing).
// The game's ad service implements it and attaches itself to Container().

#include <functional>
#include <string>

#include "core/mvvm/ObservableData.h"
#include "core/services/locator/BrioLocator.h"
#include "core/services/locator/SingleContainer.h"

namespace Modules::Progression::UpgradeTrigger {

class IRewardedVideos {
 public:
  using Callback = std::function<void(const std::string& impressionId)>;

  virtual ~IRewardedVideos() = default;
  virtual ::Core::MVVM::ObservableData<bool>& Ready() = 0;
  virtual void Show(Callback callback, const std::string& placement) = 0;

  static ::Core::DependencyManagement::SingleContainer<IRewardedVideos>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<IRewardedVideos>();
  }
};

}  // namespace Modules::Progression::UpgradeTrigger
