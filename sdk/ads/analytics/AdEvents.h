/*
 * Models each ad report as a small class that can give itself as ordered JSON and as a
 * design-event id. AdEvent holds the shared fields and fixes how the JSON is put together; the
 * rewarded, interstitial and banner bases add what their family shares, and the final classes
 * supply mainly the strings that tell them apart. AdsAnalytics creates the events with the level
 * and times already read, so an event looks nothing up later.
 */
#pragma once
// The tracked ad events. Each event's name is its class name turned into
// snake_case by ToSnakeCase, and each lists its own data members, in order,
// under names made by the same rule (there is no reflection to find them).

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sdk/core/facades/AnalyticsEvent.h"

namespace ZephyrGames::ZephyrKit::Internal::Analytics {

// Lower case, with "_" before an upper-case letter (but the first) that follows
// a lower-case letter, or that follows a letter and comes before a lower-case
// one: "UserTriesToShowAnAd" -> "user_tries_to_show_an_ad".
std::string ToSnakeCase(std::string_view name);

// The design-event form: the event id and an optional value.
struct GameAnalyticsDesignEvent {
  std::string Id;
  // Set by the first-time events, which carry gameplay seconds; the other events leave it empty.
  std::optional<double> Value;
  friend bool operator==(const GameAnalyticsDesignEvent&, const GameAnalyticsDesignEvent&) = default;
};

using EventData = nlohmann::ordered_json;

// Base of the reports. A new event supplies ClassName and a design form, and overrides AddMembers
// if it has fields of its own; that override must call its direct base first, or the inherited
// members go missing from the JSON.
class AdEvent : public AnalyticsEvent {
 public:
  AdEvent(std::string placementName, std::string adType)
      : AnalyticsEvent("ad_event"), PlacementName(std::move(placementName)), AdType(std::move(adType)) {}

  // A hand-written literal that EventName derives the reported name from. Renaming the class alone
  // changes nothing in the reports, while editing the literal changes the event name.
  virtual std::string_view ClassName() const = 0;
  // Final, so that a derived class can change the name only through ClassName.
  std::string EventName() const final { return ToSnakeCase(ClassName()); }
  // The members, then the extra parameters, which replace members of the same name.
  EventData Data() const;
  virtual GameAnalyticsDesignEvent ToGameAnalyticsFormat() const = 0;

  // May be empty, since an event raised without ad info has no placement; the key is then reported
  // with an empty string rather than left out.
  std::string PlacementName;
  std::string AdType;
  std::optional<std::string> ImpressionId;  // always none: no impression ids are kept

 protected:
  // Each level adds its own members after its base's.
  virtual void AddMembers(EventData& data) const;
  // Takes the member name in its C++ spelling: "LevelId" is stored as "level_id". A new name goes
  // to the end of the object, and a name put twice keeps its first place with the later value.
  static void Put(EventData& data, std::string_view member, EventData value) {
    data[ToSnakeCase(member)] = std::move(value);
  }
};

// --- show reports of the facades ---

class UserTriesToShowAnAd final : public AdEvent {
 public:
  // The ad type is passed in because this report serves more than one kind of ad, whereas the
  // family bases below fix theirs.
  UserTriesToShowAnAd(std::string placement, std::string adType, int levelId)
      : AdEvent(std::move(placement), std::move(adType)), LevelId(levelId) {}
  std::string_view ClassName() const override { return "UserTriesToShowAnAd"; }
  GameAnalyticsDesignEvent ToGameAnalyticsFormat() const override;
  int LevelId;

 protected:
  void AddMembers(EventData& data) const override;
};

// Has the same fields and id layout as UserTriesToShowAnAd, so the two can be compared part by
// part; only the leading name differs, as in "AdProviderShowRequest:interstitial:Menu:4".
class AdProviderShowRequest final : public AdEvent {
 public:
  AdProviderShowRequest(std::string placement, std::string adType, int levelId)
      : AdEvent(std::move(placement), std::move(adType)), LevelId(levelId) {}
  std::string_view ClassName() const override { return "AdProviderShowRequest"; }
  GameAnalyticsDesignEvent ToGameAnalyticsFormat() const override;
  int LevelId;

 protected:
  void AddMembers(EventData& data) const override;
};

class AdShowFailed final : public AdEvent {
 public:
  // The reason comes before the level in the arguments, although the fields are declared the other
  // way round. In the design id it stands between the ad type and the placement.
  AdShowFailed(std::string placement, std::string adType, std::string reason, int levelId)
      : AdEvent(std::move(placement), std::move(adType)), LevelId(levelId), Reason(std::move(reason)) {}
  std::string_view ClassName() const override { return "AdShowFailed"; }
  GameAnalyticsDesignEvent ToGameAnalyticsFormat() const override;
  int LevelId;
  std::string Reason;  // the AdUnavailableReason's name

 protected:
  void AddMembers(EventData& data) const override;
};

// --- rewarded ---

class RewardedAdEvent : public AdEvent {
 public:
  // The placement is copied into the base and moved only into RewardedAdName. The base is
  // initialised first, so moving it there would leave the name empty.
  RewardedAdEvent(std::string placement, int levelId)
      : AdEvent(placement, "rewarded_video"), LevelId(levelId), RewardedAdName(std::move(placement)) {}
  GameAnalyticsDesignEvent ToGameAnalyticsFormat() const override;
  // The level at the time the event was made; it is not refreshed when the event is written out.
  int LevelId;
  // Starts equal to PlacementName, so the JSON carries the same text under "placement_name" and
  // "rewarded_ad_name". The design id uses PlacementName.
  std::string RewardedAdName;

 protected:
  void AddMembers(EventData& data) const override;
  // "Rewarded:{kind}:{placement}:{level}"
  virtual std::string_view DesignKind() const = 0;
};

class RewardedAdSuggested final : public RewardedAdEvent {
 public:
  using RewardedAdEvent::RewardedAdEvent;
  std::string_view ClassName() const override { return "RewardedAdSuggested"; }
 protected:
  std::string_view DesignKind() const override { return "Suggested"; }
};
class RewardedAdOpened final : public RewardedAdEvent {
 public:
  using RewardedAdEvent::RewardedAdEvent;
  std::string_view ClassName() const override { return "RewardedAdOpened"; }
 protected:
  std::string_view DesignKind() const override { return "Opened"; }
};
// The design kind is the shorter "Failed", while the event name stays "rewarded_ad_show_failed".
// No reason is carried, unlike in AdShowFailed.
class RewardedAdShowFailed final : public RewardedAdEvent {
 public:
  using RewardedAdEvent::RewardedAdEvent;
  std::string_view ClassName() const override { return "RewardedAdShowFailed"; }
 protected:
  std::string_view DesignKind() const override { return "Failed"; }
};
class RewardedAdClosed final : public RewardedAdEvent {
 public:
  using RewardedAdEvent::RewardedAdEvent;
  std::string_view ClassName() const override { return "RewardedAdClosed"; }
 protected:
  std::string_view DesignKind() const override { return "Closed"; }
};
// Sent for each earned reward, whereas the first-time events below are sent in addition and need a
// placement. With an empty placement at level 7 the id is "Rewarded:Taken::7".
class RewardedAdTaken final : public RewardedAdEvent {
 public:
  using RewardedAdEvent::RewardedAdEvent;
  std::string_view ClassName() const override { return "RewardedAdTaken"; }
 protected:
  std::string_view DesignKind() const override { return "Taken"; }
};

// "Rewarded:{prefix}" + placement, valued with the gameplay seconds.
class RewardedAdFirstTaken : public RewardedAdEvent {
 public:
  // The level still reaches the JSON through the base, although this form's design id omits it.
  RewardedAdFirstTaken(std::string placement, int levelId, long long gameplaySeconds)
      : RewardedAdEvent(std::move(placement), levelId), GameplaySeconds(gameplaySeconds) {}
  GameAnalyticsDesignEvent ToGameAnalyticsFormat() const override;
  long long GameplaySeconds;

 protected:
  void AddMembers(EventData& data) const override;
};
// Reports the first reward for a placement within the lifetime of one AdsAnalytics object, which
// remembers the placements in memory.
class RewardedAdFirstTakenSession final : public RewardedAdFirstTaken {
 public:
  using RewardedAdFirstTaken::RewardedAdFirstTaken;
  std::string_view ClassName() const override { return "RewardedAdFirstTakenSession"; }
 protected:
  std::string_view DesignKind() const override { return "FirstWatchedSession"; }
};
// Reports the first reward for a placement across runs, guarded by a stored preference. Its kind
// is "FirstWatched", without the "Ever" of the class name.
class RewardedAdFirstTakenEver final : public RewardedAdFirstTaken {
 public:
  using RewardedAdFirstTaken::RewardedAdFirstTaken;
  std::string_view ClassName() const override { return "RewardedAdFirstTakenEver"; }
 protected:
  std::string_view DesignKind() const override { return "FirstWatched"; }
};

// --- interstitial ---

class InterstitialAdEvent : public AdEvent {
 public:
  // As in the rewarded base, the placement is copied first and moved last, so both fields hold the
  // text.
  InterstitialAdEvent(std::string placement, int levelId)
      : AdEvent(placement, "interstitial"), LevelId(levelId), InterstitialAdName(std::move(placement)) {}
  GameAnalyticsDesignEvent ToGameAnalyticsFormat() const override;
  int LevelId;
  std::string InterstitialAdName;

 protected:
  void AddMembers(EventData& data) const override;
  // "Interstitials:{kind}:{placement}:{level}"
  virtual std::string_view DesignKind() const = 0;
};

// Stands for a finished load, not for a show: AdsAnalytics sends it when the provider raises
// AdLoaded.
class InterstitialAdReady final : public InterstitialAdEvent {
 public:
  using InterstitialAdEvent::InterstitialAdEvent;
  std::string_view ClassName() const override { return "InterstitialAdReady"; }
 protected:
  std::string_view DesignKind() const override { return "Ready"; }
};
class InterstitialAdLoadFailed final : public InterstitialAdEvent {
 public:
  using InterstitialAdEvent::InterstitialAdEvent;
  std::string_view ClassName() const override { return "InterstitialAdLoadFailed"; }
 protected:
  std::string_view DesignKind() const override { return "LoadFailed"; }
};
// Sent from the watched-ad handler rather than by plain forwarding, so it comes together with the
// counter updates.
class InterstitialAdShowSucceeded final : public InterstitialAdEvent {
 public:
  using InterstitialAdEvent::InterstitialAdEvent;
  std::string_view ClassName() const override { return "InterstitialAdShowSucceeded"; }
 protected:
  std::string_view DesignKind() const override { return "ShowSucceeded"; }
};
class InterstitialAdShowFailed final : public InterstitialAdEvent {
 public:
  using InterstitialAdEvent::InterstitialAdEvent;
  std::string_view ClassName() const override { return "InterstitialAdShowFailed"; }
 protected:
  std::string_view DesignKind() const override { return "ShowFailed"; }
};
class InterstitialAdClosed final : public InterstitialAdEvent {
 public:
  using InterstitialAdEvent::InterstitialAdEvent;
  std::string_view ClassName() const override { return "InterstitialAdClosed"; }
 protected:
  std::string_view DesignKind() const override { return "Closed"; }
};
class InterstitialAdClicked final : public InterstitialAdEvent {
 public:
  using InterstitialAdEvent::InterstitialAdEvent;
  std::string_view ClassName() const override { return "InterstitialAdClicked"; }
 protected:
  std::string_view DesignKind() const override { return "Clicked"; }
};
// Unlike its rewarded counterpart it derives straight from the family base and keeps the level in
// the design id. There is no per-session version for interstitials.
class InterstitialAdFirstWatchedEver final : public InterstitialAdEvent {
 public:
  InterstitialAdFirstWatchedEver(std::string placement, int levelId, long long gameplaySeconds)
      : InterstitialAdEvent(std::move(placement), levelId), GameplaySeconds(gameplaySeconds) {}
  std::string_view ClassName() const override { return "InterstitialAdFirstWatchedEver"; }
  GameAnalyticsDesignEvent ToGameAnalyticsFormat() const override;
  long long GameplaySeconds;

 protected:
  void AddMembers(EventData& data) const override;
  std::string_view DesignKind() const override { return "FirstWatched"; }
};

// --- banner ---

class BannerAdEvent : public AdEvent {
 public:
  // Takes no level, so banner events are built from the placement alone. AdsAnalytics::Track tests
  // for this base to pick the matching constructor call, so a banner event that did not derive
  // from it would be given a level as well.
  explicit BannerAdEvent(std::string placement) : AdEvent(std::move(placement), "banner") {}
};

class BannerAdLoadFailed final : public BannerAdEvent {
 public:
  using BannerAdEvent::BannerAdEvent;
  std::string_view ClassName() const override { return "BannerAdLoadFailed"; }
  // A fixed id: the placement appears in the JSON but not here.
  GameAnalyticsDesignEvent ToGameAnalyticsFormat() const override { return {"Banners:LoadFailed", std::nullopt}; }
};
class BannerAdClicked final : public BannerAdEvent {
 public:
  using BannerAdEvent::BannerAdEvent;
  std::string_view ClassName() const override { return "BannerAdClicked"; }
  GameAnalyticsDesignEvent ToGameAnalyticsFormat() const override { return {"Banners:Clicked", std::nullopt}; }
};

}  // namespace ZephyrGames::ZephyrKit::Internal::Analytics
