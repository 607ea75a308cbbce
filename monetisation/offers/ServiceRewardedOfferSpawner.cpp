#include "monetisation/offers/ServiceRewardedOfferSpawner.h"

#include <algorithm>

#include "core/utils/Helper.h"
#include "engine/Time.h"
#include "monetisation/offers/ModelRewardedOfferDialog.h"
#include "world/camera/ServiceCamera.h"

namespace Monetisation::Offers {

using ::Core::Utils::Helper;

void ServiceRewardedOfferSpawner::OnUpdate() { Tick(engine::Time::DeltaTime()); }

void ServiceRewardedOfferSpawner::Tick(float deltaTime) {
  timer_ += deltaTime;
  if (timer_ < cooldown) return;
  ready_.clear();
  for (const auto& ref : offers)
    if (auto* d = ref.TryGet(); d != nullptr && d->IsReady()) ready_.push_back(d);
  RewardedOfferDefinition* pick = Helper::GetRandomItem(ready_);
  if (pick == nullptr) return;
  if (TryPlace(pick)) timer_ = 0.f;
}

bool ServiceRewardedOfferSpawner::TryPlace(RewardedOfferDefinition* definition) {
  // Newest first, as the set enumerates.
  const auto& live = ModelRewardedOfferAbstract::Offers().Items();
  for (auto it = live.rbegin(); it != live.rend(); ++it)
    if ((*it)->Definition() == definition) return TryMove(*it);
  return definition->Spawn(RewardedOfferSpawnPoint::Pick(definition, tooClose)) != nullptr;
}

bool ServiceRewardedOfferSpawner::TryMove(ModelRewardedOfferAbstract* offer) {
  if (!::World::Camera::ServiceCamera::Container().Resolve()->CantSee(offer->GetTransform().Position())) return false;
  RewardedOfferSpawnPoint* next = RewardedOfferSpawnPoint::Pick(offer->Definition(), tooClose);
  if (next == nullptr) return false;
  offer->MoveTo(next);
  return true;
}

void RewardedBundleActivator::OnCreate() {
  BrioBehaviour::OnCreate();
  Container().Attach(this);
}

void RewardedBundleActivator::OnDestroy() {
  Container().Detach(this);
  BrioBehaviour::OnDestroy();
}

bool RewardedBundleActivator::DialogBusy() {
  const auto* dialog = ModelRewardedOfferDialog::Container().Resolve(true);
  return dialog != nullptr && dialog->Visible.Value();
}

bool RewardedBundleActivator::Within(const ModelRewardedOfferAbstract& offer) const {
  return Helper::SqrDistance(GetTransform().Position(), offer.GetTransform().Position()) < lootRadius * lootRadius;
}

void RewardedBundleActivator::Tick() {
  auto& set = ModelRewardedOfferAbstract::Offers();
  const auto* walk = walker.TryGet();
  if (walk != nullptr && walk->MoveSpeed.Value() < kStandingSpeed) {
    // A copy, newest first: opening a dialog may change the set. Taken out of
    // the member while it runs, so that a nested Tick gets a list of its own.
    std::vector<ModelRewardedOfferAbstract*> live = std::move(live_);
    live.assign(set.Items().rbegin(), set.Items().rend());
    for (auto* offer : live) {
      // One dialog at a time: a second offer in reach waits for the first to
      // close instead of replacing it (its callback would be lost).
      if (DialogBusy()) break;
      if (!set.Contains(offer) || !Within(*offer)) continue;
      engine::Ref<ModelRewardedOfferAbstract> ref(offer);
      if (std::find(pending_.begin(), pending_.end(), ref) != pending_.end()) continue;
      pending_.push_back(ref);
      offer->ShowOffer();
    }
    live_ = std::move(live);
  }
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    auto* offer = it->TryGet();
    if (offer == nullptr || !set.Contains(offer) || !Within(*offer)) {
      pending_.erase(it);
      break;
    }
  }
}

}  // namespace Monetisation::Offers
