/*
 * Derives a venue's income from the stamp in CollectTime and the clock on every read, so no
 * running total is kept and time away from the game counts too. Init must come first: it binds the
 * stamp to its stored key and connects the buttons, and until it ends Refresh and
 * CollectAccumulations return at once. OnUpdate calls Refresh every frame to turn the accumulation
 * into labels, fill and the collect flag. Both buttons end in CollectAccumulations, which pays the
 * inventory, restamps, proposes a new reminder, saves and refreshes.
 */
#include "meta/passiveincome/ModelPassiveIncomeCard.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "core/analytics/EventPassiveIncomeCollected.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/mvvm/Listener.h"
#include "core/mvvm/ObservableUtils.h"
#include "core/utils/Helper.h"
#include "core/utils/JsonDateTime.h"
#include "engine/Console.h"
#include "engine/Prefs.h"
#include "meta/levelsmap/CollectTimes.h"
#include "meta/notifications/ServiceNotificationScheduler.h"
#include "monetisation/ads/ServiceRewarded.h"
#include "world/looting/ServiceInventory.h"

namespace Modules::PassiveIncome::Core {
namespace {

using ::Core::MVVM::MakeListener;
using ::Core::Utils::Helper;

// Converting a double outside int's range is undefined in C++, so the limits are tested before the
// cast: 3e9 becomes 2147483647, and NaN becomes 0.
int SaturatingInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

std::string ModelPassiveIncomeCard::GetPrefsKey(int levelIndex) { return LevelsMap::CollectTimeKey(levelIndex); }

void ModelPassiveIncomeCard::RegisterLevel(int levelIndex) { LevelsMap::RegisterCollectTime(levelIndex); }

std::string ModelPassiveIncomeCard::MinutesSeconds(double seconds) {
  // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 along
  // with the negatives.
  if (!(seconds >= 0)) seconds = 0;
  // The cap keeps the conversion to 64 bits in range, even for infinity.
  const auto whole = static_cast<std::int64_t>(std::min(seconds, 9.0e15));
  char buf[16];
  // 3725 seconds are 62 minutes and 5 seconds; 62 % 60 leaves 2, so the text is "02:05".
  std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60));
  return buf;
}

void ModelPassiveIncomeCard::Init(int levelIndex, const PassiveIncomeData& data) {
  Data = data;
  _levelIndex = levelIndex;
  // Asked before CollectTime is bound to the key, so that it tells whether a stamp existed before
  // this opening.
  const bool firstOpening = !engine::Prefs::HasKey(GetPrefsKey(levelIndex));
  ::Core::MVVM::ObservableUtils::ConnectPref(CollectTime, GetPrefsKey(levelIndex), Helper::ComputeIntegerTimestamp());
  BtnCollect.AddListener(MakeListener<&ModelPassiveIncomeCard::OnCollect>(this));
  BtnRewarded.AddListener(MakeListener<&ModelPassiveIncomeCard::OnRewarded>(this));
  ProposeReminder();
  // A first stamp lost to a kill would restart the venue's income from the next opening.
  if (firstOpening) engine::Prefs::Save();
  // Set last, so no refresh or collection can work with a half-prepared card.
  _initialized = true;
}

void ModelPassiveIncomeCard::OnDestroy() {
  BtnCollect.RemoveListener(MakeListener<&ModelPassiveIncomeCard::OnCollect>(this));
  BtnRewarded.RemoveListener(MakeListener<&ModelPassiveIncomeCard::OnRewarded>(this));
  AViewModel::OnDestroy();
}

void ModelPassiveIncomeCard::ProposeReminder() {
  // Keeps the division below from a zero rate; a NaN rate is turned away as well.
  if (!(Data.incomePerSecond > 0.f)) return;
  auto* scheduler = Notifications::ServiceNotificationScheduler::Container().Resolve(true);
  if (scheduler == nullptr) return;
  // A capacity of 600 at 2 per second fills in 300 seconds.
  const double full = static_cast<double>(Data.capacity) / static_cast<double>(Data.incomePerSecond);
  scheduler->UpdatePassiveIncomeReadyTime(::Core::Utils::LocalDateTime::Now().AddSeconds(full), GetPrefsKey(_levelIndex));
}

float ModelPassiveIncomeCard::ComputeAccumulations() {
  const std::int32_t now = Helper::ComputeIntegerTimestamp();
  // Subtracted in 64 bits, because two int stamps far apart could overflow an int.
  std::int64_t elapsed = static_cast<std::int64_t>(now) - CollectTime.Value();
  if (elapsed < 0) {
    // The clock went back before the stamp: count from now.
    CollectTime.SetValue(now);
    elapsed = 0;
  }
  const float accumulation = Data.incomePerSecond * static_cast<float>(elapsed);
  return std::min(accumulation, static_cast<float>(Data.capacity));
}

void ModelPassiveIncomeCard::Refresh() {
  if (!_initialized) return;
  const float accumulation = ComputeAccumulations();
  // The labels change at most once a second of the wall clock (the stamps are
  // whole seconds): built again only when what they show from has changed.
  const Shown shown{std::bit_cast<std::uint32_t>(accumulation), std::bit_cast<std::uint32_t>(Data.incomePerSecond),
                    Data.capacity, Data.minGet};
  // The floats are compared by their bits, so even a NaN equals itself and does not rebuild the
  // labels every frame.
  if (_shown && *_shown == shown) return;
  _shown = shown;
  // Rounded down just as CollectAccumulations does, so the label shows the amount a plain
  // collection would pay.
  const int amount = SaturatingInt(std::floor(accumulation));
  CanCollect.SetValue(amount >= Data.minGet);
  const std::string text = std::to_string(amount);
  LabelCurrentAccumulations.SetValue(text);
  LabelAccumulations.SetValue(text + "/" + std::to_string(Data.capacity));
  // Guards both divisions by the capacity. With 1 of 300 the percent is (100 + 299) / 300 = 1, and
  // with 0 it is 299 / 300 = 0, so a single unit already shows as 1%.
  if (Data.capacity > 0) {
    // The exact ceiling: the float product shows one too many for some amounts.
    const std::int64_t percent =
        (static_cast<std::int64_t>(amount) * 100 + Data.capacity - 1) / static_cast<std::int64_t>(Data.capacity);
    LabelFillProgress.SetValue(std::to_string(percent) + "%");
    FillProgress.SetValue(static_cast<float>(amount) / static_cast<float>(Data.capacity));
  } else {
    LabelFillProgress.SetValue("0%");
    FillProgress.SetValue(0.f);
  }
  if (!(Data.incomePerSecond > 0.f)) {
    LabelTimeToCollect.SetValue("");
    return;
  }
  // Counts to minGet, not to a full capacity: with minGet 50, 20 accumulated and 2 per second, 15
  // seconds remain. Past minGet the result is negative and is shown as zero.
  const double remaining = (static_cast<double>(Data.minGet) - accumulation) / Data.incomePerSecond;
  LabelTimeToCollect.SetValue(MinutesSeconds(std::max(remaining, 0.0)));
}

void ModelPassiveIncomeCard::OnUpdate() { Refresh(); }

void ModelPassiveIncomeCard::OnCollect() { CollectAccumulations(1, std::nullopt); }

void ModelPassiveIncomeCard::OnRewarded() {
  auto* rewarded = Monetisation::Ads::ServiceRewarded::Container().Resolve(true);
  if (rewarded == nullptr) {
    engine::Console::LogWarning("ModelPassiveIncomeCard: no rewarded-video service; nothing collected");
    return;
  }
  // The callback may run after the card is gone, so it holds a Ref and looks the card up again.
  // The amount is worked out only then, so income that grew during the video is included.
  engine::Ref<ModelPassiveIncomeCard> self(this);
  rewarded->Show(
      [self](const std::string& impression) {
        if (auto* card = self.TryGet()) card->ApplyReward(impression);
      },
      analyticsName);
}

void ModelPassiveIncomeCard::ApplyReward(const std::string& impressionId) { CollectAccumulations(2, impressionId); }

void ModelPassiveIncomeCard::CollectAccumulations(int multiplier, std::optional<std::string> reasonReference) {
  if (!_initialized) return;
  const int amount = SaturatingInt(std::floor(ComputeAccumulations()));
  // Returning before the restamp keeps a fraction below one unit, which goes on growing.
  if (amount <= 0) return;
  auto* inventory = World::Looting::ServiceInventory::Container().Resolve(true);
  if (inventory == nullptr) {
    // Stamping without paying would lose the income.
    engine::Console::LogError("ModelPassiveIncomeCard: no inventory to pay the collection into; nothing collected");
    return;
  }
  // The event carries the amount before doubling, with a flag for the multiplier. Without an
  // analytics service the collection still goes ahead.
  if (auto* analytics = ::Core::Analytics::ServiceBrioAnalytics::Container().Resolve(true))
    analytics->Send(::Core::Analytics::EventPassiveIncomeCollected(amount, multiplier > 1));
  // Multiplied as double and then limited: 1,500,000,000 doubled pays 2147483647 instead of
  // overflowing.
  const int grant = SaturatingInt(static_cast<double>(amount) * multiplier);
  inventory->Receive(Data.currencyDefinition, grant, World::Looting::LootTransactionReason::Rewarded,
                     std::move(reasonReference));
  CollectTime.SetValue(Helper::ComputeIntegerTimestamp());
  // The reminder before the save: a kill after it must not leave the stale one.
  ProposeReminder();
  engine::Prefs::Save();
  // Shows the emptied state at once instead of at the next update.
  Refresh();
}

}  // namespace Modules::PassiveIncome::Core
