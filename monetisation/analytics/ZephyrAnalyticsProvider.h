#pragma once
// ZephyrAnalyticsProvider: the game's one analytics provider. It turns each
// record it knows into calls of the SDK's analytics facade, testing the record's
// type in a fixed order and acting on the first match (a class record matches
// its subclasses too); any other record is ignored, and inside the editor
// nothing is sent. Scene is the scene manager's Current (required; its error,
// like the SDK's, is logged by ServiceBrioAnalytics for this provider only).
//
//   EventQuestCompleted          design event and checkpoint "QuestCompleted:Scene{0}:Step{1}_{2}"
//                                (the record's own scene, step and name)
//   EventNodeUpgraded            "NodeUpgraded:Scene{0}:{1}:Level{2}:Rewarded|Paid"
//   EventBotOffer                "RewardedOfferBot:Scene{0}"
//   EventBoosterOffer            "RewardedOfferBooster:Scene{0}:{1}"
//   EventMoneyOffer              "RewardedOfferMoney:Scene{0}:Level{1}:Ignore{2}:Rare|Common"
//   EventPassiveIncomeCollected  "PassiveIncomeCollected:Scene{0}:Amount{1}:Rewarded|Common"
//   EventLootTransaction         resource flow: Get a source, Spend a sink, amounts as floats,
//                                the reason through ResourceFlowReasonOf
//   EventLevelTracker            level completed (for a level above 0), then level started
//   EventGameEnd                 game ended
//   EventRewardedSuggested       rewarded ad suggested
//
// Numbers are plain decimal.

#include "core/analytics/AAnalyticsProvider.h"
#include "sdk/core/facades/Analytics.h"
#include "world/looting/EventLootTransaction.h"

namespace Monetisation::Analytics {

// {RewardedVideoAd, InAppPurchase, Progression, Other} for the reasons 0..3;
// Obsolete for any other value, negative ones included.
ZephyrGames::ZephyrKit::ResourceFlowReason ResourceFlowReasonOf(World::Looting::LootTransactionReason reason);

class ZephyrAnalyticsProvider : public Core::Analytics::AAnalyticsProvider {
  BRIO_COMPONENT(ZephyrAnalyticsProvider, Core::Analytics::AAnalyticsProvider)

 public:
  void Send(const Core::Analytics::AnalyticsRecord& payload) override;
};

}  // namespace Monetisation::Analytics
