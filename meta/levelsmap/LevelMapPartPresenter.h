#pragma once
// LevelMapPartPresenter: buys its spot's venue. A spot not yet open listens to
// its node; the first rise of the node sets Current to the venue, stamps the
// venue being left (its passive income counts from now) and opens the map for
// the new venue. It runs once: the subscription ends with it, so a later raise
// of the same node neither stamps again nor replays the reveal.

#include "engine/Component.h"
#include "engine/Ref.h"
#include "meta/levelsmap/ILevelPartModelAssignable.h"
#include "meta/levelsmap/LevelMapPartModel.h"

namespace Modules::LevelsMap {

class LevelMapPartPresenter : public engine::Component, public ILevelPartModelAssignable {
  BRIO_COMPONENT(LevelMapPartPresenter, engine::Component)

 public:
  void Assign(LevelMapPartModel& part) override;
  LevelMapPartModel* Part() const { return _levelMapPart.TryGet(); }

 protected:
  void OnDestroy() override;

 private:
  void OnLevelMapPartNodeUpgraded();
  void Unsubscribe();
  engine::Ref<LevelMapPartModel> _levelMapPart;
  engine::Ref<::Core::Progression::ProgressionNode> _subscribed;
};

}  // namespace Modules::LevelsMap
