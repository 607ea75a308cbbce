#pragma once
// ProgressionBuilding: the view-model base of a building driven by one node. It
// exposes the node's level as "NodeLevel" and its OnProgress as "NodeUpgraded"
// (read at lookup time, so a node assigned after construction is found; none
// while the node is unset). A building counts as not bought at level 0 or below.

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Fields.h"
#include "engine/Ref.h"

namespace Core::Progression {

class ProgressionBuilding : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ProgressionBuilding, Core::MVVM::AViewModel)

 public:
  engine::Ref<ProgressionNode> node;
  BRIO_FIELDS(node)

  ProgressionBuilding() {
    ExposeGetter<Core::MVVM::ObservableData<int>>("NodeLevel", [this]() -> Core::MVVM::ObservableData<int>* {
      ProgressionNode* n = node.TryGet();
      return n ? &n->Progress : nullptr;
    });
    ExposeGetter<Core::MVVM::ObservableCommand<>>("NodeUpgraded", [this]() -> Core::MVVM::ObservableCommand<>* {
      ProgressionNode* n = node.TryGet();
      return n ? &n->OnProgress : nullptr;
    });
  }

  // Null while the node is unset.
  Core::MVVM::ObservableData<int>* NodeLevel() { return GetData<int>("NodeLevel"); }
  Core::MVVM::ObservableCommand<>* NodeUpgraded() { return GetCommand("NodeUpgraded"); }
};

}  // namespace Core::Progression
