/*
 * Loads the watched-ad counts from a JSON preference entry when constructed and writes them back
 * on Save. Changes made to the counts in between live only in the object, so whoever changes them
 * must call Save.
 */
#include "sdk/core/facades/AnalyticsDatabase.h"

#include <nlohmann/json.hpp>

#include "engine/JsonLimits.h"
#include "engine/Prefs.h"
#include "sdk/core/facades/Analytics.h"
#include "sdk/core/foundation/Logger.h"

namespace ZephyrGames::ZephyrKit {

namespace {
// A missing, non-integer, negative or too large value counts as 0, so one bad field does not cost
// the other. The range is checked before narrowing: 2147483648 gives 0 instead of wrapping.
int ReadCount(const nlohmann::json& j, const char* name) {
  auto it = j.find(name);
  if (it == j.end() || !it->is_number_integer()) return 0;
  const auto v = it->get<long long>();
  return v < 0 || v > 0x7fffffff ? 0 : static_cast<int>(v);
}
}  // namespace

AnalyticsDatabase::AnalyticsDatabase() {
  const std::string text = engine::Prefs::GetString(kStorageKey);
  // Nothing stored is the normal first run, so it is not logged.
  if (text.empty()) return;
  auto read = engine::ReadJson<nlohmann::json>(text);
  // Points into read, which must therefore stay alive until both counts are taken.
  const nlohmann::json* ads = nullptr;
  if (read && read->is_object()) {
    auto it = read->find("AdsHistory");
    if (it != read->end() && it->is_object()) ads = &*it;
  }
  if (ads == nullptr) {
    Zephyr::Sdk::Logging::LoggerFactory::Create("ZephyrGames.ZephyrKit.AnalyticsDatabase")
        ->LogError("The stored analytics database is unreadable; starting empty. " + read.error);
    return;
  }
  AdsHistory.InterstitialAdsWatched = ReadCount(*ads, "InterstitialAdsWatched");
  AdsHistory.RewardedAdsWatched = ReadCount(*ads, "RewardedAdsWatched");
}

void AnalyticsDatabase::Save() {
  const nlohmann::json j = {{"AdsHistory",
                             {{"InterstitialAdsWatched", AdsHistory.InterstitialAdsWatched},
                              {"RewardedAdsWatched", AdsHistory.RewardedAdsWatched}}}};
  engine::Prefs::SetString(kStorageKey, j.dump());
}

long long GameplayClock::GetTotalGameplaySeconds() const { return Analytics::TotalGameplaySeconds(); }

}  // namespace ZephyrGames::ZephyrKit
