/*
 * Builds two separate reports from one ad event: a JSON object and a colon-separated design id.
 * Data starts with an empty object, lets the AddMembers overrides fill it from base to leaf, then
 * lays the extra parameters on top. The design form is made straight from the fields, not from
 * that object, so a member added to one form does not show up in the other.
 */
#include "sdk/ads/analytics/AdEvents.h"

#include <cctype>

#include "sdk/core/foundation/Format.h"

namespace ZephyrGames::ZephyrKit::Internal::Analytics {

using Zephyr::Sdk::Foundation::Format;

std::string ToSnakeCase(std::string_view name) {
  // The character tests take an unsigned char because passing a negative char value to them is
  // undefined, which a byte outside ASCII can be.
  auto upper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
  auto lower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  std::string out;
  out.reserve(name.size() + 8);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // The look-ahead splits a run of capitals before its last letter: in "ABTest" the B gets no
    // underscore, as a capital follows it, but the T does, as "e" follows, giving "ab_test". A
    // digit starts no word, so "Level2Up" becomes "level2up".
    if (i > 0 && upper(c)) {
      const char before = name[i - 1];
      const bool afterLower = lower(before);
      const bool wordStart = letter(before) && i + 1 < name.size() && lower(name[i + 1]);
      if (afterLower || wordStart) out += '_';
    }
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

EventData AdEvent::Data() const {
  EventData data = EventData::object();
  AddMembers(data);
  // Extra keys are used as given, without the snake_case rule, so one replaces a member only when
  // it is spelled like "level_id". A replaced member keeps its place in the order.
  for (const auto& [key, value] : ExtraParameters) data[key] = value;
  return data;
}

void AdEvent::AddMembers(EventData& data) const {
  Put(data, "PlacementName", PlacementName);
  Put(data, "AdType", AdType);
  // An absent id is written as JSON null, so the key is there in either case.
  Put(data, "ImpressionId", ImpressionId ? EventData(*ImpressionId) : EventData(nullptr));
}

void UserTriesToShowAnAd::AddMembers(EventData& data) const {
  AdEvent::AddMembers(data);
  Put(data, "LevelId", LevelId);
}
GameAnalyticsDesignEvent UserTriesToShowAnAd::ToGameAnalyticsFormat() const {
  return {Format("UserTriesToShowAnAd:{0}:{1}:{2}", AdType, PlacementName, LevelId), std::nullopt};
}

void AdProviderShowRequest::AddMembers(EventData& data) const {
  AdEvent::AddMembers(data);
  Put(data, "LevelId", LevelId);
}
GameAnalyticsDesignEvent AdProviderShowRequest::ToGameAnalyticsFormat() const {
  return {Format("AdProviderShowRequest:{0}:{1}:{2}", AdType, PlacementName, LevelId), std::nullopt};
}

void AdShowFailed::AddMembers(EventData& data) const {
  AdEvent::AddMembers(data);
  Put(data, "LevelId", LevelId);
  Put(data, "Reason", Reason);
}
GameAnalyticsDesignEvent AdShowFailed::ToGameAnalyticsFormat() const {
  return {Format("AdShowFailed:{0}:{1}:{2}:{3}", AdType, Reason, PlacementName, LevelId), std::nullopt};
}

void RewardedAdEvent::AddMembers(EventData& data) const {
  AdEvent::AddMembers(data);
  Put(data, "LevelId", LevelId);
  Put(data, "RewardedAdName", RewardedAdName);
}
GameAnalyticsDesignEvent RewardedAdEvent::ToGameAnalyticsFormat() const {
  return {Format("Rewarded:{0}:{1}:{2}", DesignKind(), PlacementName, LevelId), std::nullopt};
}

void RewardedAdFirstTaken::AddMembers(EventData& data) const {
  RewardedAdEvent::AddMembers(data);
  Put(data, "GameplaySeconds", GameplaySeconds);
}
GameAnalyticsDesignEvent RewardedAdFirstTaken::ToGameAnalyticsFormat() const {
  // The level is left out here, unlike in the base form: placement "Shop" at 95 seconds gives
  // "Rewarded:FirstWatched:Shop" with value 95.0.
  return {"Rewarded:" + std::string(DesignKind()) + ":" + PlacementName, static_cast<double>(GameplaySeconds)};
}

void InterstitialAdEvent::AddMembers(EventData& data) const {
  AdEvent::AddMembers(data);
  Put(data, "LevelId", LevelId);
  Put(data, "InterstitialAdName", InterstitialAdName);
}
GameAnalyticsDesignEvent InterstitialAdEvent::ToGameAnalyticsFormat() const {
  return {Format("Interstitials:{0}:{1}:{2}", DesignKind(), PlacementName, LevelId), std::nullopt};
}

void InterstitialAdFirstWatchedEver::AddMembers(EventData& data) const {
  InterstitialAdEvent::AddMembers(data);
  Put(data, "GameplaySeconds", GameplaySeconds);
}
GameAnalyticsDesignEvent InterstitialAdFirstWatchedEver::ToGameAnalyticsFormat() const {
  // The base call reaches this class's DesignKind, so the id keeps its level, as in
  // "Interstitials:FirstWatched:Menu:4"; only the value is added.
  auto form = InterstitialAdEvent::ToGameAnalyticsFormat();
  form.Value = static_cast<double>(GameplaySeconds);
  return form;
}

}  // namespace ZephyrGames::ZephyrKit::Internal::Analytics
