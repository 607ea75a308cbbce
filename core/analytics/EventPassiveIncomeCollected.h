#pragma once
// EventPassiveIncomeCollected: a venue's passive income was collected, doubled
// after a rewarded video when IsRewarded.

#include "core/analytics/AnalyticsRecord.h"

namespace Core::Analytics {

class EventPassiveIncomeCollected final : public AnalyticsRecord {
  BRIO_ANALYTICS_RECORD(EventPassiveIncomeCollected)

 public:
  EventPassiveIncomeCollected(int amount, bool isRewarded) : Amount(amount), IsRewarded(isRewarded) {}

  int Amount;
  bool IsRewarded;
};

}  // namespace Core::Analytics
