#pragma once
// EventBoosterOffer: a booster offer in the world has paid out.

#include <string>
#include <utility>

#include "core/analytics/AnalyticsRecord.h"

namespace Core::Analytics {

class EventBoosterOffer : public AnalyticsRecord {
  BRIO_ANALYTICS_RECORD(EventBoosterOffer)

 public:
  explicit EventBoosterOffer(std::string boosterName) : boosterName_(std::move(boosterName)) {}

  // The booster asset's name.
  const std::string& BoosterName() const { return boosterName_; }

 private:
  std::string boosterName_;
};

}  // namespace Core::Analytics
