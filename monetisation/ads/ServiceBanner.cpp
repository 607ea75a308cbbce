/*
 * Runs two paths that meet in the banner's visibility flag: a load triggered by the SDK's start
 * event, and a per-frame timer that shows or hides the banner. The start handler removes itself
 * and spawns a coroutine that waits, requests the ad and clears the flag, so the next update past
 * the delay applies a wanted banner again. The update does not wait for the load; it needs the
 * elapsed delay, a started SDK and an ads facade.
 */
#include "monetisation/ads/ServiceBanner.h"

#include "engine/Console.h"
#include "engine/World.h"
#include "monetisation/ads/AdsSdk.h"
#include "sdk/ads/IAdverts.h"
#include "sdk/core/facades/Events.h"
#include "sdk/core/facades/ZephyrKit.h"

namespace Monetisation::Ads {

namespace {
using ZephyrGames::ZephyrKit::Events;
using ZephyrGames::ZephyrKit::ZephyrKit;
using StartHandler = ZephyrGames::ZephyrKit::Handler<>;

int LevelOf(const engine::Ref<Core::Progression::ProgressionNode>& node) {
  const auto* n = node.TryGet();
  return n != nullptr ? n->Progress.Value() : 0;
}
}  // namespace

void ServiceBanner::OnCreate() {
  Container().Attach(this);
  if (!nodeFirstBanner) engine::Console::LogWarning("ServiceBanner has no first-banner node: every run waits the first delay", this);
  const auto handler = StartHandler::Member<&ServiceBanner::OnZephyrInitialized>(this);
  if (auto* init = ZephyrKit::Initialization()) {
    init->Initialized().Add(handler);
    _heard = Heard::Bridge;
  } else {
    Events::onInitialized().Add(handler);
    // The choice is remembered because a bridge may exist by the time of removal, although the
    // handler was added to the SDK's own event.
    _heard = Heard::Events;
  }
}

void ServiceBanner::OnDestroy() {
  Unsubscribe();
  Container().Detach(this);
}

void ServiceBanner::Unsubscribe() {
  const auto handler = StartHandler::Member<&ServiceBanner::OnZephyrInitialized>(this);
  if (_heard == Heard::Bridge) {
    // The bridge may have been replaced (a restarted SDK); only its own event holds the handler.
    if (auto* init = ZephyrKit::Initialization()) init->Initialized().Remove(handler);
  } else if (_heard == Heard::Events) {
    Events::onInitialized().Remove(handler);
  }
  _heard = Heard::None;
}

int ServiceBanner::Delay() const {
  // A missing node reads as level 0 and so keeps the first delay. With delays of 30 and 10, level
  // 0 waits 30 s and level 1 waits 10 s.
  return LevelOf(nodeFirstBanner) <= 0 ? firstBannerDelay.Value() : bannerDelay.Value();
}

bool ServiceBanner::AdsAllowed() const { return LevelOf(nodeNoAds) <= 0; }

void ServiceBanner::OnZephyrInitialized() {
  Unsubscribe();
  engine::Spawn(LoadAfterDelay(engine::Ref<ServiceBanner>(this), engine::World::Get().OwnerToken(&Owner())));
}

engine::Task<> ServiceBanner::LoadAfterDelay(engine::Ref<ServiceBanner> self, engine::CancelToken token) {
  co_await engine::Delay(kLoadDelaySeconds, engine::TimeKind::Real, token);
  // The service may be destroyed during the wait, so it is looked up again before any member is
  // touched.
  ServiceBanner* banner = self.TryGet();
  if (banner == nullptr) co_return;
  if (const auto ads = ZephyrKit::Ads()) {
    ads->Banner().LoadAd(kPlacement);
    banner->_loaded = true;
  } else {
    engine::Console::LogWarning("ServiceBanner: the SDK started without an ads facade; no banner", banner);
  }
  banner->_bannerVisible = false;
}

void ServiceBanner::OnUpdate() {
  if (!bannerEnabled.Value()) return;
  _adsTimer += AdsFrameTime();
  if (_adsTimer < static_cast<float>(Delay())) return;
  // The timer keeps its total, so later frames compare the same running time with bannerDelay.
  if (auto* node = nodeFirstBanner.TryGet()) node->SetProgress(1, false);
  const bool allowed = AdsAllowed();
  if (allowed == _bannerVisible) return;
  // These checks come before the flag is written: a change that cannot be applied yet stays
  // pending and is tried again next frame.
  if (!SdkInitialized()) return;
  const auto ads = ZephyrKit::Ads();
  if (!ads) return;
  _bannerVisible = allowed;
  if (allowed) ads->Banner().ShowAd();
  else ads->Banner().HideAd();
}

}  // namespace Monetisation::Ads
