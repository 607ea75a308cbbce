/*
 * Ties ButtonVisible to the unlock node's level from creation to destruction.
 */
#include "core/services/startup/ModelWindow.h"

namespace Core::Services {

void ModelWindow::OnCreate() { unlockNode->Progress.AddListener(Core::MVVM::MakeListener<&ModelWindow::OnNodeLevel>(this)); }

void ModelWindow::OnDestroy() {
  // The node may be gone before this window.
  if (auto* node = unlockNode.TryGet())
    node->Progress.RemoveListener(Core::MVVM::MakeListener<&ModelWindow::OnNodeLevel>(this));
}

}  // namespace Core::Services
