/*
 * Shows product popups one at a time and records per building that its popup has appeared. A
 * building's level change reaches OnLevel, which passes the invoker to Request; that shows it or
 * queues it, and Hide pulls the next one from the queue. ShowFor is the shared last step of both
 * paths, so the used flag is set in one place.
 */
#include "meta/newproduct/ModelPopupNewProduct.h"

#include "core/mvvm/Listener.h"
#include "core/mvvm/ObservableUtils.h"
#include "core/services/locator/BrioLocator.h"
#include "world/stacking/ModelStackableConverter.h"

namespace Modules::PopupNewProduct {

::Core::DependencyManagement::SingleContainer<ModelPopupNewProduct>& ModelPopupNewProduct::Container() {
  return ::Core::DependencyManagement::BrioLocator::Single<ModelPopupNewProduct>();
}

void ModelPopupNewProduct::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
  BtnClose.AddListener(::Core::MVVM::MakeListener<&ModelPopupNewProduct::Hide>(this));
}

void ModelPopupNewProduct::OnDestroy() {
  BtnClose.RemoveListener(::Core::MVVM::MakeListener<&ModelPopupNewProduct::Hide>(this));
  Container().Detach(this);
  AViewModel::OnDestroy();
}

void ModelPopupNewProduct::Show(const UnlockedProductInfo& info) {
  Visible.SetValue(true);
  Icon.SetValue(info.icon);
  Label.SetValue(info.label);
}

void ModelPopupNewProduct::Hide() {
  Visible.SetValue(false);
  // Each entry is removed before it is used, and those whose object is gone are skipped: with a
  // destroyed invoker and then B waiting, B is shown within this same call.
  while (!waiting_.empty()) {
    auto next = waiting_.front();
    waiting_.pop_front();
    if (auto* invoker = next.TryGet()) {
      ShowFor(*invoker);
      return;
    }
  }
}

bool ModelPopupNewProduct::IsQueued(const NewProductPopupInvoker& invoker) const {
  for (const auto& w : waiting_)
    if (w.TryGet() == &invoker) return true;
  return false;
}

void ModelPopupNewProduct::Request(NewProductPopupInvoker& invoker) {
  // IsUsed stays false while a building waits, so OnLevel lets a second level-up through; without
  // this check, reaching levels 1 and 2 behind an open popup would queue the building twice.
  if (IsQueued(invoker)) return;
  if (Visible.Value()) {
    waiting_.emplace_back(&invoker);
    return;
  }
  ShowFor(invoker);
}

void ModelPopupNewProduct::ShowFor(NewProductPopupInvoker& invoker) {
  Show(invoker.popupContent);
  invoker.IsUsed.SetValue(true);  // stored at once by its binding
}

void NewProductPopupInvoker::OnStart() {
  BrioBehaviour::OnStart();
  ::Core::Progression::ProgressionBuilding* building = Owner().GetComponent<::World::Stacking::ModelStackableConverter>();
  if (building == nullptr) building = Owner().GetComponent<::World::Stacking::ModelStackableAutoConverter>();
  if (building == nullptr || !building->node) return;
  node_ = building->node;
  ::Core::MVVM::ObservableUtils::ConnectPref<bool>(IsUsed, node_->guid + kKeySuffix, false);
  // Subscribed after IsUsed is bound to its stored value, so OnLevel sees the saved flag and does
  // not repeat a popup from an earlier session.
  node_->Progress.AddListener(::Core::MVVM::MakeListener<&NewProductPopupInvoker::OnLevel>(this));
}

void NewProductPopupInvoker::OnDestroy() {
  if (auto* n = node_.TryGet()) n->Progress.RemoveListener(::Core::MVVM::MakeListener<&NewProductPopupInvoker::OnLevel>(this));
  BrioBehaviour::OnDestroy();
}

void NewProductPopupInvoker::OnLevel(const int& level) {
  if (level <= 0 || IsUsed.Value()) return;
  // A missing popup is a programming error: the locator throws before anything is stored.
  ModelPopupNewProduct::Container().Resolve()->Request(*this);
}

}  // namespace Modules::PopupNewProduct
