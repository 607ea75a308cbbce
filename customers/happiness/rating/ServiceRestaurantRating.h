#pragma once
// The venue rating: the sum of the skinnable machines' scores each frame, a
// node raised to the best sum, a smoothed rating with its labels, and the
// venue-wide customer counter. The counter resolves every venue spawner and
// the NPC service as optional: a venue missing from the level counts nothing.
//
// Decided behaviour: a divider or maxRating of 0 gives 0, never a division by 0.

#include <string>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "core/remote/DvrReference.h"
#include "core/services/locator/EntitySet.h"
#include "core/services/locator/SingleContainer.h"
#include "engine/Ref.h"
#include "meta/skins/ISkinnable.h"

namespace Customers::Happiness::Rating {

class CustomerCounterUtil {
 public:
  struct Counts {
    int current = 0;
    int max = 0;
    friend bool operator==(const Counts&, const Counts&) = default;
  };
  static Counts Count();
  // "{0} / {1}": current customers and NPCs over their shown maxima.
  static std::string BuildCounterString();
  static std::string CounterText(const Counts& c);
};

class ServiceRestaurantRating : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ServiceRestaurantRating, Core::MVVM::AViewModel)

 public:
  Core::Remote::DvrReferenceBool ratingEnabled;
  engine::Ref<Core::Progression::ProgressionNode> nodeRating;
  float divider = 0.5f;
  int maxRating = 100;
  BRIO_FIELDS(ratingEnabled, nodeRating, divider, maxRating)

  Core::MVVM::ObservableData<bool> Visible{false};
  Core::MVVM::ObservableData<float> RatingRaw{0.f};
  Core::MVVM::ObservableData<int> RatingValue{0};
  Core::MVVM::ObservableData<float> RatingValueDivided{0.f};
  Core::MVVM::ObservableData<float> RatingValueNormalized{0.f};
  Core::MVVM::ObservableData<std::string> LabelRatingCounter{std::string()};
  Core::MVVM::ObservableData<std::string> LabelRatingCounterDivided{std::string()};
  Core::MVVM::ObservableData<std::string> CustomerCounter{std::string()};

  ServiceRestaurantRating();

  static Core::DependencyManagement::SingleContainer<ServiceRestaurantRating>& Container();
  static Core::DependencyManagement::EntitySet<Modules::Skins::ISkinnable>& Skinnables() {
    return Modules::Skins::ISkinnable::Set();
  }
  static int CalculateRating();
  // The float's shortest text that reads back the same ("74", "0.37").
  static std::string FloatText(float v);

  // The frame's work, also for benchmarks.
  void Tick(float deltaTime);

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  CustomerCounterUtil::Counts _counted{-1, -1};  // what CustomerCounter shows: rebuilt only on a change
  void OnRatingValue(const int& value);
};

}  // namespace Customers::Happiness::Rating
