#pragma once
// The new-product popup: once in the life of a save, a producing building that
// reaches a level above 0 introduces its product.
//
//   ModelPopupNewProduct    the one popup (registered in Container() from
//        creation to destruction). Show/Hide as the view binds them; BtnClose
//        hides. Request(invoker) shows that building's content now, or queues it
//        while another is open and shows it when that one closes.
//   NewProductPopupInvoker  on the building's object (a converter, else an
//        auto-converter; neither is added). IsUsed is stored under
//        node guid + "_popup_used" and becomes true only once the popup has
//        actually shown this building: a queued building whose object goes
//        before its turn is asked again on the next load.

#include <deque>
#include <string>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/BrioBehaviour.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/SingleContainer.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"

namespace Modules::PopupNewProduct {

struct UnlockedProductInfo {
  engine::Ref<engine::Sprite> icon;
  std::string label;
};

class NewProductPopupInvoker;

class ModelPopupNewProduct : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelPopupNewProduct, ::Core::MVVM::AViewModel)

 public:
  ::Core::MVVM::ObservableData<bool> Visible{false};
  ::Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> Icon{};
  ::Core::MVVM::ObservableData<std::string> Label{std::string()};
  ::Core::MVVM::ObservableCommand<> BtnClose;

  ModelPopupNewProduct() { BRIO_EXPOSE(Visible, Icon, Label, BtnClose); }

  static ::Core::DependencyManagement::SingleContainer<ModelPopupNewProduct>& Container();

  void Show(const UnlockedProductInfo& info);
  void Hide();
  void Request(NewProductPopupInvoker& invoker);
  bool IsQueued(const NewProductPopupInvoker& invoker) const;

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void ShowFor(NewProductPopupInvoker& invoker);
  std::deque<engine::Ref<NewProductPopupInvoker>> waiting_;
};

class NewProductPopupInvoker : public ::Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(NewProductPopupInvoker, ::Core::MVVM::BrioBehaviour)

 public:
  static constexpr const char* kKeySuffix = "_popup_used";

  UnlockedProductInfo popupContent;
  BRIO_FIELDS(popupContent)

  ::Core::MVVM::ObservableData<bool> IsUsed{false};

  void OnLevel(const int& level);

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  engine::Ref<::Core::Progression::ProgressionNode> node_;
};

}  // namespace Modules::PopupNewProduct
