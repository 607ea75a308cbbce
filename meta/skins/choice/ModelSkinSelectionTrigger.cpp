/*
 * Lets the player choose a look for the machine found among this object's parents. A node upgrade
 * or the upgrade button opens the window, previews write SkinPreview, and a purchase writes
 * SkinId, at once or from the rewarded video's callback. Every successful purchase ends in Close,
 * which drops the preview and decides whether the button returns. Open and Close also go through
 * Block, which keeps a count shared by the choosers and drives the level bar's IsBlocked.
 */
#include "meta/skins/choice/ModelSkinSelectionTrigger.h"

#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/mvvm/Listener.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/WorldLocal.h"
#include "meta/levelbar/ModelLevelProgressBar.h"
#include "monetisation/ads/EventRewardedSuggested.h"
#include "monetisation/ads/ServiceRewarded.h"

namespace Modules::Skins {

using ::Core::MVVM::MakeListener;
using ::World::Triggers::SignalTrigger;
using ::World::Triggers::TriggerState;

namespace {
struct SkinBlocks {
  int count = 0;
};
}  // namespace

int ModelSkinSelectionTrigger::Blocks() { return engine::WorldLocal<SkinBlocks>::Get().count; }

// ISkinnable is not a component, so the raw pointer is kept beside a Ref to the same object as a
// component, and that Ref tells whether the pointer may still be used. Once the Ref is empty, the
// parents are searched again.
ISkinnable* ModelSkinSelectionTrigger::Skinnable() {
  if (skinnable_ != nullptr && skinnableOwner_) return skinnable_;
  skinnable_ = Owner().GetComponentInParent<ISkinnable>(true);
  skinnableOwner_ = engine::Ref<engine::Component>(dynamic_cast<engine::Component*>(skinnable_));
  return skinnable_;
}

std::string ModelSkinSelectionTrigger::Placement() {
  auto* s = Skinnable();
  auto* node = s != nullptr ? s->Node() : nullptr;
  return std::string(kPlacementPrefix) + (node != nullptr ? node->analyticsName : std::string());
}

void ModelSkinSelectionTrigger::OnCreate() {
  AViewModel::OnCreate();
  if (auto* s = Skinnable()) {
    // The node is remembered so that OnDestroy unsubscribes from this very node, whatever Node()
    // returns by then.
    listened_ = s->Node();
    if (listened_ != nullptr) listened_->OnProgress.AddListener(MakeListener<&ModelSkinSelectionTrigger::OnNodeUpgraded>(this));
    s->BtnPreview.AddListener(MakeListener<&ModelSkinSelectionTrigger::OnPreview>(this));
  }
  TriggerUpgrade.AddListener(MakeListener<&ModelSkinSelectionTrigger::OnTrigger>(this));
  BtnBuy.AddListener(MakeListener<&ModelSkinSelectionTrigger::OnBuy>(this));
  BtnUpgrade.AddListener(MakeListener<&ModelSkinSelectionTrigger::OnUpgradeButton>(this));
  BtnClose.AddListener(MakeListener<&ModelSkinSelectionTrigger::Close>(this));
}

void ModelSkinSelectionTrigger::OnDestroy() {
  if (listened_ != nullptr) listened_->OnProgress.RemoveListener(MakeListener<&ModelSkinSelectionTrigger::OnNodeUpgraded>(this));
  if (skinnableOwner_ && skinnable_ != nullptr)
    skinnable_->BtnPreview.RemoveListener(MakeListener<&ModelSkinSelectionTrigger::OnPreview>(this));
  // A chooser destroyed with its window open must give back its hold, or the count would never
  // return to zero.
  Block(false);
  AViewModel::OnDestroy();
}

// Repeated calls with the same value do nothing, so each chooser counts at most once and Close may
// run without a matching Open. With two windows open the count is 2; closing one leaves 1 and the
// bar stays blocked, closing the other frees it.
void ModelSkinSelectionTrigger::Block(bool blocked) {
  if (blocked == blocking_) return;
  blocking_ = blocked;
  auto& blocks = engine::WorldLocal<SkinBlocks>::Get();
  blocks.count += blocked ? 1 : -1;
  if (auto* bar = ::Modules::Progression::ProgressBar::ModelLevelProgressBar::Container().Resolve(true))
    bar->IsBlocked.SetValue(blocks.count > 0);
}

void ModelSkinSelectionTrigger::Suggest() {
  if (auto* analytics = ::Core::Analytics::ServiceBrioAnalytics::Container().Resolve(true))
    analytics->Send(::Monetisation::Ads::EventRewardedSuggested(Placement()));
}

void ModelSkinSelectionTrigger::Open() {
  Block(true);
  UpgradeWindowVisible.SetValue(true);
}

void ModelSkinSelectionTrigger::OnNodeUpgraded() {
  if (!unlockCondition.Ok()) return;
  if (Enabled()) Open();
  // Switched off, look 0 is chosen, which changes nothing.
  Suggest();
}

void ModelSkinSelectionTrigger::OnTrigger(const SignalTrigger& signal) {
  if (!unlockCondition.Ok()) return;
  auto* s = Skinnable();
  switch (signal.State) {
    case TriggerState::Enter:
      // Kept until Exit so that Close can tell whether someone is still at the machine and show
      // the button again.
      Invoker = signal.Invoker;
      UpgradeButtonVisible.SetValue(Enabled() && s != nullptr && s->SkinId.Value() < 3);
      break;
    case TriggerState::Exit:
      Invoker = {};
      UpgradeButtonVisible.SetValue(false);
      break;
    case TriggerState::Stay: break;
  }
}

void ModelSkinSelectionTrigger::OnUpgradeButton() {
  Open();
  Suggest();
}

void ModelSkinSelectionTrigger::OnPreview(const int& look) {
  auto* s = Skinnable();
  if (s == nullptr) return;
  // Set before the command is emitted, so effects that listen to it already see the new look.
  s->SkinPreview.SetValue(look);
  s->AnyPreviewButtonClicked.Emit();
}

void ModelSkinSelectionTrigger::OnBuy(const int& look) {
  auto* s = Skinnable();
  if (s == nullptr) return;
  if (look == 1 || look == 2) {
    // The look must be stored before Close, which reads SkinId to decide on the button: looks 1
    // and 2 keep it available, look 3 hides it.
    s->SkinId.SetValue(look);
    Close();
    return;
  }
  if (look != 3) return;
  auto* videos = ::Monetisation::Ads::ServiceRewarded::Container().Resolve(true);
  if (videos == nullptr) return;
  // Shared by every copy of the callback, so a second call for the same show grants nothing.
  auto granted = std::make_shared<bool>(false);
  videos->Show(
      [self = engine::Ref<ModelSkinSelectionTrigger>(this), machine = skinnableOwner_, s, granted](const std::string&) {
        // The machine may be gone by the time the video ends.
        if (*granted || !machine) return;
        *granted = true;
        // The raw pointer s is used only after the machine's Ref has been checked. If just the
        // chooser is gone, the look is still granted and only Close is skipped.
        s->SkinId.SetValue(3);
        if (auto* me = self.TryGet()) me->Close();
      },
      Placement());
}

void ModelSkinSelectionTrigger::Close() {
  Block(false);
  UpgradeWindowVisible.SetValue(false);
  auto* s = Skinnable();
  if (Invoker) UpgradeButtonVisible.SetValue(Enabled() && s != nullptr && s->SkinId.Value() < 3);
  if (s != nullptr) s->SkinPreview.SetValue(0);
}

}  // namespace Modules::Skins
