#pragma once
// What puts a store offer in front of the player.
//
// ShowStoreOfferOnStart: once its scene has started, after _showOfferDelay of
// game time and once no level-up celebration runs, shows one random offer that
// can be shown; never on the very first start of the game, at most
// _maxShowCountPerSession per run (counted across scenes, and checked again
// right before showing, so two attempts waiting at once cannot both show). The
// attempt ends when its scene unloads or the component goes.
//
// ShowStoreOfferOnNodeLevel: when the product's node reaches _targetLevel,
// tries its offer once ever ("OfferPerformed_" + product guid), shown or not.

#include <vector>

#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Ref.h"
#include "engine/Task.h"
#include "monetisation/offers/StoreOffers.h"

namespace Modules::InAppPurchases {

enum class LoadOffersType : int { Global = 0, Local = 1 };

class ShowStoreOfferOnStart : public ::Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ShowStoreOfferOnStart, ::Core::MVVM::BrioBehaviour)

 public:
  static constexpr const char* IsFirstLaunchPath = "App_IsFirstLaunch";

  engine::Ref<::Core::Progression::ProgressionNode> _node;
  int _maxShowCountPerSession = 1;
  float _showOfferDelay = 0.5f;
  LoadOffersType _loadOffersType = LoadOffersType::Global;
  std::vector<engine::Ref<StoreOfferDefinition>> _localOffers;
  BRIO_FIELDS(_node, _maxShowCountPerSession, _showOfferDelay, _loadOffersType, _localOffers)

  ::Core::MVVM::ObservableData<bool> IsFirstLaunch{false};

  // Start offers shown in this run of the game.
  static int ShowCount();
  static void SetShowCount(int count);

  const engine::Task<>& Attempt() const { return attempt_; }

 protected:
  void OnStart() override;

 private:
  bool MayShow() const;
  std::vector<StoreOfferDefinition*> Candidates() const;
  static engine::Task<> Run(engine::Ref<ShowStoreOfferOnStart> self, engine::CancelToken token);

  engine::Task<> attempt_;
};

class ShowStoreOfferOnNodeLevel : public ::Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ShowStoreOfferOnNodeLevel, ::Core::MVVM::BrioBehaviour)

 public:
  static constexpr const char* kPerformedPrefix = "OfferPerformed_";

  engine::Ref<StoreOfferDefinition> _offerDefinition;
  int _targetLevel = 0;
  BRIO_FIELDS(_offerDefinition, _targetLevel)

  ::Core::MVVM::ObservableData<bool> OfferPerformed{false};

  void OnLevel(const int& level);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  engine::Ref<::Core::Progression::ProgressionNode> listened_;
};

}  // namespace Modules::InAppPurchases
