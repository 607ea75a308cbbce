#pragma once
// EventNodeUpgraded: a progression node's level changed (to Level), maybe for a
// watched rewarded video.

#include <string>
#include <utility>

#include "core/analytics/AnalyticsRecord.h"

namespace Core::Analytics {

class EventNodeUpgraded final : public AnalyticsRecord {
  BRIO_ANALYTICS_RECORD(EventNodeUpgraded)

 public:
  EventNodeUpgraded(std::string name, int level, bool rewarded)
      : name_(std::move(name)), level_(level), rewarded_(rewarded) {}

  const std::string& Name() const { return name_; }
  int Level() const { return level_; }
  bool Rewarded() const { return rewarded_; }

 private:
  std::string name_;
  int level_;
  bool rewarded_;
};

}  // namespace Core::Analytics
