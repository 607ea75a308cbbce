/*
 * Turns enter, stay and exit signals of a floor zone into a rewarded offer dialog. OnSignal
 * compares each position with the last one to tell whether the invoker stands still, asks
 * CheckFree before opening and hands the dialog a callback that ends in ApplyReward. The booster
 * subclass answers both from its booster.
 */
#include "monetisation/offers/ModelRewardedOfferTrigger.h"

#include <limits>

#include "core/analytics/EventBotOffer.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/mvvm/Listener.h"
#include "core/utils/Helper.h"
#include "engine/Console.h"
#include "monetisation/offers/ModelRewardedOfferDialog.h"
#include "world/triggers/TriggerInvoker.h"

namespace Monetisation::Offers {

using ::World::Triggers::SignalTrigger;
using ::World::Triggers::TriggerState;

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
}

// Minus infinity means no known position: its distance to a real point is infinite, so a stay
// signal without a recorded entry cannot count as standing still.
AModelRewardedOfferTrigger::AModelRewardedOfferTrigger() : lastInvokerPos_(-kInf, -kInf, -kInf) { BRIO_EXPOSE(Trigger); }

void AModelRewardedOfferTrigger::OnCreate() {
  AViewModel::OnCreate();
  Trigger.AddListener(::Core::MVVM::MakeListener<&AModelRewardedOfferTrigger::OnSignal>(this));
}

void AModelRewardedOfferTrigger::OnDestroy() {
  Trigger.RemoveListener(::Core::MVVM::MakeListener<&AModelRewardedOfferTrigger::OnSignal>(this));
  AViewModel::OnDestroy();
}

void AModelRewardedOfferTrigger::OnSignal(const SignalTrigger& signal) {
  auto* invoker = signal.Invoker.TryGet();
  switch (signal.State) {
    case TriggerState::Enter:
      if (invoker != nullptr) lastInvokerPos_ = invoker->GetTransform().Position();
      break;
    case TriggerState::Stay: {
      if (invoker == nullptr) break;
      // The squared distance must be below the smallest positive float, so only exactly 0 passes:
      // entering and staying at x = 2 opens, while a move to x = 2.1 just becomes the new
      // reference.
      const engine::Vector3 pos = invoker->GetTransform().Position();
      // An open dialog (another zone's or a money offer's) is not replaced: this
      // zone opens on a later stay signal once it has closed.
      auto* dialog = !isUsed_ && ::Core::Utils::Helper::SqrDistance(pos, lastInvokerPos_) <
                                      std::numeric_limits<float>::denorm_min()
                         ? ModelRewardedOfferDialog::Container().Resolve()
                         : nullptr;
      if (dialog != nullptr && !dialog->Visible.Value()) {
        // Cleared only on exit, so closing the dialog without a reward does not reopen it while
        // the invoker stays.
        isUsed_ = true;
        // The authored data stays untouched: the dialog gets this opening's copy.
        RewardedOfferDialogData data = windowData;
        data.Free = CheckFree();
        // The callback may run after this zone is gone, so it holds a Ref and checks it.
        engine::Ref<AModelRewardedOfferTrigger> self(this);
        dialog->Show(data, [self](const std::string& impressionId) {
          if (auto* zone = self.TryGet()) zone->ApplyReward(impressionId);
        });
      }
      lastInvokerPos_ = pos;
      break;
    }
    case TriggerState::Exit:
      isUsed_ = false;
      lastInvokerPos_ = engine::Vector3(-kInf, -kInf, -kInf);
      break;
  }
}

ModelBoosterOfferTrigger::ModelBoosterOfferTrigger() { BRIO_EXPOSE(BoosterActive); }

bool ModelBoosterOfferTrigger::CheckFree() {
  const auto* b = booster.TryGet();
  return b != nullptr && b->FreeAvailable();
}

void ModelBoosterOfferTrigger::ApplyReward(const std::string& /*impressionId*/) {
  auto* b = booster.TryGet();
  if (b == nullptr) {
    engine::Console::LogError("Booster offer zone " + Owner().Name() + " without a booster: nothing granted");
    return;
  }
  // The event is sent only once the seconds are added; the path without a booster returns earlier.
  b->AddSeconds(seconds);
  ::Core::Analytics::ServiceBrioAnalytics::Container().Resolve()->Send(::Core::Analytics::EventBotOffer());
}

void ModelBoosterOfferTrigger::OnUpdate() {
  const auto* b = booster.TryGet();
  BoosterActive.SetValue(b != nullptr && b->Active());
}

}  // namespace Monetisation::Offers
