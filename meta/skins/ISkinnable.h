#pragma once
// ISkinnable: a machine whose look can be chosen. A base to inherit beside the
// machine's view model, so the members keep their names (the view model
// exposes them under those names); the skin choice finds it among the
// machine's ancestors with ComponentBehaviour<ISkinnable>.
//
// Looks: 0 default, 1 and 2 plain choices, 3 and above rare. The implementer
// stores SkinId, keeps SkinDisplay at SkinPreview while that is above 0 (else
// at SkinId), and joins Set() while enabled (Add in OnEnable, Remove in
// OnDisable), which the venue rating sums.

#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/BrioLocator.h"
#include "core/services/locator/EntitySet.h"

namespace Modules::Skins {

class ISkinnable {
 public:
  virtual ~ISkinnable() = default;

  // The chosen look.
  Core::MVVM::ObservableData<int> SkinId{0};
  // The look being previewed; 0 = none.
  Core::MVVM::ObservableData<int> SkinPreview{0};
  // A preview button was pressed, with its look.
  Core::MVVM::ObservableCommand<int> BtnPreview;
  // After every preview press (view effects).
  Core::MVVM::ObservableCommand<> AnyPreviewButtonClicked;
  // The look to draw.
  Core::MVVM::ObservableData<int> SkinDisplay{0};

  // The machine's node; none when it has no node.
  virtual Core::Progression::ProgressionNode* Node() const = 0;
  // The machine's decoration score.
  virtual int RatingScore() const = 0;

  // Every enabled implementer.
  static Core::DependencyManagement::EntitySet<ISkinnable>& Set() {
    return Core::DependencyManagement::BrioLocator::Set<ISkinnable>();
  }

 protected:
  ISkinnable() = default;
  ISkinnable(const ISkinnable&) = delete;
  ISkinnable& operator=(const ISkinnable&) = delete;
};

}  // namespace Modules::Skins
