#pragma once
// ModelWindow: the view model of a window with an opening button. The button
// shows while unlockNode's level is at least unlockLevel (a locked node, level
// -1, keeps it hidden) and hides again if the level falls below. It does not
// register anywhere: users find the nearest ModelWindow above them or bind to
// it by property name.

#include "core/mvvm/AViewModel.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Ref.h"

namespace Core::Services {

class ModelWindow : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelWindow, Core::MVVM::AViewModel)

 public:
  engine::Ref<Core::Progression::ProgressionNode> unlockNode;
  int unlockLevel = 1;
  BRIO_FIELDS(unlockNode, unlockLevel)

  Core::MVVM::ObservableData<bool> Visible{false};
  Core::MVVM::ObservableData<bool> ButtonVisible{false};
  Core::MVVM::ObservableData<int> NotificationAmount{0};

  ModelWindow() { BRIO_EXPOSE(Visible, ButtonVisible, NotificationAmount); }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnNodeLevel(const int& level) { ButtonVisible.SetValue(level >= unlockLevel); }
};

}  // namespace Core::Services
