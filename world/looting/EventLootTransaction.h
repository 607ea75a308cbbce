#pragma once
// EventLootTransaction: one change of the player's money, for analytics.
// ResultBalance is the kind's balance after the change (after the whole
// payment, for a price of several entries).

#include <optional>
#include <string>
#include <utility>

#include "core/analytics/AnalyticsRecord.h"
#include "engine/Ref.h"
#include "world/looting/LootableDefinition.h"

namespace World::Looting {

enum class LootTransactionType { Get = 0, Spend = 1 };

enum class LootTransactionReason {
  Rewarded = 0,     // after a rewarded video; the reference is the ad impression id
  Iap = 1,          // by a shop product; the reference is "transactionId"
  Progression = 2,  // player level rewards, achievements
  Other = 3,        // looting, daily actions, exchanges, every payment
};

class EventLootTransaction final : public Core::Analytics::AnalyticsRecord {
  BRIO_ANALYTICS_RECORD(EventLootTransaction)

 public:
  static constexpr const char* kSourceType = "sourceType";
  static constexpr const char* kSourceId = "sourceId";

  LootTransactionType Type;
  engine::Ref<LootableDefinition> Definition;
  int Amount;
  int ResultBalance;
  LootTransactionReason Reason;
  std::optional<std::string> ReasonReference;  // none when absent
  std::string SourceType;
  std::string SourceId;

  EventLootTransaction(LootTransactionType type, engine::Ref<LootableDefinition> definition, int amount,
                       int resultBalance, LootTransactionReason reason, std::optional<std::string> reasonReference,
                       std::string sourceType, std::string sourceId)
      : Type(type),
        Definition(definition),
        Amount(amount),
        ResultBalance(resultBalance),
        Reason(reason),
        ReasonReference(std::move(reasonReference)),
        SourceType(std::move(sourceType)),
        SourceId(std::move(sourceId)) {}
};

}  // namespace World::Looting
