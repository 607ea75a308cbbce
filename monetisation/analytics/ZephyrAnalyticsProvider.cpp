/*
 * Translates the game's analytics records into SDK calls. Send stops in the editor, otherwise
 * reads the current scene and passes it with the record to Dispatch, which finds the record's
 * concrete type and makes the matching call. Design events get their names from the Text builder,
 * loot transactions go through ResourceFlow and its reason mapping, and the level, game-end and ad
 * records call dedicated SDK functions. No state is kept between records.
 */
#include "monetisation/analytics/ZephyrAnalyticsProvider.h"

#include <array>
#include <string>

#include "core/analytics/EventBoosterOffer.h"
#include "core/analytics/EventBotOffer.h"
#include "core/analytics/EventMoneyOffer.h"
#include "core/analytics/EventNodeUpgraded.h"
#include "core/analytics/EventPassiveIncomeCollected.h"
#include "core/analytics/EventQuestCompleted.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Application.h"
#include "monetisation/ads/EventRewardedSuggested.h"
#include "monetisation/analytics/TrackerRecords.h"

namespace Monetisation::Analytics {

namespace {
namespace CA = Core::Analytics;
using ZephyrGames::ZephyrKit::ResourceFlowReason;
using ZephyrGames::ZephyrKit::ResourceFlowType;
using SdkAnalytics = ZephyrGames::ZephyrKit::Analytics;

// "Prefix" + scene, then each further part as it is given.
class Text {
 public:
  Text(std::string_view prefix, int scene) {
    s_.reserve(64);
    s_.append(prefix).append(std::to_string(scene));
  }
  // Returns the builder itself so that parts can be chained; text is appended unchanged, so
  // callers supply the ":" and "_" separators.
  Text& Add(std::string_view part) {
    s_.append(part);
    return *this;
  }
  Text& Add(int n) {
    s_.append(std::to_string(n));
    return *this;
  }
  const std::string& Str() const { return s_; }

 private:
  std::string s_;
};

void ResourceFlow(const World::Looting::EventLootTransaction& e) {
  // The currency is held by reference and may be gone; the flow is then still reported, with an
  // empty name.
  const auto* currency = e.Definition.TryGet();
  SdkAnalytics::ResourceFlowEvent(
      e.Type == World::Looting::LootTransactionType::Get ? ResourceFlowType::Source : ResourceFlowType::Sink,
      currency != nullptr ? currency->Name() : std::string(), static_cast<float>(e.Amount),
      static_cast<float>(e.ResultBalance), e.SourceType, e.SourceId, ResourceFlowReasonOf(e.Reason));
}

void Dispatch(const CA::AnalyticsRecord& payload, int scene) {
  // A new record type needs its own branch here, since a record that matches none falls through
  // without a call. A subclass of a type already tested must be placed before its base, or the
  // base's branch takes it.
  if (const auto* e = dynamic_cast<const CA::EventQuestCompleted*>(&payload)) {
    // The quest's own scene, not the loaded one.
    Text t("QuestCompleted:Scene", e->Scene());
    t.Add(":Step").Add(e->Step()).Add("_").Add(e->Name());
    SdkAnalytics::DesignEvent(t.Str());
    SdkAnalytics::Checkpoint(t.Str());
  } else if (const auto* e = dynamic_cast<const CA::EventNodeUpgraded*>(&payload)) {
    Text t("NodeUpgraded:Scene", scene);
    t.Add(":").Add(e->Name()).Add(":Level").Add(e->Level()).Add(e->Rewarded() ? ":Rewarded" : ":Paid");
    SdkAnalytics::DesignEvent(t.Str());
  } else if (dynamic_cast<const CA::EventBotOffer*>(&payload) != nullptr) {
    SdkAnalytics::DesignEvent(Text("RewardedOfferBot:Scene", scene).Str());
  } else if (const auto* e = dynamic_cast<const CA::EventBoosterOffer*>(&payload)) {
    SdkAnalytics::DesignEvent(Text("RewardedOfferBooster:Scene", scene).Add(":").Add(e->BoosterName()).Str());
  } else if (const auto* e = dynamic_cast<const CA::EventMoneyOffer*>(&payload)) {
    // Scene 2, reward level 3, ignore step 1 and a rare offer give
    // "RewardedOfferMoney:Scene2:Level3:Ignore1:Rare".
    Text t("RewardedOfferMoney:Scene", scene);
    t.Add(":Level").Add(e->RewardLevel()).Add(":Ignore").Add(e->IgnoreStep()).Add(e->IsRare() ? ":Rare" : ":Common");
    SdkAnalytics::DesignEvent(t.Str());
  } else if (const auto* e = dynamic_cast<const CA::EventPassiveIncomeCollected*>(&payload)) {
    Text t("PassiveIncomeCollected:Scene", scene);
    t.Add(":Amount").Add(e->Amount).Add(e->IsRewarded ? ":Rewarded" : ":Common");
    SdkAnalytics::DesignEvent(t.Str());
  } else if (const auto* e = dynamic_cast<const World::Looting::EventLootTransaction*>(&payload)) {
    ResourceFlow(*e);
  } else if (const auto* e = dynamic_cast<const EventLevelTracker*>(&payload)) {
    // Reaching level 5 sends a completion and then the start of 5. Level 0 has no level before it,
    // so only its start is sent.
    if (e->Level > 0) SdkAnalytics::LevelCompleted();
    SdkAnalytics::LevelStarted(e->Level);
  } else if (dynamic_cast<const EventGameEnd*>(&payload) != nullptr) {
    SdkAnalytics::GameEnded();
  } else if (const auto* e = dynamic_cast<const Monetisation::Ads::EventRewardedSuggested*>(&payload)) {
    SdkAnalytics::RewardedAdSuggested(e->PlacementId);
  }
}

}  // namespace

ResourceFlowReason ResourceFlowReasonOf(World::Looting::LootTransactionReason reason) {
  static constexpr std::array<ResourceFlowReason, 4> kTable{ResourceFlowReason::RewardedVideoAd,
                                                            ResourceFlowReason::InAppPurchase,
                                                            ResourceFlowReason::Progression, ResourceFlowReason::Other};
  // The order of the table is the mapping: reason 2 gives Progression, while 4 or -1 fails the
  // range check and gives Obsolete. A new or reordered reason must be matched in the table, and
  // the check must stay ahead of the indexing.
  const int index = static_cast<int>(reason);
  return index >= 0 && index < static_cast<int>(kTable.size()) ? kTable[static_cast<std::size_t>(index)]
                                                                : ResourceFlowReason::Obsolete;
}

void ZephyrAnalyticsProvider::Send(const Core::Analytics::AnalyticsRecord& payload) {
  // Tested before the scene manager is resolved, so an editor run does not need one here.
  if (engine::Application::IsEditor()) return;
  // Resolved for every record, including those whose branch does not use the scene, so without a
  // scene manager none of them reaches Dispatch.
  const int scene = Core::Services::ServiceSceneManager::Container().Resolve()->Current.Value();
  Dispatch(payload, scene);
}

}  // namespace Monetisation::Analytics
