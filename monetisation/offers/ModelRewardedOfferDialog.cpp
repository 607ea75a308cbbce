/*
 * Presents one offer at a time and passes the outcome back through a stored callback. Show
 * publishes the data and keeps the callback; accepting plays a video whose reward reaches
 * ApplyReward, the free path calls ApplyReward directly, and both then close the dialog. Commands
 * are connected from start to destruction, and the container holds the dialog from creation, so it
 * can be resolved before it has started.
 */
#include "monetisation/offers/ModelRewardedOfferDialog.h"

#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/mvvm/Listener.h"
#include "monetisation/ads/EventRewardedSuggested.h"
#include "monetisation/ads/ServiceRewarded.h"

namespace Monetisation::Offers {

using ::Core::MVVM::MakeListener;

ModelRewardedOfferDialog::ModelRewardedOfferDialog() {
  BRIO_EXPOSE(Visible, Title, Icon, Free, Description, ShowTimeLabel, Dismiss, Accept, AcceptFree);
}

void ModelRewardedOfferDialog::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
}

void ModelRewardedOfferDialog::OnStart() {
  AViewModel::OnStart();
  Dismiss.AddListener(MakeListener<&ModelRewardedOfferDialog::OnDismiss>(this));
  Accept.AddListener(MakeListener<&ModelRewardedOfferDialog::OnAccept>(this));
  AcceptFree.AddListener(MakeListener<&ModelRewardedOfferDialog::OnAcceptFree>(this));
}

void ModelRewardedOfferDialog::OnDestroy() {
  // Each removal must name the same method and object as its AddListener call in OnStart, so a
  // command added there needs its counterpart here.
  Dismiss.RemoveListener(MakeListener<&ModelRewardedOfferDialog::OnDismiss>(this));
  Accept.RemoveListener(MakeListener<&ModelRewardedOfferDialog::OnAccept>(this));
  AcceptFree.RemoveListener(MakeListener<&ModelRewardedOfferDialog::OnAcceptFree>(this));
  Container().Detach(this);
  AViewModel::OnDestroy();
}

void ModelRewardedOfferDialog::Show(const RewardedOfferDialogData& data, RewardCallback callback) {
  Title.SetValue(data.title);
  Icon.SetValue(data.icon);
  Free.SetValue(data.Free);
  Description.SetValue(data.description);
  ShowTimeLabel.SetValue(data.showTimeLabel);
  placementId_ = data.placementId;
  // Set after the displayed fields, so whoever reacts to Visible finds the new offer's content and
  // not the previous one's.
  Visible.SetValue(true);
  callback_ = std::move(callback);
  ::Core::Analytics::ServiceBrioAnalytics::Container().Resolve()->Send(
      ::Monetisation::Ads::EventRewardedSuggested(kPlacementPrefix + placementId_));
}

void ModelRewardedOfferDialog::ApplyReward(const std::string& impressionId) {
  // A copy: the callback may reopen this dialog with another one.
  RewardCallback callback = callback_;
  // With no callback kept, the call just closes the dialog.
  if (callback) callback(impressionId);
  Visible.SetValue(false);
  callback_ = nullptr;
}

void ModelRewardedOfferDialog::OnDismiss() {
  Visible.SetValue(false);
  callback_ = nullptr;
}

void ModelRewardedOfferDialog::OnAccept() {
  auto* videos = ::Monetisation::Ads::ServiceRewarded::Container().Resolve();
  // The video can outlast the dialog, so the reward handler checks a reference instead of
  // capturing this.
  engine::Ref<ModelRewardedOfferDialog> self(this);
  videos->Show(
      [self](const std::string& impressionId) {
        if (auto* dialog = self.TryGet()) dialog->ApplyReward(impressionId);
      },
      kPlacementPrefix + placementId_);
}

// The "free" id follows the same path as a video's impression id, through the callback to the
// payout's Grant. Free is not tested here.
void ModelRewardedOfferDialog::OnAcceptFree() { ApplyReward(kFreeImpression); }

}  // namespace Monetisation::Offers
