/*
 * Decides when a kind of offer may appear, creates it from a pooled template and finds a place for
 * it. Readiness needs an idle or absent booster and a game time past a threshold that Raise can
 * only push later. Pick's result can go straight into Spawn, which turns a null point into no
 * offer.
 */
#include "monetisation/offers/RewardedOfferDefinition.h"

#include <algorithm>
#include <limits>

#include "core/pooling/PrefabPool.h"
#include "core/utils/Helper.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "monetisation/offers/ModelRewardedOffer.h"
#include "monetisation/offers/ServiceRewardedOfferSpawner.h"

namespace Monetisation::Offers {

using ::Core::Utils::Helper;

bool RewardedOfferDefinition::IsUsed() const {
  const auto* b = booster.TryGet();
  return b == nullptr || !b->Active();
}

bool RewardedOfferDefinition::IsReady() const { return IsUsed() && engine::Time::GameTime() > ReadyTime; }

// At game time 100 a pause of 60 gives 160; a pause of 0 right after keeps 160, so a short
// cooldown cannot cut a long one.
void RewardedOfferDefinition::Raise(float pause) { ReadyTime = std::max(ReadyTime, engine::Time::GameTime() + pause); }

ModelRewardedOfferAbstract* RewardedOfferDefinition::Spawn(RewardedOfferSpawnPoint* spawnPoint) {
  if (spawnPoint == nullptr) return nullptr;
  // A draw of 0.05 with chance at 0.1 picks the rare template. If the picked template is missing,
  // the other is not tried.
  ModelRewardedOfferAbstract* prefab = engine::Random::Value() < chance ? prefabRare.TryGet() : prefabCommon.TryGet();
  if (prefab == nullptr) return nullptr;
  auto* offer = ::Core::Pooling::PrefabPool<ModelRewardedOfferAbstract>::Instance(prefab).Spawn();
  IgnoreStep = 0;
  offer->Init(this, prefab, spawnPoint);
  return offer;
}

ModelRewardedOfferAbstract* RewardedOfferSpawnPoint::Content() const { return content_.TryGet(); }

bool RewardedOfferSpawnPoint::CanContain(const RewardedOfferDefinition* definition) const {
  // Null is refused before the search, since an empty entry in allowed would otherwise match it.
  if (!IsFree() || definition == nullptr) return false;
  return std::any_of(allowed.begin(), allowed.end(), [&](const auto& d) { return d.TryGet() == definition; });
}

void RewardedOfferSpawnPoint::Lock(ModelRewardedOfferAbstract* offer) { content_ = offer; }

RewardedOfferSpawnPoint* RewardedOfferSpawnPoint::Pick(const RewardedOfferDefinition* definition, float tooClose) {
  const engine::Vector3 from = RewardedBundleActivator::Container().Resolve()->GetTransform().Position();
  struct Candidate {
    RewardedOfferSpawnPoint* point;
    float distance;
  };
  std::vector<Candidate> candidates;
  // Newest first, as the set enumerates; the stable sort keeps that order on ties.
  const auto& members = Set().Items();
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    RewardedOfferSpawnPoint* p = *it;
    if (!p->CanContain(definition)) continue;
    const float d = Helper::SqrDistance(from, p->GetTransform().Position());
    // Both sides are squared: with tooClose at 5, a squared distance of 24 is dropped and 25
    // stays.
    if (d < tooClose * tooClose) continue;
    candidates.push_back({p, d});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
  return candidates.empty() ? nullptr : candidates.front().point;
}

}  // namespace Monetisation::Offers
