#pragma once
// ModelPassiveIncomeCard: a venue's passive income on the venue window. Income
// grows at incomePerSecond from the venue's stamp ("CollectTime{n}", a local
// reading in whole seconds) up to capacity, and is collected as it is or
// doubled after a rewarded video.
//
// Wall clock: a clock that reads before the stamp counts as no time passed and
// moves the stamp to now (stored), so nothing negative is ever shown or paid
// and income accrues again at once; a forward jump is capped at capacity. A
// collection of 0 or less grants nothing. A rate of 0 proposes no reminder and
// shows no time to collect; a capacity of 0 fills 0. A collection saves the
// store at once, so the grant, the new stamp and its reminder persist together.

#include <cstdint>
#include <optional>
#include <string>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "meta/levelsmap/CafeData.h"

namespace Modules::PassiveIncome::Core {

class ModelPassiveIncomeCard : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelPassiveIncomeCard, ::Core::MVVM::AViewModel)

 public:
  std::string analyticsName = "PassiveIncomeMultiplier";
  BRIO_FIELDS(analyticsName)

  PassiveIncomeData Data;
  ::Core::MVVM::ObservableData<int> CollectTime{0};
  ::Core::MVVM::ObservableData<std::string> LabelCurrentAccumulations;
  ::Core::MVVM::ObservableData<std::string> LabelAccumulations;
  ::Core::MVVM::ObservableData<float> FillProgress{0.f};
  ::Core::MVVM::ObservableData<std::string> LabelFillProgress;
  ::Core::MVVM::ObservableData<bool> CanCollect{false};
  ::Core::MVVM::ObservableData<std::string> LabelTimeToCollect;
  ::Core::MVVM::ObservableCommand<> BtnCollect;
  ::Core::MVVM::ObservableCommand<> BtnRewarded;

  ModelPassiveIncomeCard() {
    BRIO_EXPOSE(CollectTime, LabelCurrentAccumulations, LabelAccumulations, FillProgress, LabelFillProgress,
                CanCollect, LabelTimeToCollect, BtnCollect, BtnRewarded);
  }

  static std::string GetPrefsKey(int levelIndex);
  // Stamps the venue with now and saves the store.
  static void RegisterLevel(int levelIndex);
  // "mm:ss": minutes of the hour and seconds, truncated (hours dropped).
  static std::string MinutesSeconds(double seconds);

  void Init(int levelIndex, const PassiveIncomeData& data);
  bool Initialized() const { return _initialized; }
  int LevelIndex() const { return _levelIndex; }
  // Accumulated money now (after mending a clock set back before the stamp).
  float ComputeAccumulations();
  // The per-frame step: labels, fill, CanCollect and time to collect.
  void Refresh();
  // The rewarded video's reward: the doubled collection.
  void ApplyReward(const std::string& impressionId);

 protected:
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void OnCollect();
  void OnRewarded();
  void CollectAccumulations(int multiplier, std::optional<std::string> reasonReference);
  void ProposeReminder();

  // What the labels were last built from.
  struct Shown {
    std::uint32_t accumulationBits, rateBits;
    int capacity, minGet;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  std::optional<Shown> _shown;
  int _levelIndex = 0;
  bool _initialized = false;
};

}  // namespace Modules::PassiveIncome::Core
