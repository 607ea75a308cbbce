#pragma once
// GameEndTracker: sends EventGameEnd once per installation, when the quest
// queue's step node reaches gameEndStep. Done is bound to the stored
// "__GameDone" on creation; the node's level is then heard at once, so a game
// already at or past the end step reports on its first start.
//
// The analytics service is required: without it the step fails with the
// locator's error before Done is stored, so the record is sent on a later step
// or start instead of being lost.

#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Ref.h"

namespace Monetisation::Analytics {

class GameEndTracker : public engine::Component {
  BRIO_COMPONENT(GameEndTracker, engine::Component)

 public:
  static constexpr const char* kDoneKey = "__GameDone";

  engine::Ref<Core::Progression::ProgressionNode> nodeQuestQueue;
  int gameEndStep = 0;
  BRIO_FIELDS(nodeQuestQueue, gameEndStep)

  // The game-end record has been sent (stored).
  Core::MVVM::ObservableData<bool> Done{false};
  // The quest queue node's level; none without a node.
  const Core::MVVM::ObservableData<int>* QuestQueueStep() const;

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnStep(const int& step);

  engine::Ref<Core::Progression::ProgressionNode> _listened;
};

}  // namespace Monetisation::Analytics
