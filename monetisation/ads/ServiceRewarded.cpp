/*
 * Pairs one stored callback with the SDK's reward event, so requesting a video and paying for it
 * are separate steps. Show arms the callback before asking the bridge for an ad, the reward
 * handler disarms and runs it, and the close handler announces the end without touching it. A
 * second Show before the reward replaces the first callback, whose requester then gets nothing.
 */
#include "monetisation/ads/ServiceRewarded.h"

#include "engine/Application.h"
#include "monetisation/ads/AdsSdk.h"
#include "monetisation/ads/ServiceInterstitial.h"
#include "sdk/core/facades/Events.h"

namespace Monetisation::Ads {

namespace {
using ZephyrGames::ZephyrKit::AdInfo;
using ZephyrGames::ZephyrKit::Events;
using ZephyrGames::ZephyrKit::VideoAdReward;
using RewardedHandler = ZephyrGames::ZephyrKit::Handler<const VideoAdReward&, const AdInfo&>;
using ClosedHandler = ZephyrGames::ZephyrKit::Handler<const AdInfo&>;
}  // namespace

void ServiceRewarded::OnCreate() { Container().Attach(this); }

void ServiceRewarded::OnStart() {
  Events::onRewardedVideoAdRewardedEvent().Add(RewardedHandler::Member<&ServiceRewarded::OnRewardedVideoRewarded>(this));
  Events::onRewardedVideoAdClosedEvent().Add(ClosedHandler::Member<&ServiceRewarded::OnRewardedVideoClosed>(this));
  _subscribed = true;
}

void ServiceRewarded::OnDestroy() {
  // Handlers are added in OnStart, so a service destroyed before its start has none to remove.
  if (_subscribed) {
    Events::onRewardedVideoAdRewardedEvent().Remove(
        RewardedHandler::Member<&ServiceRewarded::OnRewardedVideoRewarded>(this));
    Events::onRewardedVideoAdClosedEvent().Remove(ClosedHandler::Member<&ServiceRewarded::OnRewardedVideoClosed>(this));
    _subscribed = false;
  }
  _rewardPending = false;
  Container().Detach(this);
}

void ServiceRewarded::OnUpdate() { Ready.SetValue(BridgeAds().IsRewardedVideoAdAvailable({})); }

void ServiceRewarded::SetCallback(RewardCallback callback) {
  _callback = std::move(callback);
  // An empty callback stays unarmed, which keeps the reward handler from calling an empty
  // std::function, an exception in C++.
  _rewardPending = static_cast<bool>(_callback);
}

void ServiceRewarded::PushInterstitial() {
  if (auto* interstitial = ServiceInterstitial::Container().Resolve(true)) interstitial->OnRewarded();
}

void ServiceRewarded::Show(RewardCallback callback, const std::string& placementId) {
  if (engine::Application::IsDevelopmentBuild()) {
    if (callback) callback(kImpressionId);
    return;
  }
  PushInterstitial();
  // Armed before the show call, so a reward raised from inside that call still finds its callback.
  SetCallback(std::move(callback));
  auto& ads = BridgeAds();
  if (ads.IsHighValueRewardedVideoAdAvailable()) ads.ShowHighValueRewardedVideoAd(placementId);
  else ads.ShowRewardedVideoAd(placementId, {});
}

void ServiceRewarded::OnRewardedVideoRewarded(const VideoAdReward&, const AdInfo&) {
  if (!_rewardPending) return;
  // Disarmed before the call: a callback that throws, or raises another reward, never pays twice.
  _rewardPending = false;
  // Runs from a copy because the callback may itself call Show or SetCallback, which would replace
  // the stored function during its own execution.
  const RewardCallback callback = _callback;
  callback(kImpressionId);
}

void ServiceRewarded::OnRewardedVideoClosed(const AdInfo&) {
  Closed.Emit();
  // Writes the full push-back again, so time spent in the video does not shorten the wait after
  // it.
  PushInterstitial();
}

}  // namespace Monetisation::Ads
