#pragma once
// ServiceRestaurantRating: each frame, the sum of RatingScore over every
// enabled machine look (ISkinnable) becomes the level of `ratingNode` (raised
// only, not rewarded). A stand-in for the customers' rating service under the
// same name until that lands; it depends on nothing but the core and the
// machine-look interface.

#include "core/mvvm/BrioBehaviour.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/BrioLocator.h"
#include "core/services/locator/SingleContainer.h"
#include "engine/Ref.h"
#include "meta/skins/ISkinnable.h"

class ServiceRestaurantRating : public ::Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ServiceRestaurantRating, ::Core::MVVM::BrioBehaviour)

 public:
  engine::Ref<::Core::Progression::ProgressionNode> ratingNode;
  BRIO_FIELDS(ratingNode)

  static ::Core::DependencyManagement::SingleContainer<ServiceRestaurantRating>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<ServiceRestaurantRating>();
  }

  int Sum() const {
    int sum = 0;
    for (auto* s : ::Modules::Skins::ISkinnable::Set()) sum += s->RatingScore();
    return sum;
  }

 protected:
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override { Container().Detach(this); }
  void OnUpdate() override {
    if (auto* n = ratingNode.TryGet()) n->SetProgress(Sum(), false);
  }
};
