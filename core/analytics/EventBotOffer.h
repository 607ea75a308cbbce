#pragma once
// EventBotOffer: a fixed booster zone has paid out.

#include "core/analytics/AnalyticsRecord.h"

namespace Core::Analytics {

class EventBotOffer : public AnalyticsRecord {
  BRIO_ANALYTICS_RECORD(EventBotOffer)

 public:
  EventBotOffer() = default;
};

}  // namespace Core::Analytics
