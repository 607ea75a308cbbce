/*
 * Stands in for the ad SDK at both ends of the reporting: providers in front, a recorder behind.
 * Loads answer true at once, shows and hides do nothing, and no event follows from either, so a
 * test decides what happens and when. The event accessors return references to public fields,
 * which lets the reporting subscribe through the interface while the test raises the same object
 * through the field. What the reporting then sends ends up in the recorder's vectors in order of
 * arrival.
 */
#pragma once
// Providers whose events the test raises itself (on the main thread or its own),
// and an analytics back-end that keeps what was tracked.

#include <memory>
#include <string>
#include <vector>

#include "sdk/ads/AdProviders.h"
#include "sdk/ads/analytics/AdEvents.h"
#include "sdk/ads/analytics/AdsAnalytics.h"
#include "sdk/core/facades/AnalyticsEvent.h"

namespace brio::testing::ads {

using namespace Zephyr::Sdk::Ads;
using ZephyrGames::ZephyrKit::AdRevenueData;
template <class... A>
using Ev = Zephyr::Sdk::Ads::AdEvent<A...>;

// The unit id is the same for every instance, so tests tell ads apart by placement alone.
struct Info final : IAdInfo {
  explicit Info(std::string p) : placement(std::move(p)) {}
  std::string AdUnitId() const override { return "unit"; }
  std::string PlacementName() const override { return placement; }
  std::string placement;
};
inline AdInfoPtr At(std::string placement) { return std::make_shared<Info>(std::move(placement)); }

// Left open for reuse: besides being the rewarded provider, it serves FakeInterstitial as a
// ready-made set of event fields.
struct FakeFullScreen : IRewardedAdProvider {
  engine::Task<> InitializeAsync() override { co_return; }
  bool CanShowAd(const std::string&) override { return true; }
  void ShowAd(const std::string&, const std::string&) override {}
  engine::Task<bool> LoadAdAsync(const std::string&) override { co_return true; }
  Ev<const AdInfoPtr&>& AdLoaded() override { return loaded; }
  Ev<const AdInfoPtr&>& AdLoadFailed() override { return loadFailed; }
  Ev<const AdInfoPtr&>& AdShown() override { return shown; }
  Ev<const AdInfoPtr&>& AdShowFailed() override { return showFailed; }
  Ev<const AdInfoPtr&>& AdHidden() override { return hidden; }
  Ev<const AdInfoPtr&>& AdClicked() override { return clicked; }
  Ev<const AdRevenueData&>& AdRevenuePaid() override { return revenue; }
  Ev<const AdInfoPtr&, const AdRewardPtr&>& AdRewardEarned() override { return reward; }
  // Showing an ad raises none of these; a test that wants a shown ad has to raise the field
  // itself.
  Ev<const AdInfoPtr&> loaded, loadFailed, shown, showFailed, hidden, clicked;
  Ev<const AdRevenueData&> revenue;
  Ev<const AdInfoPtr&, const AdRewardPtr&> reward;
};

struct FakeInterstitial final : IInterstitialAdProvider {
  // Only the event fields of this member are used. Its reward event has no accessor in this
  // struct, so raising it would reach nobody who subscribed through the interstitial interface.
  FakeFullScreen e;
  engine::Task<> InitializeAsync() override { co_return; }
  bool CanShowAd(const std::string&) override { return true; }
  void ShowAd(const std::string&, const std::string&) override {}
  engine::Task<bool> LoadAdAsync(const std::string&) override { co_return true; }
  Ev<const AdInfoPtr&>& AdLoaded() override { return e.loaded; }
  Ev<const AdInfoPtr&>& AdLoadFailed() override { return e.loadFailed; }
  Ev<const AdInfoPtr&>& AdShown() override { return e.shown; }
  Ev<const AdInfoPtr&>& AdShowFailed() override { return e.showFailed; }
  Ev<const AdInfoPtr&>& AdHidden() override { return e.hidden; }
  Ev<const AdInfoPtr&>& AdClicked() override { return e.clicked; }
  Ev<const AdRevenueData&>& AdRevenuePaid() override { return e.revenue; }
};

struct FakeBanner final : IBannerAdProvider {
  engine::Task<> InitializeAsync() override { co_return; }
  bool CanShowAd(const std::string&) override { return true; }
  void ShowAd(const std::string&) override {}
  void HideAd(const std::string&) override {}
  void DestroyAd(const std::string&) override {}
  // A null style is the answer for any id, so code that reads the style through this fake has to
  // check it first.
  std::shared_ptr<const IReadOnlyBannerStyle> GetAdStyle(const std::string&) override { return nullptr; }
  void SetAdStyle(const std::string&, const IReadOnlyBannerStyle&) override {}
  engine::Task<bool> LoadAdAsync(const std::string&, const std::string&, const IReadOnlyBannerStyle&) override {
    co_return true;
  }
  RectInt GetAdRect(const std::string&) override { return {}; }
  Ev<const AdInfoPtr&>& AdLoaded() override { return loaded; }
  Ev<const AdInfoPtr&>& AdLoadFailed() override { return loadFailed; }
  Ev<const AdInfoPtr&>& AdClicked() override { return clicked; }
  Ev<const AdRevenueData&>& AdRevenuePaid() override { return revenue; }
  Ev<const AdInfoPtr&> loaded, loadFailed, clicked;
  Ev<const AdRevenueData&> revenue;
};

// Only the banner facade's events matter to the reporting.
struct FakeBannerAds final : IBannerAds, IBannerAdEvents {
  // One object is both the facade and its event source, so the reference is valid as long as the
  // facade is.
  IBannerAdEvents& Events() override { return *this; }
  IBannerStyle& AdStyle() override { return style; }
  void LoadAd(const std::string&) override {}
  void ShowAd() override {}
  void HideAd() override {}
  RectInt GetAdRect() override { return {}; }
  void DestroyAd() override {}
  Ev<const AdInfoPtr&>& AdLoaded() override { return loaded; }
  Ev<const AdInfoPtr&>& AdLoadFailed() override { return loadFailed; }
  BannerStyle style;
  Ev<const AdInfoPtr&> loaded, loadFailed;
};

// For an event that is not an ad event, data stays JSON null, which differs from an empty object.
struct Tracked {
  std::string name;
  std::string category;
  nlohmann::ordered_json data;  // ad events only
};

struct TrackedRecorder : ZephyrGames::ZephyrKit::AnalyticsBase {
  std::vector<Tracked> events;
  std::vector<AdRevenueData> revenue;
  // The event arrives as a reference to its base, so the cast finds out whether it carries ad
  // data; name, category and data are copied because the record outlives the call.
  void TrackEvent(const ZephyrGames::ZephyrKit::AnalyticsEvent& e) override {
    Tracked t{e.EventName(), e.EventCategory, nullptr};
    if (const auto* ad = dynamic_cast<const ZephyrGames::ZephyrKit::Internal::Analytics::AdEvent*>(&e)) t.data = ad->Data();
    events.push_back(std::move(t));
  }
  void TrackAdRevenue(const AdRevenueData& r) override { revenue.push_back(r); }
  // Returns the names in tracking order, so a single comparison checks which events were sent, how
  // often and in what sequence.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& t : events) out.push_back(t.name);
    return out;
  }
};

}  // namespace brio::testing::ads
