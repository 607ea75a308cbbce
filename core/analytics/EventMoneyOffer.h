#pragma once
// EventMoneyOffer: a money offer in the world has paid out. RewardLevel is the
// level of its reward-amount node, IgnoreStep how often it was walked past.

#include "core/analytics/AnalyticsRecord.h"

namespace Core::Analytics {

class EventMoneyOffer : public AnalyticsRecord {
  BRIO_ANALYTICS_RECORD(EventMoneyOffer)

 public:
  EventMoneyOffer(int rewardLevel, int ignoreStep, bool isRare)
      : rewardLevel_(rewardLevel), ignoreStep_(ignoreStep), isRare_(isRare) {}

  int RewardLevel() const { return rewardLevel_; }
  int IgnoreStep() const { return ignoreStep_; }
  bool IsRare() const { return isRare_; }

 private:
  int rewardLevel_;
  int ignoreStep_;
  bool isRare_;
};

}  // namespace Core::Analytics
