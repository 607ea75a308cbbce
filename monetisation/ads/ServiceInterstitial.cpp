/*
 * Drives interstitials from one float that the update, the close event, the rewarded service and
 * the forward call all overwrite, so the latest write decides the wait. The update passes through
 * the gates, the countdown, the SDK's start and ad availability in that order. It returns at the
 * first one not met, so a due ad needs no separate pending flag.
 */
#include "monetisation/ads/ServiceInterstitial.h"

#include "core/remote/DVR.h"
#include "engine/Console.h"
#include "monetisation/ads/AdsSdk.h"
#include "sdk/ads/IAdverts.h"
#include "sdk/core/facades/Events.h"
#include "sdk/core/facades/ZephyrKit.h"
#include "world/player/ServiceJoystick.h"

namespace Monetisation::Ads {

namespace {
using ZephyrGames::ZephyrKit::Events;
using ClosedHandler = ZephyrGames::ZephyrKit::Handler<const ZephyrGames::ZephyrKit::AdInfo&>;
using Core::Remote::DVR;

// A node that is not authored reads as level 0.
int LevelOf(const engine::Ref<Core::Progression::ProgressionNode>& node) {
  const auto* n = node.TryGet();
  return n != nullptr ? n->Progress.Value() : 0;
}
}  // namespace

void ServiceInterstitial::OnCreate() {
  Container().Attach(this);
  if (!activator) engine::Console::LogWarning("ServiceInterstitial has no activator node: a forced countdown never starts", this);
  if (!nodeNoAds) engine::Console::LogWarning("ServiceInterstitial has no no-ads node: it reads as not bought", this);
}

void ServiceInterstitial::OnStart() {
  Events::onInterstitialAdClosedEvent().Add(ClosedHandler::Member<&ServiceInterstitial::OnInterstitialClosed>(this));
}

void ServiceInterstitial::OnDestroy() {
  Events::onInterstitialAdClosedEvent().Remove(ClosedHandler::Member<&ServiceInterstitial::OnInterstitialClosed>(this));
  Container().Detach(this);
}

// This also counts as starting the countdown: if it runs before the first open frame, the
// first-interstitial delay is skipped.
void ServiceInterstitial::OnRewarded() { _timerActive = static_cast<float>(DVR::InterstitialAfterRv()->Value()); }

void ServiceInterstitial::Forward() { _timerActive = kForwardSeconds; }

bool ServiceInterstitial::GatesOpen() const {
  if (!DVR::InterstitialEnabled()->Value()) return false;
  if (LevelOf(nodeNoAds) > 0) return false;
  // A missing activator reads as level 0, so it closes this gate only while the forced switch is
  // on.
  if (DVR::ForcedInterstital()->Value() && LevelOf(activator) < 1) return false;
  return true;
}

void ServiceInterstitial::OnUpdate() {
  if (!GatesOpen()) return;
  // Exact comparison works because the marker is assigned, and nothing is subtracted while it is
  // stored.
  if (_timerActive == kNotStarted) {
    _timerActive = static_cast<float>(DVR::FirstInterstitial()->Value());
    return;
  }
  _timerActive -= AdsFrameTime();
  if (_timerActive > 0.f) return;
  if (!SdkInitialized()) return;
  const auto ads = ZephyrGames::ZephyrKit::ZephyrKit::Ads();
  if (!ads || !ads->Interstitial().IsAdAvailable()) return;
  // Done before the show, so a missing joystick throws with no ad opened and the countdown still
  // due.
  World::Player::ServiceJoystick::Container().Resolve()->ForcePointerUp();
  ads->Interstitial().ShowAd(kPlacement);
  // Keeps the next frame from showing again while the ad is open; the close handler writes the
  // cooldown afresh, so the full wait runs from the close.
  _timerActive = static_cast<float>(DVR::InterstitalCooldown()->Value());
}

void ServiceInterstitial::OnInterstitialClosed(const ZephyrGames::ZephyrKit::AdInfo&) {
  _timerActive = static_cast<float>(DVR::InterstitalCooldown()->Value());
  Closed.Emit();
}

}  // namespace Monetisation::Ads
