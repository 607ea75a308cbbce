#pragma once
// ServiceBanner: loads the banner once the SDK reports its start, then shows or
// hides it after a delay. AdsTimer counts unscaled time (1 s at most a frame)
// from the service's creation while bannerEnabled holds, and is never reset.
// Delay is firstBannerDelay until that has once run out (nodeFirstBanner goes
// to level 1, stored), then bannerDelay, both whole seconds. Past the delay the
// banner follows the no-ads node: a change of the wanted visibility is applied
// once the SDK has started.
//
// The start event: the bridge's Initialized when the bridge exists at creation,
// else the SDK's onInitialized, the same event raised before the bridge is
// made. A service created after the SDK has started hears neither and never
// loads its banner (create it with the global services).

#include "core/progression/ProgressionNode.h"
#include "core/remote/DvrReference.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Task.h"

namespace Monetisation::Ads {

class ServiceBanner : public engine::Component {
  BRIO_COMPONENT(ServiceBanner, engine::Component)

 public:
  static constexpr const char* kPlacement = "default";
  static constexpr double kLoadDelaySeconds = 1.0;

  engine::Ref<Core::Progression::ProgressionNode> nodeNoAds;
  engine::Ref<Core::Progression::ProgressionNode> nodeFirstBanner;
  Core::Remote::DvrReferenceInt firstBannerDelay;
  Core::Remote::DvrReferenceInt bannerDelay;
  Core::Remote::DvrReferenceBool bannerEnabled{{}, true};
  BRIO_FIELDS(nodeNoAds, nodeFirstBanner, firstBannerDelay, bannerDelay, bannerEnabled)

  static Core::DependencyManagement::SingleContainer<ServiceBanner>& Container() {
    return Core::DependencyManagement::BrioLocator::Single<ServiceBanner>();
  }

  float AdsTimer() const { return _adsTimer; }
  void SetAdsTimer(float seconds) { _adsTimer = seconds; }
  // Seconds before the banner: the first delay until it has once passed.
  int Delay() const;
  // The no-ads node is not above 0.
  bool AdsAllowed() const;
  // The visibility last applied to the banner.
  bool BannerVisible() const { return _bannerVisible; }
  // The load routine has called LoadAd.
  bool Loaded() const { return _loaded; }

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void OnZephyrInitialized();
  void Unsubscribe();
  static engine::Task<> LoadAfterDelay(engine::Ref<ServiceBanner> self, engine::CancelToken token);

  float _adsTimer = 0.f;
  bool _bannerVisible = false;
  bool _loaded = false;
  // Where the start handler went: the bridge's event, the SDK's, or nowhere.
  enum class Heard { None, Bridge, Events } _heard = Heard::None;
};

}  // namespace Monetisation::Ads
