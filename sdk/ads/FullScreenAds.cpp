/*
 * Turns the ad provider's callbacks into facade events on the main thread and tracks which ad is
 * loaded. A callback goes through PostToMain to its handler, which updates the loaded ad where
 * needed, raises the event and runs the layer's hook if one is set. Those handlers do not announce
 * availability: Tick compares it once a second and raises the change. A shared_ptr must own the
 * object before Initialize, because its subscriptions and its schedule reach it only through a
 * weak pointer.
 */
#include "sdk/ads/FullScreenAds.h"

#include "sdk/core/foundation/ThreadInfo.h"

namespace Zephyr::Sdk::Ads {

FullScreenAdEvents::FullScreenAdEvents(std::shared_ptr<ITypedAdBlocker> adBlocker,
                                       std::shared_ptr<IFullScreenAdProvider> adProviderEvents,
                                       std::shared_ptr<IGameClock> gameClock, std::shared_ptr<Logging::ILogger> logger)
    : _adBlocker(std::move(adBlocker)),
      _adProviderEvents(std::move(adProviderEvents)),
      _gameClock(std::move(gameClock)),
      _logger(std::move(logger)) {}

FullScreenAdEvents::~FullScreenAdEvents() { Deinitialize(); }

template <class Handle>
void FullScreenAdEvents::PostToMain(Handle handle) {
  std::weak_ptr<FullScreenAdEvents> weak = weak_from_this();
  // The queued work does not keep the object alive; if the object is gone when its turn comes, the
  // work is dropped.
  Foundation::ThreadInfo::MainThreadSynchronizationContext().Post([weak, handle = std::move(handle)] {
    if (auto self = weak.lock()) handle(*self);
  });
}

void FullScreenAdEvents::Initialize(engine::CancelToken exitToken) {
  // Without this, a second Initialize would subscribe twice and every provider callback would be
  // handled twice.
  Deinitialize();
  std::weak_ptr<FullScreenAdEvents> weak = weak_from_this();
  // These run on the provider's thread: they copy the arguments and post, nothing more.
  auto post = [weak](auto member) {
    return [weak, member](const AdInfoPtr& info) {
      if (auto self = weak.lock()) self->PostToMain([member, info](FullScreenAdEvents& s) { (s.*member)(info); });
    };
  };
  _loadedId = _adProviderEvents->AdLoaded().Subscribe(post(&FullScreenAdEvents::OnLoaded));
  _shownId = _adProviderEvents->AdShown().Subscribe(post(&FullScreenAdEvents::OnShown));
  _showFailedId = _adProviderEvents->AdShowFailed().Subscribe(post(&FullScreenAdEvents::OnShowFailed));
  _hiddenId = _adProviderEvents->AdHidden().Subscribe(post(&FullScreenAdEvents::OnHidden));
  // The reward callback has two arguments, so the one-argument helper above does not fit.
  _rewardId = _adProviderEvents->AdRewardEarned().Subscribe([weak](const AdInfoPtr& info, const AdRewardPtr& reward) {
    if (auto self = weak.lock())
      self->PostToMain([info, reward](FullScreenAdEvents& s) { s.OnRewardEarned(info, reward); });
  });

  _tickCancellationTokenSource.emplace();
  _gameClock->ScheduleCallback(
      [weak] {
        if (auto self = weak.lock()) self->Tick();
      },
      TimeSpanFromSeconds(1), engine::CancelToken::Linked(_tickCancellationTokenSource->Token(), exitToken));
}

void FullScreenAdEvents::Deinitialize() {
  if (_tickCancellationTokenSource) {
    _tickCancellationTokenSource->Cancel();
    _tickCancellationTokenSource.reset();
  }
  // Id 0 means not subscribed. Zeroing the ids below makes a repeated call, or one before
  // Initialize, do nothing.
  if (_loadedId != 0) _adProviderEvents->AdLoaded().Unsubscribe(_loadedId);
  if (_shownId != 0) _adProviderEvents->AdShown().Unsubscribe(_shownId);
  if (_showFailedId != 0) _adProviderEvents->AdShowFailed().Unsubscribe(_showFailedId);
  if (_hiddenId != 0) _adProviderEvents->AdHidden().Unsubscribe(_hiddenId);
  if (_rewardId != 0) _adProviderEvents->AdRewardEarned().Unsubscribe(_rewardId);
  _loadedId = _shownId = _showFailedId = _hiddenId = _rewardId = 0;
}

// If an ad is shown and another loads within the same second, the value is true at both ticks and
// no event is raised. If nothing new has loaded, the event carries a null ad and false.
void FullScreenAdEvents::Tick() {
  // Against the value of the previous tick: loads and shows change the loaded
  // ad between ticks, and must show up as a change too.
  const bool was = _lastAvailable;
  _adAvailability.IsAllowed = _adBlocker->CanShowAd();
  const bool now = _adAvailability.IsAvailable();
  _lastAvailable = now;
  if (now != was) _availabilityChanged.InvokeContained([this](std::exception_ptr e) { _logger->LogError(e); },
                                                       _adAvailability.LoadedAd, now);
}

void FullScreenAdEvents::OnLoaded(const AdInfoPtr& info) { _adAvailability.LoadedAd = info; }

void FullScreenAdEvents::OnShown(const AdInfoPtr& info) {
  _adAvailability.LoadedAd.reset();
  if (OnAdShownHandled) OnAdShownHandled();
  _shown.InvokeContained([this](std::exception_ptr e) { _logger->LogError(e); }, info);
}

// Handles only failures the provider reports. A show refused by the controller raises AdShowFailed
// directly, so it neither clears the loaded ad nor starts a reload.
void FullScreenAdEvents::OnShowFailed(const AdInfoPtr& info) {
  _adAvailability.LoadedAd.reset();
  _showFailed.InvokeContained([this](std::exception_ptr e) { _logger->LogError(e); }, info);
  if (OnAdEndedHandled) OnAdEndedHandled();
}

// The loaded ad stays untouched: OnShown has already cleared the one on screen, and one loaded
// since then must be kept.
void FullScreenAdEvents::OnHidden(const AdInfoPtr& info) {
  if (_hidden.Count() != 0) _hidden.InvokeContained([this](std::exception_ptr e) { _logger->LogError(e); }, info);
  if (OnAdEndedHandled) OnAdEndedHandled();
}

void FullScreenAdEvents::OnRewardEarned(const AdInfoPtr& info, const AdRewardPtr& reward) {
  if (_rewardEarned.Count() == 0) return;
  _rewardEarned.InvokeContained([this](std::exception_ptr e) { _logger->LogError(e); }, info, reward);
}

}  // namespace Zephyr::Sdk::Ads
