#pragma once
// ModelRewardedOfferDialog: the one dialog every rewarded offer opens. Show
// fills it from the data, keeps the callback (replacing one already kept) and
// reports the video as suggested under "Offer_" + the placement. Accept plays
// the video under that placement; AcceptFree pays at once with the impression
// id "free" (the view offers it only while Free); Dismiss closes and drops the
// callback. A video closed without a reward leaves the dialog open.

#include <functional>
#include <string>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "monetisation/offers/RewardedOfferDefinition.h"

namespace Monetisation::Offers {

class ModelRewardedOfferDialog : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelRewardedOfferDialog, ::Core::MVVM::AViewModel)

 public:
  using RewardCallback = std::function<void(const std::string& impressionId)>;
  static constexpr const char* kPlacementPrefix = "Offer_";
  static constexpr const char* kFreeImpression = "free";

  ::Core::MVVM::ObservableData<bool> Visible{false};
  ::Core::MVVM::ObservableData<std::string> Title{std::string()};
  ::Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> Icon{engine::Ref<engine::Sprite>()};
  ::Core::MVVM::ObservableData<bool> Free{false};
  ::Core::MVVM::ObservableData<std::string> Description{std::string()};
  ::Core::MVVM::ObservableData<bool> ShowTimeLabel{false};
  ::Core::MVVM::ObservableCommand<> Dismiss;
  ::Core::MVVM::ObservableCommand<> Accept;
  ::Core::MVVM::ObservableCommand<> AcceptFree;

  static ::Core::DependencyManagement::SingleContainer<ModelRewardedOfferDialog>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<ModelRewardedOfferDialog>();
  }

  ModelRewardedOfferDialog();

  const RewardCallback& Callback() const { return callback_; }
  const std::string& PlacementId() const { return placementId_; }

  void Show(const RewardedOfferDialogData& data, RewardCallback callback);
  // Calls the kept callback (if any), then closes and drops it.
  void ApplyReward(const std::string& impressionId);

  void OnDismiss();
  void OnAccept();
  void OnAcceptFree();

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  RewardCallback callback_;
  std::string placementId_;
};

}  // namespace Monetisation::Offers
