/*
 * Every recorded report is formatted into one string and appended to a shared call list, in the
 * order the controllers made them. Install puts a single instance behind the analytics factory and
 * starts the analytics, and the test keeps the returned pointer to read that list.
 */
#pragma once
// A stand-in for the SDK's ad reporting that keeps the controllers' show
// reports as "tries:type/placement", "refused:type/placement:Reason" and
// "request:type/placement".

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/ads/AdShowReporting.h"
#include "sdk/core/facades/Analytics.h"

namespace brio::testing::ads {

struct ShowReports final : ZephyrGames::ZephyrKit::IAdsAnalytics, Zephyr::Sdk::Ads::IAdShowReporting {
  using EventId = ZephyrGames::ZephyrKit::EventId;
  // Returns an id but leaves no entry, so suggestions do not disturb expected call lists.
  EventId RewardedAdSuggested(const std::string&, const ZephyrGames::ZephyrKit::ExtraParameters&) override {
    return EventId::New();
  }
  // The type comes first in the text although it is the second argument: placement "shop" and type
  // "banner" give "tries:banner/shop".
  EventId UserTriesToShowAnAd(const std::string& placement, std::string_view type) override {
    return Add("tries:" + std::string(type) + "/" + placement);
  }
  EventId AdShowFailed(const std::string& placement, Zephyr::Sdk::Ads::AdUnavailableReason reason,
                       std::string_view type) override {
    return Add("refused:" + std::string(type) + "/" + placement + ":" +
               std::string(Zephyr::Sdk::Ads::AdUnavailableReasonName(reason)));
  }
  EventId AdProviderShowRequest(const std::string& placement, std::string_view type) override {
    return Add("request:" + std::string(type) + "/" + placement);
  }
  EventId Add(std::string what) {
    calls.push_back(std::move(what));
    return EventId::New();
  }

  // Makes a new one the world's ad reporting.
  static std::shared_ptr<ShowReports> Install() {
    auto reports = std::make_shared<ShowReports>();
    // The factory is set before Initialize. It ignores its arguments and captures the shared
    // pointer, so it hands out this same instance each time and keeps it alive.
    ZephyrGames::ZephyrKit::Analytics::SetAdsAnalyticsFactory(
        [reports](auto, auto) -> std::shared_ptr<ZephyrGames::ZephyrKit::IAdsAnalytics> { return reports; });
    ZephyrGames::ZephyrKit::Analytics::Initialize();
    return reports;
  }

  std::vector<std::string> calls;
};

}  // namespace brio::testing::ads
