/*
 * Stands in for the whole facade without a provider, config or engine: queries return fields a
 * test can set, and commands do nothing but append a line to one shared list, which gives their
 * order across the formats. Events are plain members, raised by the test itself when it wants the
 * code above to react.
 */
#pragma once
// A recording stand-in of the ads facade for the tests of what sits above it.

#include <string>
#include <vector>

#include "sdk/ads/IAdverts.h"

namespace brio::testing::ads {

using namespace Zephyr::Sdk::Ads;

// One object implements both event interfaces, so a getter they share returns the same event
// whichever interface the subscriber came through.
struct FakeEvents final : IRewardedAdEvents, IBannerAdEvents {
  AdEvent<const AdInfoPtr&, bool>& AdAvailabilityChanged() override { return availability; }
  AdEvent<const AdInfoPtr&>& AdShown() override { return shown; }
  AdEvent<const AdInfoPtr&>& AdShowFailed() override { return showFailed; }
  AdEvent<const AdInfoPtr&>& AdHidden() override { return hidden; }
  AdEvent<const AdInfoPtr&, const AdRewardPtr&>& AdRewardEarned() override { return reward; }
  AdEvent<const AdInfoPtr&>& AdLoaded() override { return loaded; }
  AdEvent<const AdInfoPtr&>& AdLoadFailed() override { return loadFailed; }
  AdEvent<const AdInfoPtr&, bool> availability;
  AdEvent<const AdInfoPtr&> shown, showFailed, hidden, loaded, loadFailed;
  AdEvent<const AdInfoPtr&, const AdRewardPtr&> reward;
};

// Every call is written to `calls` as "<format>.<member>(<argument>)".
struct FakeAdverts final : IAdverts {
  struct FullScreen final : IRewardedAds, IInterstitialAds {
    FullScreen(std::vector<std::string>& c, std::string n) : calls(c), name(std::move(n)) {}
    FakeEvents& Events() override { return events; }
    // The comma operator records the query first and then yields the field, so even reading
    // availability leaves an entry that expected lists must include.
    bool IsAdAvailable() override { return calls.push_back(name + ".IsAdAvailable()"), available; }
    bool IsHighValueAdAvailable() override { return calls.push_back(name + ".IsHighValueAdAvailable()"), highValue; }
    void ShowAd(const std::string& placement) override { calls.push_back(name + ".ShowAd(" + placement + ")"); }
    std::vector<std::string>& calls;
    std::string name;
    FakeEvents events;
    bool available = true, highValue = true;
  };
  struct Banner final : IBannerAds {
    explicit Banner(std::vector<std::string>& c) : calls(c) {}
    FakeEvents& Events() override { return events; }
    // Events, AdStyle and GetAdRect leave no entry in the list; a style change is checked by
    // reading style.
    IBannerStyle& AdStyle() override { return style; }
    void LoadAd(const std::string& placement) override { calls.push_back("Banner.LoadAd(" + placement + ")"); }
    void ShowAd() override { calls.push_back("Banner.ShowAd()"); }
    void HideAd() override { calls.push_back("Banner.HideAd()"); }
    RectInt GetAdRect() override { return rect; }
    void DestroyAd() override { calls.push_back("Banner.DestroyAd()"); }
    std::vector<std::string>& calls;
    FakeEvents events;
    BannerStyle style;
    RectInt rect{0, 0, 1080, 150};
  };

  IRewardedAds& Rewarded() override { return rewarded; }
  IInterstitialAds& Interstitial() override { return interstitial; }
  IBannerAds& Banner() override { return banner; }

  // The nested fakes hold references to this list, so a copy of the object would go on writing
  // into the original's list.
  std::vector<std::string> calls;
  FullScreen rewarded{calls, "Rewarded"};
  FullScreen interstitial{calls, "Interstitial"};
  // The struct keyword is needed because the member function Banner() hides the type of the same
  // name.
  struct Banner banner{calls};
};

}  // namespace brio::testing::ads
