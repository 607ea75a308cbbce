#pragma once
// The authored side of the rewarded offers in the world.
//
// RewardedOfferDefinition: one kind of offer. ReadyTime and IgnoreStep live in
// memory only (ReadyTime starts at 0 with every load). IsUsed means usable: no
// booster, or the booster not running. Raising ReadyTime keeps the later moment.
//
// RewardedOfferSpawnPoint: a place an offer may stand, a member of Set() while
// enabled; Content is the offer standing there.
//
// RewardedOfferDialogData: what the dialog shows. Authored copies are never
// changed at run time: whoever opens the dialog passes its own copy.

#include <string>
#include <vector>

#include "core/services/locator/MarkerEntity.h"
#include "core/utils/GuidAsset.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "meta/boosters/BoosterDefinition.h"

namespace Monetisation::Offers {

class ModelRewardedOfferAbstract;
class RewardedOfferSpawnPoint;

struct RewardedOfferDialogData {
  std::string title;
  engine::Ref<engine::Sprite> icon;
  std::string description;
  bool showTimeLabel = false;
  std::string placementId;
  bool Free = false;

  friend bool operator==(const RewardedOfferDialogData&, const RewardedOfferDialogData&) = default;
};

class RewardedOfferDefinition : public ::Core::Utils::GuidAsset {
  BRIO_ASSET(RewardedOfferDefinition)

 public:
  engine::Ref<ModelRewardedOfferAbstract> prefabCommon;
  engine::Ref<ModelRewardedOfferAbstract> prefabRare;
  float chance = 0.1f;
  float cooldownCollected = 60.f;
  float cooldownRecentlySpawned = 0.f;
  engine::Ref<::Modules::Boosters::Core::BoosterDefinition> booster;  // optional

  float ReadyTime = 0.f;
  int IgnoreStep = 0;

  bool IsUsed() const;
  bool IsReady() const;
  void StartCooldown() { Raise(cooldownCollected); }
  void RecentlySpawned() { Raise(cooldownRecentlySpawned); }
  void TriggerIgnored() { ++IgnoreStep; }

  // A new offer of this kind at the point: the rare template with probability
  // `chance`, from that template's pool. None without a point or a template.
  ModelRewardedOfferAbstract* Spawn(RewardedOfferSpawnPoint* spawnPoint);

 protected:
  void OnAssetLoad() override { ReadyTime = 0.f; }

 private:
  void Raise(float pause);
};

class RewardedOfferSpawnPoint : public ::Core::DependencyManagement::MarkerEntity<RewardedOfferSpawnPoint> {
  BRIO_COMPONENT(RewardedOfferSpawnPoint, ::Core::DependencyManagement::MarkerEntity<RewardedOfferSpawnPoint>)

 public:
  std::vector<engine::Ref<RewardedOfferDefinition>> allowed;
  BRIO_FIELDS(allowed)

  ModelRewardedOfferAbstract* Content() const;
  bool IsFree() const { return Content() == nullptr; }
  bool CanContain(const RewardedOfferDefinition* definition) const;
  void Lock(ModelRewardedOfferAbstract* offer);
  void Release() { content_ = {}; }

  // The free point nearest to the player's activator (XZ plane) that may hold
  // the definition and is not nearer than tooClose; none when no point qualifies.
  static RewardedOfferSpawnPoint* Pick(const RewardedOfferDefinition* definition, float tooClose);

 private:
  engine::Ref<ModelRewardedOfferAbstract> content_;
};

}  // namespace Monetisation::Offers
