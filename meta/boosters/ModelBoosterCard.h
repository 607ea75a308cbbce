#pragma once
// ModelBoosterCard: one booster on a card. Each frame, while the booster is
// active, BoosterEstimate shows the time left as "mm:ss" (minutes of the hour
// and seconds, truncated: whole hours are dropped) and BoosterPercent the time
// left over the latest launch's length (above 1 after an extension). An
// infinite booster, or a run that ends at the "never" sentinel, shows "∞" and
// a full bar. While inactive the last estimate and percent stay.

#include <string>

#include "core/mvvm/AViewModel.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "meta/boosters/BoosterDefinition.h"

namespace Modules::Boosters::UICard {

class ModelBoosterCard : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelBoosterCard, ::Core::MVVM::AViewModel)

 public:
  static constexpr const char* kInfinite = "\xE2\x88\x9E";  // U+221E

  engine::Ref<Core::BoosterDefinition> booster;
  BRIO_FIELDS(booster)

  ::Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> Icon{};
  ::Core::MVVM::ObservableData<std::string> Title{std::string()};
  ::Core::MVVM::ObservableData<bool> BoosterActive{false};
  ::Core::MVVM::ObservableData<std::string> BoosterEstimate{std::string()};
  ::Core::MVVM::ObservableData<float> BoosterPercent{0.f};

  ModelBoosterCard() { BRIO_EXPOSE(Icon, Title, BoosterActive, BoosterEstimate, BoosterPercent); }

  // "mm:ss" of a duration in seconds: truncated, hours dropped, negatives as 0.
  static std::string MinutesSeconds(float seconds);
  // The frame's work.
  void Tick();

 protected:
  void OnCreate() override;
  void OnUpdate() override { Tick(); }

 private:
  std::string text_;  // reused so that a steady frame allocates nothing
};

}  // namespace Modules::Boosters::UICard
