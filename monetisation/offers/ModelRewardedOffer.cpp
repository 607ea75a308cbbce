/*
 * Runs a rewarded offer from its spawn point to its payout. Init places it and enters it in
 * Offers, OnUpdate keeps its hint current, and ShowOffer hands the dialog a callback that spawns
 * the delayed payout, after which the offer is removed. Payouts are separate objects holding
 * copies of the offer's settings, so they can outlive it. A shared serial, raised by both Init and
 * Remove, tells a waiting payout whether the offer is still in the appearance it was opened for.
 */
#include "monetisation/offers/ModelRewardedOffer.h"

#include <algorithm>
#include <utility>

#include "core/analytics/EventBoosterOffer.h"
#include "core/analytics/EventMoneyOffer.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/pooling/PrefabPool.h"
#include "core/utils/Format.h"
#include "core/utils/Helper.h"
#include "core/utils/SiNumber.h"
#include "engine/Console.h"
#include "monetisation/offers/ModelRewardedOfferDialog.h"
#include "world/looting/ServiceInventory.h"
#include "world/player/ModelPlayer.h"

namespace Monetisation::Offers {

using ::Core::Analytics::ServiceBrioAnalytics;

namespace {

// The parameters are taken by value because the coroutine outlives the call that started it;
// references could dangle across the delay.
engine::Task<> Pay(std::shared_ptr<OfferPayout> payout, std::string impressionId) {
  // No owner token: a watched video pays even when the offer is gone by now.
  co_await engine::Delay(ModelRewardedOfferAbstract::kPayoutDelay, engine::TimeKind::Scaled);
  payout->Grant(impressionId);
}

engine::Task<> Payout(engine::Ref<ModelRewardedOfferAbstract> offer, unsigned serial, std::shared_ptr<OfferPayout> payout,
                      std::string impressionId, std::shared_ptr<unsigned> currentSerial) {
  co_await Pay(std::move(payout), std::move(impressionId));
  // Only the appearance that was paid goes back to the pool, not a later one.
  if (auto* o = offer.TryGet(); o != nullptr && *currentSerial == serial) o->Remove();
}

int AmountOf(const ::Core::Progression::ProgressionTable<RewardAmountEntry>& table, int ignoreStep) {
  // Without a node there is no level to look up, so the amount is 0 and the table is not read.
  if (!table.node) return 0;
  const RewardAmountEntry entry = table.Level();
  return ::Core::Utils::Helper::ElementAtClamped(entry.levels, ignoreStep);
}

class MoneyPayout final : public OfferPayout {
 public:
  engine::Ref<::World::Looting::LootableDefinition> currency;
  ::Core::Progression::ProgressionTable<RewardAmountEntry> table;
  // Fixed when the payout is made, whereas the level is read from the table's node in Grant, so a
  // level gained during the delay counts.
  int ignoreStep = 0;
  bool isRare = false;
  int maxReward = 0;
  engine::Ref<engine::Transform> from;

  void Grant(const std::string& impressionId) override {
    const int amount = AmountOf(table, ignoreStep);
    auto* kind = currency.TryGet();
    // The player is needed just for the animation: if the player, the source transform or the
    // currency is gone, the animation is skipped and the code goes on to Receive.
    auto* player = ::World::Player::ModelPlayer::Container().Resolve(true);
    if (auto* src = from.TryGet(); kind != nullptr && src != nullptr && player != nullptr)
      kind->Animate(std::min(amount, maxReward), *src, engine::Ref<engine::Transform>(&player->GetTransform()), true);
    ::World::Looting::ServiceInventory::Container().Resolve()->Receive(
        kind, amount, ::World::Looting::LootTransactionReason::Rewarded, impressionId);
    // The level is reported as -1 when the table has no node.
    const int level = table.node ? table.node->Progress.Value() : -1;
    ServiceBrioAnalytics::Container().Resolve()->Send(::Core::Analytics::EventMoneyOffer(level, ignoreStep, isRare));
  }
};

class BoosterPayout final : public OfferPayout {
 public:
  engine::Ref<::Modules::Boosters::Core::BoosterDefinition> booster;
  int seconds = 0;

  void Grant(const std::string& /*impressionId*/) override {
    auto* b = booster.TryGet();
    // Returns before the analytics call, so an offer that granted nothing is not reported.
    if (b == nullptr) {
      engine::Console::LogError("Rewarded booster offer without a booster: nothing granted");
      return;
    }
    b->AddSeconds(static_cast<float>(seconds));
    ServiceBrioAnalytics::Container().Resolve()->Send(::Core::Analytics::EventBoosterOffer(b->Name()));
  }
};

}  // namespace

ModelRewardedOfferAbstract::ModelRewardedOfferAbstract() { BRIO_EXPOSE(HintLabel); }

// Pays without starting the cooldown or removing the offer; those steps belong to the callback in
// ShowOffer. MakePayout runs at the call, before the delay.
engine::Task<> ModelRewardedOfferAbstract::ApplyReward(std::string impressionId) {
  return Pay(MakePayout(), std::move(impressionId));
}

void ModelRewardedOfferAbstract::ShowOffer() {
  auto* dialog = ModelRewardedOfferDialog::Container().Resolve();
  if (!CanOffer()) return;
  // What the dialog offered, paid if the offer is gone when the video ends.
  std::shared_ptr<OfferPayout> offered = MakePayout();
  // The callback may run after this offer is destroyed, so it holds references to check instead of
  // this. The definition has its own reference so that the cooldown can start without the offer,
  // and sharing the counter keeps it readable.
  engine::Ref<ModelRewardedOfferAbstract> self(this);
  engine::Ref<RewardedOfferDefinition> definition = definition_;
  const unsigned serial = *serial_;
  auto currentSerial = serial_;
  dialog->Show(ComposeWindowData(), [self, definition, serial, currentSerial, offered](const std::string& impressionId) {
    if (auto* d = definition.TryGet()) d->StartCooldown();
    auto* offer = self.TryGet();
    const bool same = offer != nullptr && *currentSerial == serial;
    // An offer still in the same appearance makes a fresh payout, which picks up an ignore step
    // changed while the dialog was open. Otherwise the payout made at opening is used, since a
    // reused offer may now stand for something else.
    engine::Spawn(Payout(self, serial, same ? offer->MakePayout() : offered, impressionId, currentSerial));
  });
}

void ModelRewardedOfferAbstract::Init(RewardedOfferDefinition* definition, ModelRewardedOfferAbstract* prefab,
                                      RewardedOfferSpawnPoint* spawnPoint) {
  // Starts a new appearance, which also makes the money offer's hint stale after reuse. The spawn
  // point must not be null, while a null definition is accepted and a null prefab means that
  // Remove destroys the object.
  ++*serial_;
  definition_ = definition;
  prefab_ = prefab;
  point_ = spawnPoint;
  spawnPoint->Lock(this);
  Owner().Tf().SetPosition(spawnPoint->GetTransform().Position());
  Offers().Add(this);
  if (definition != nullptr) definition->RecentlySpawned();
}

void ModelRewardedOfferAbstract::MoveTo(RewardedOfferSpawnPoint* nextPoint) {
  if (auto* d = definition_.TryGet()) d->TriggerIgnored();
  // Releases the old point only while it still holds this offer, so another offer's lock is not
  // undone. Releasing before locking also leaves the point locked if nextPoint is the old one.
  if (auto* old = point_.TryGet(); old != nullptr && old->Content() == this) old->Release();
  point_ = nextPoint;
  nextPoint->Lock(this);
  Owner().Tf().SetPosition(nextPoint->GetTransform().Position());
  if (auto* d = definition_.TryGet()) d->RecentlySpawned();
}

// Shared by Remove and OnDestroy. Clearing point_ means that a second call finds no point to
// release.
void ModelRewardedOfferAbstract::Leave() {
  if (auto* p = point_.TryGet(); p != nullptr && p->Content() == this) p->Release();
  point_ = {};
  Offers().Remove(this);
}

void ModelRewardedOfferAbstract::Remove() {
  Leave();
  // Raised before the offer is handed back, so a payout still waiting no longer matches and does
  // not remove it a second time.
  ++*serial_;
  if (auto* prefab = prefab_.TryGet()) {
    ::Core::Pooling::PrefabPool<ModelRewardedOfferAbstract>::Instance(prefab).Remove(this);
  } else {
    engine::Destroy(&Owner());
  }
}

void ModelRewardedOfferAbstract::OnUpdate() {
  // Membership is tested first because HintStale may record the new inputs as already shown; an
  // offer waiting in the pool must not use up that change.
  if (Offers().Contains(this) && HintStale()) HintLabel.SetValue(ComposeHintLabel());
}

void ModelRewardedOfferAbstract::OnDestroy() {
  Leave();
  AViewModel::OnDestroy();
}

int ModelRewardedOfferMoney::Amount() const {
  const auto* d = Definition();
  return AmountOf(rewardAmount, d != nullptr ? d->IgnoreStep : 0);
}

bool ModelRewardedOfferMoney::CanOffer() {
  // Both the node and a non-empty list are required. reported_ is not reset by Init, so reuse from
  // the pool does not log again.
  const bool has = rewardAmount.node && !rewardAmount.Level().levels.empty();
  if (!has && !reported_) {
    reported_ = true;
    engine::Console::LogError("Rewarded money offer " + Owner().Name() +
                              " has no reward amounts for its level: it is not offered");
  }
  return has;
}

// Shared by the hint and the dialog description: {0} is the shortened amount and {1} the
// currency's icon, which is empty without a currency.
std::string ModelRewardedOfferMoney::Compose(const std::string& mask) const {
  const auto* kind = definition.TryGet();
  const std::string amount = ::Core::Utils::SiNumber::ToSiNumber(Amount());
  const std::string icon = kind != nullptr ? kind->RichTextIcon() : std::string();
  return ::Core::Utils::Format(mask, amount, icon);
}

bool ModelRewardedOfferMoney::HintStale() {
  const auto* d = Definition();
  const auto* kind = definition.TryGet();
  const auto* node = rewardAmount.node.TryGet();
  const int level = node != nullptr ? node->Progress.Value() : 0;
  const int ignoreStep = d != nullptr ? d->IgnoreStep : 0;
  static const std::string kNone;
  const std::string& icon = kind != nullptr ? kind->iconLabel : kNone;
  if (composed_ && hint_.appearance == Appearance() && hint_.node == node && hint_.level == level &&
      hint_.ignoreStep == ignoreStep && hint_.currency == kind && hint_.icon == icon && hint_.mask == hintLabelMask)
    return false;
  composed_ = true;
  // Answering true also stores the inputs, so the caller must compose the label then; the next
  // call with the same inputs answers false. Any new value that affects the label has to be added
  // both to this snapshot and to the comparison above.
  hint_ = {Appearance(), node, level, ignoreStep, kind, icon, hintLabelMask};
  return true;
}

std::string ModelRewardedOfferMoney::ComposeHintLabel() {
  if (!CanOffer()) return std::string();
  return Compose(hintLabelMask);
}

RewardedOfferDialogData ModelRewardedOfferMoney::ComposeWindowData() {
  RewardedOfferDialogData data;
  data.title = title;
  data.icon = icon;
  data.description = Compose(descMask);
  data.showTimeLabel = false;
  data.placementId = placementId;
  return data;
}

std::shared_ptr<OfferPayout> ModelRewardedOfferMoney::MakePayout() {
  auto payout = std::make_shared<MoneyPayout>();
  payout->currency = definition;
  payout->table = rewardAmount;
  const auto* d = Definition();
  payout->ignoreStep = d != nullptr ? d->IgnoreStep : 0;
  payout->isRare = isRare;
  payout->maxReward = maxReward;
  payout->from = engine::Ref<engine::Transform>(&GetTransform());
  return payout;
}

RewardedOfferDialogData ModelRewardedOfferBooster::ComposeWindowData() {
  RewardedOfferDialogData data = windowData;
  const auto* b = booster.TryGet();
  // Overrides the Free value in the configured data, so free availability is checked again at each
  // opening; without a booster it is false.
  data.Free = b != nullptr && b->FreeAvailable();
  return data;
}

std::shared_ptr<OfferPayout> ModelRewardedOfferBooster::MakePayout() {
  auto payout = std::make_shared<BoosterPayout>();
  payout->booster = booster;
  payout->seconds = seconds;
  return payout;
}

}  // namespace Monetisation::Offers
