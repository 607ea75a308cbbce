#pragma once
// LevelTracker: reports a level scene the first time the player's run reaches
// it in rising order. When it starts, Level is bound to the stored "__MaxLevel"
// (0 on a fresh install); a curLevel above it is stored and sent as
// EventLevelTracker. A level not above the stored maximum is never reported again.
//
// The analytics service is required: without it the start fails with the
// locator's error, before anything is stored, so the level is reported on a
// later start instead of being lost.

#include "core/mvvm/ObservableData.h"
#include "engine/Component.h"
#include "engine/Fields.h"

namespace Monetisation::Analytics {

class LevelTracker : public engine::Component {
  BRIO_COMPONENT(LevelTracker, engine::Component)

 public:
  static constexpr const char* kMaxLevelKey = "__MaxLevel";

  int curLevel = 0;
  BRIO_FIELDS(curLevel)

  // The highest level reported so far (stored).
  Core::MVVM::ObservableData<int> Level{0};

 protected:
  void OnStart() override;
};

}  // namespace Monetisation::Analytics
