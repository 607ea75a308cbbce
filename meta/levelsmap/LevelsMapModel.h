#pragma once
// LevelsMapModel: the one levels-map view model, registered in Container() from
// its creation to its destruction (a newer one stays registered when an older
// one goes). Today only what the level scenes read: CurrentLevelPart, the spot
// of the venue being played, which must be set before their scene starts.

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/BrioLocator.h"
#include "core/services/locator/SingleContainer.h"
#include "meta/levelsmap/LevelMapPartModel.h"

namespace Modules::LevelsMap {

class LevelsMapModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(LevelsMapModel, ::Core::MVVM::AViewModel)

 public:
  ::Core::MVVM::ObservableData<LevelMapPartModel*> CurrentLevelPart{nullptr};

  LevelsMapModel() { BRIO_EXPOSE(CurrentLevelPart); }

  static ::Core::DependencyManagement::SingleContainer<LevelsMapModel>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<LevelsMapModel>();
  }

 protected:
  void OnCreate() override {
    AViewModel::OnCreate();
    Container().Attach(this);
  }
  void OnDestroy() override {
    Container().Detach(this);
    AViewModel::OnDestroy();
  }
};

}  // namespace Modules::LevelsMap
