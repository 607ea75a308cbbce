#pragma once
// EventQuestCompleted: a quest with an analytics step was completed. Scene is
// the quest's own scene number, which need not be the loaded level.

#include <string>
#include <utility>

#include "core/analytics/AnalyticsRecord.h"

namespace Core::Analytics {

class EventQuestCompleted : public AnalyticsRecord {
  BRIO_ANALYTICS_RECORD(EventQuestCompleted)

 public:
  EventQuestCompleted(int scene, int step, std::string name) : scene_(scene), step_(step), name_(std::move(name)) {}

  int Scene() const { return scene_; }
  int Step() const { return step_; }
  const std::string& Name() const { return name_; }

 private:
  int scene_;
  int step_;
  std::string name_;
};

}  // namespace Core::Analytics
