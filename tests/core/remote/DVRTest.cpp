/*
 * Pins down the remote variables that DVR exposes: keys, types, default values and the JSON text
 * that some defaults carry. The first test reads the variables through their DVR accessors, which
 * creates their cells in the shared Tessera store, and then looks the same keys up in the store
 * directly. The second parses the JSON defaults and checks key order, retry settings and ad units.
 * The cell count in the first test is right only if the store is empty when the test starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/remote/DVR.h"
#include "core/remote/RemoteConfigPayload.h"
#include "sdk/tessera/Config.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::Remote::DVR;
using nlohmann::ordered_json;
using ZephyrGames::Tessera::Config;

class DVRTest : public brio::testing::EngineTest {};

TEST_F(DVRTest, EveryVariableIsCreatedUnderItsKeyWithItsDefault) {
  using Read = std::function<std::variant<bool, int, std::string>()>;
  // The default fixes the type as well as the value. Two variants are equal only when they hold
  // the same alternative, so an int variable listed with false would fail even if it read 0.
  struct Case {
    const char* key;
    Read read;
    std::variant<bool, int, std::string> def;
  };
  const Case cases[] = {
      {"APPHARBR_SDK", [] { return DVR::AppharbrSdk()->Value(); }, DVR::AppharbrSdkDefault()},
      {"BANNER_DELAY", [] { return DVR::BannerDelay()->Value(); }, 2000},
      {"EVO_IS_COOLDOWN_DAY_ONE", [] { return DVR::EvoIsCooldownDayOne()->Value(); }, 120},
      {"EVO_IS_COOLDOWN_DAY_SEVEN", [] { return DVR::EvoIsCooldownDaySeven()->Value(); }, 120},
      {"EVO_IS_COOLDOWN_DAY_THREE", [] { return DVR::EvoIsCooldownDayThree()->Value(); }, 120},
      {"EVO_IS_COOLDOWN_DAY_ZERO", [] { return DVR::EvoIsCooldownDayZero()->Value(); }, 120},
      {"EVO_IS_SYSTEM_ENABLED_", [] { return DVR::EvoIsSystemEnabled()->Value(); }, false},
      {"FIRST_INTERSTITIAL", [] { return DVR::FirstInterstitial()->Value(); }, 240},
      {"FORCED_INTERSTITAL", [] { return DVR::ForcedInterstital()->Value(); }, true},
      {"HVA_ENABLE", [] { return DVR::HvaEnable()->Value(); }, false},
      {"INTERSTITAL_COOLDOWN", [] { return DVR::InterstitalCooldown()->Value(); }, 120},
      {"INTERSTITIAL_AFTER_RV", [] { return DVR::InterstitialAfterRv()->Value(); }, 120},
      {"INTERSTITIAL_ENABLED", [] { return DVR::InterstitialEnabled()->Value(); }, true},
      {"RESTAURANT_BALANCING", [] { return DVR::RestaurantBalancing()->Value(); }, DVR::RestaurantBalancingDefault()},
      {"VISUAL_CHOICE", [] { return DVR::VisualChoice()->Value(); }, false},
      {"WATERFALL_BANNER", [] { return DVR::WaterfallBanner()->Value(); }, DVR::WaterfallBannerDefault()},
      {"WATERFALL_INTERSTITIAL", [] { return DVR::WaterfallInterstitial()->Value(); },
       DVR::WaterfallInterstitialDefault()},
      {"WATERFALL_REWARDED", [] { return DVR::WaterfallRewarded()->Value(); }, DVR::WaterfallRewardedDefault()},
  };
  auto& db = Config::DvrDatabase();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // The read has to come before the lookup below, because reading through DVR is what puts the
    // cell into the store.
    EXPECT_EQ(c.read(), c.def);
    bool found = false;
    // The type held by the default picks the collection to search: 2000 leads to Ints, false to
    // Booleans and a JSON text to Strings.
    std::visit(
        [&](const auto& d) {
          using T = std::decay_t<decltype(d)>;
          if constexpr (std::is_same_v<T, bool>) {
            ZephyrGames::Tessera::DvrCollection<bool>::Cell cell;
            found = db.Booleans.TryGet(c.key, cell);
          } else if constexpr (std::is_same_v<T, int>) {
            ZephyrGames::Tessera::DvrCollection<int>::Cell cell;
            found = db.Ints.TryGet(c.key, cell);
          } else {
            ZephyrGames::Tessera::DvrCollection<std::string>::Cell cell;
            found = db.Strings.TryGet(c.key, cell);
          }
        },
        c.def);
    EXPECT_TRUE(found);
  }
  // One cell for each row of the table and none besides. A new row raises this number, and so
  // would an accessor that created a second cell under another key.
  EXPECT_EQ(db.Count(), 18);
}

TEST_F(DVRTest, JsonDefaultsAreIndentedObjectsOfTheAgreedShapes) {
  const auto balancing = DVR::RestaurantBalancingDefault();
  // Compared as exact text, so the two-space indent, the order of the four maps and the empty maps
  // written as {} are all fixed here.
  EXPECT_EQ(balancing,
            "{\n  \"Integers\": {},\n  \"Floats\": {\n    \"Player/LootBubbleTimeout\": 2\n  },\n"
            "  \"Booleans\": {},\n  \"Strings\": {}\n}");
  const auto payload = Core::RemoteConfig::RemoteConfigPayload::Parse(balancing);
  ASSERT_TRUE(payload);
  ASSERT_EQ(payload->Floats.size(), 1u);
  // The JSON holds the whole number 2, which the payload reader must accept among the floats.
  EXPECT_EQ(payload->Floats[0].second, 2.f);

  // ordered_json keeps keys in document order where plain json would sort them, so the comparison
  // below checks the order too.
  const auto appharbr = ordered_json::parse(DVR::AppharbrSdkDefault());
  std::vector<std::string> keys;
  for (auto& [k, v] : appharbr.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"Enabled", "AndroidApiKey", "IosApiKey", "IsDebug", "MonitorRewardedAds",
                                            "MonitorInterstitialAds", "MonitorBannerAds"}));
  EXPECT_EQ(appharbr["AndroidApiKey"], "");

  // Accepts exactly sixteen lower-case hex digits; an upper-case letter or a fifteen-digit id
  // fails.
  auto hex16 = [](const std::string& id) {
    return id.size() == 16 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
  };
  std::vector<std::string> units;
  // The three waterfalls share the same retry settings. Their unit ids are gathered in one list so
  // that uniqueness can be checked across them and not just within one.
  for (const auto& text : {DVR::WaterfallBannerDefault(), DVR::WaterfallInterstitialDefault(),
                           DVR::WaterfallRewardedDefault()}) {
    const auto w = ordered_json::parse(text);
    EXPECT_EQ(w["MaxWaterfallAttempts"], 3);
    EXPECT_EQ(w["ExtraLoadAttempts"], 2);
    EXPECT_EQ(w["ExtraLoadDelay"], (ordered_json{{"InitialValue", 500}, {"GrowthRate", 0.5}}));
    for (const auto& ad : w["Ads"]) {
      EXPECT_TRUE(hex16(ad["AdUnitId"].get<std::string>()));
      units.push_back(ad["AdUnitId"]);
    }
  }
  const auto banner = ordered_json::parse(DVR::WaterfallBannerDefault());
  EXPECT_EQ(banner.begin().key(), "DefaultBannerStyle");
  EXPECT_EQ(banner["DefaultBannerStyle"], (ordered_json{{"Position", "Bottom"}, {"BackgroundColor", "#00000000"}}));
  // Stops the test here on a wrong size, since the next line indexes the first ad.
  ASSERT_EQ(banner["Ads"].size(), 1u);
  EXPECT_FALSE(banner["Ads"][0]["IsHighValue"]);
  for (const auto& text : {DVR::WaterfallInterstitialDefault(), DVR::WaterfallRewardedDefault()}) {
    const auto w = ordered_json::parse(text);
    ASSERT_EQ(w["Ads"].size(), 2u);
    EXPECT_TRUE(w["Ads"][0]["IsHighValue"]);  // the high-value unit first
    EXPECT_FALSE(w["Ads"][1]["IsHighValue"]);
  }
  std::sort(units.begin(), units.end());
  // unique drops only equal neighbours, hence the sort before it. It returns end() exactly when no
  // id occurs twice.
  EXPECT_EQ(std::unique(units.begin(), units.end()), units.end());
  // One banner unit plus two interstitial and two rewarded units.
  EXPECT_EQ(units.size(), 5u);
}

}  // namespace
