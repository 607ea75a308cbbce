#pragma once
// One rewarded offer standing in the world, taken from its template's pool.
// Live offers are the members of Offers() (newest first). A live offer
// recomposes HintLabel on a frame where what it shows may have changed
// (HintStale), not on every frame.
//
// ShowOffer opens the dialog with the offer's payout as its callback. The
// payout starts the definition's cooldown, waits 0.2 s of game time and pays,
// then returns the offer to its pool. What it pays is taken from the offer
// when the video has been watched, so an offer destroyed during the wait (its
// scene unloaded) still pays; one destroyed before the video ended pays what
// it offered when the dialog opened.
//
// A money offer whose amount table has no entry for its level is logged once
// and never offered (no dialog, an empty label).

#include <memory>
#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionTable.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/Task.h"
#include "meta/boosters/BoosterDefinition.h"
#include "monetisation/offers/RewardedOfferDefinition.h"
#include "world/looting/LootableDefinition.h"

namespace Monetisation::Offers {

// What one payout grants, taken from the offer and kept by the payout itself.
class OfferPayout {
 public:
  virtual ~OfferPayout() = default;
  virtual void Grant(const std::string& impressionId) = 0;
};

class ModelRewardedOfferAbstract : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelRewardedOfferAbstract, ::Core::MVVM::AViewModel)

 public:
  static constexpr float kPayoutDelay = 0.2f;

  ::Core::MVVM::ObservableData<std::string> HintLabel{std::string()};

  static ::Core::DependencyManagement::EntitySet<ModelRewardedOfferAbstract>& Offers() {
    return ::Core::DependencyManagement::BrioLocator::Set<ModelRewardedOfferAbstract>();
  }

  ModelRewardedOfferAbstract();

  RewardedOfferDefinition* Definition() const { return definition_.TryGet(); }
  RewardedOfferSpawnPoint* Point() const { return point_.TryGet(); }
  ModelRewardedOfferAbstract* Prefab() const { return prefab_.TryGet(); }

  virtual RewardedOfferDialogData ComposeWindowData() = 0;
  virtual std::string ComposeHintLabel() = 0;
  // Waits 0.2 s of game time, then grants; the task keeps what it grants.
  engine::Task<> ApplyReward(std::string impressionId);
  // False for an offer that has nothing to give (logged once).
  virtual bool CanOffer() { return true; }

  void ShowOffer();
  void Init(RewardedOfferDefinition* definition, ModelRewardedOfferAbstract* prefab, RewardedOfferSpawnPoint* spawnPoint);
  void MoveTo(RewardedOfferSpawnPoint* nextPoint);
  // Releases the point, leaves Offers and goes back to the template's pool.
  void Remove();

 protected:
  virtual std::shared_ptr<OfferPayout> MakePayout() = 0;
  // True when the hint must be composed again; by default on every frame.
  virtual bool HintStale() { return true; }
  // Counts the offer's appearances out of its pool.
  unsigned Appearance() const { return *serial_; }

  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void Leave();

  engine::Ref<RewardedOfferDefinition> definition_;
  engine::Ref<RewardedOfferSpawnPoint> point_;
  engine::Ref<ModelRewardedOfferAbstract> prefab_;
  // Counts appearances out of the pool; shared with payouts still waiting.
  std::shared_ptr<unsigned> serial_ = std::make_shared<unsigned>(0);
};

struct RewardAmountEntry {
  std::vector<int> levels;  // by ignore step
  friend bool operator==(const RewardAmountEntry&, const RewardAmountEntry&) = default;
};

class ModelRewardedOfferMoney : public ModelRewardedOfferAbstract {
  BRIO_COMPONENT(ModelRewardedOfferMoney, ModelRewardedOfferAbstract)

 public:
  std::string title;
  engine::Ref<engine::Sprite> icon;
  bool isRare = false;
  int maxReward = 50;
  std::string descMask = "{0} {1}";
  std::string hintLabelMask = "{0} {1}";
  std::string placementId = "Offer_MoneyBundle";
  engine::Ref<::World::Looting::LootableDefinition> definition;
  ::Core::Progression::ProgressionTable<RewardAmountEntry> rewardAmount;
  BRIO_FIELDS(title, icon, isRare, maxReward, descMask, hintLabelMask, placementId, definition, rewardAmount)

  // The amount for the current level and ignore step; 0 when the table has none.
  int Amount() const;

  RewardedOfferDialogData ComposeWindowData() override;
  std::string ComposeHintLabel() override;
  bool CanOffer() override;

 protected:
  std::shared_ptr<OfferPayout> MakePayout() override;
  // Stale when the amount's inputs (the table's node and level, the ignore
  // step), the currency, its icon or the mask changed, or on a new appearance.
  bool HintStale() override;

 private:
  struct HintInputs {
    unsigned appearance = 0;
    const void* node = nullptr;
    int level = 0;
    int ignoreStep = 0;
    const void* currency = nullptr;
    std::string icon, mask;
  };
  std::string Compose(const std::string& mask) const;
  bool reported_ = false;
  bool composed_ = false;
  HintInputs hint_;
};

class ModelRewardedOfferBooster : public ModelRewardedOfferAbstract {
  BRIO_COMPONENT(ModelRewardedOfferBooster, ModelRewardedOfferAbstract)

 public:
  RewardedOfferDialogData windowData;
  engine::Ref<::Modules::Boosters::Core::BoosterDefinition> booster;
  int seconds = 0;
  std::string hintText;
  BRIO_FIELDS(windowData, booster, seconds, hintText)

  RewardedOfferDialogData ComposeWindowData() override;
  std::string ComposeHintLabel() override { return hintText; }

 protected:
  std::shared_ptr<OfferPayout> MakePayout() override;
  bool HintStale() override { return HintLabel.Value() != hintText; }
};

}  // namespace Monetisation::Offers
