/*
 * Hands out the store's cells for the game's remote variables and builds the JSON texts that are
 * the defaults of the string ones. An accessor takes its key from KeyOf, then asks the collection
 * of its value type for the cell and passes the default along. The JSON defaults are static
 * locals, built on the first call and returned by reference afterwards. The three waterfall texts
 * come from one builder and differ in their ad units, with a style block added for the banner.
 */
#include "core/remote/DVR.h"

#include <nlohmann/json.hpp>

#include "sdk/tessera/Config.h"
#include "sdk/tessera/DvrCollection.h"

namespace Core::Remote {

namespace {

using nlohmann::ordered_json;
using ZephyrGames::Tessera::Config;

// Our own ad unit ids.
constexpr const char* kBannerUnit = "3f9c2a7e5b1d4086";
// In its waterfall the High unit is listed first with IsHighValue true, and the plain unit of the
// same format follows with false.
constexpr const char* kInterstitialHighUnit = "8e41d07c9a2b5f63";
constexpr const char* kInterstitialUnit = "c52a9e0d7f13b648";
constexpr const char* kRewardedHighUnit = "1d7b4e9a0c6f2835";
constexpr const char* kRewardedUnit = "6a0f3c8e2d9b7154";

// The ads keep the order of the argument list, and the attempt and delay settings are the same for
// every caller. The object is an ordered_json, so its members appear in the text in the order they
// are set here.
ordered_json Waterfall(std::initializer_list<std::pair<const char*, bool>> ads) {
  ordered_json w = ordered_json::object();
  w["MaxWaterfallAttempts"] = 3;
  w["ExtraLoadAttempts"] = 2;
  w["ExtraLoadDelay"] = {{"InitialValue", 500}, {"GrowthRate", 0.5}};
  ordered_json list = ordered_json::array();
  // Braces in which each element is a string followed by a value make a JSON object, so one entry
  // with two members is appended per ad, not a nested array.
  for (const auto& [id, high] : ads) list.push_back({{"AdUnitId", id}, {"IsHighValue", high}});
  w["Ads"] = std::move(list);
  return w;
}

std::string Indented(const ordered_json& j) { return j.dump(2); }

// A variable's key, normalised and hashed once: the cells are read every frame.
template <std::size_t N>
struct Name {
  // Public on purpose: a class type used as a template argument may not have private data members.
  // N includes the closing zero, which the constructor copies too, so text can be read as a C
  // string.
  char text[N];
  constexpr Name(const char (&s)[N]) {  // NOLINT: implicit, to be a template argument
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
};
// Each different name makes its own instance of this function with its own static key.
// KeyOf<"BANNER_DELAY"> therefore calls DvrKey::Of on its first use only, and later calls return
// the same object.
template <Name name>
const ZephyrGames::Tessera::DvrKey& KeyOf() {
  static const ZephyrGames::Tessera::DvrKey key = ZephyrGames::Tessera::DvrKey::Of(name.text);
  return key;
}

}  // namespace

const std::string& DVR::AppharbrSdkDefault() {
  static const std::string text = Indented({{"Enabled", false},
                                            {"AndroidApiKey", ""},
                                            {"IosApiKey", ""},
                                            {"IsDebug", false},
                                            {"MonitorRewardedAds", false},
                                            {"MonitorInterstitialAds", false},
                                            {"MonitorBannerAds", false}});
  return text;
}

// The four members have the shape that RemoteConfigPayload::Parse reads. The empty maps are
// written out as objects because ReadMap accepts {} but refuses null. The 2 under Floats needs no
// fraction, as ReadFloat takes any JSON number.
const std::string& DVR::RestaurantBalancingDefault() {
  static const std::string text = Indented({{"Integers", ordered_json::object()},
                                            {"Floats", {{"Player/LootBubbleTimeout", 2}}},
                                            {"Booleans", ordered_json::object()},
                                            {"Strings", ordered_json::object()}});
  return text;
}

const std::string& DVR::WaterfallBannerDefault() {
  static const std::string text = [] {
    ordered_json w = ordered_json::object();
    w["DefaultBannerStyle"] = {{"Position", "Bottom"}, {"BackgroundColor", "#00000000"}};
    // Kept in a named variable because items() only refers to the object; before C++23 a temporary
    // would be destroyed before the loop runs. Copying after the style is set puts
    // DefaultBannerStyle first in the text, followed by the shared members in their own order.
    const ordered_json rest = Waterfall({{kBannerUnit, false}});
    for (auto& [k, v] : rest.items()) w[k] = v;
    return Indented(w);
  }();
  return text;
}

const std::string& DVR::WaterfallInterstitialDefault() {
  static const std::string text = Indented(Waterfall({{kInterstitialHighUnit, true}, {kInterstitialUnit, false}}));
  return text;
}

const std::string& DVR::WaterfallRewardedDefault() {
  static const std::string text = Indented(Waterfall({{kRewardedHighUnit, true}, {kRewardedUnit, false}}));
  return text;
}

// Calling an accessor can create the cell, while a DvrReference only looks it up. A reference with
// this key reads its own fallback for as long as the store has no such cell.
DVR::Cell<std::string> DVR::AppharbrSdk() {
  return Config::DvrDatabase().Strings.GetOrCreate(KeyOf<"APPHARBR_SDK">(), AppharbrSdkDefault());
}
// The cell lives in Ints, so a reference to it must be a DvrReferenceInt; a DvrReferenceDouble
// looks in Doubles and does not find this one.
DVR::Cell<int> DVR::BannerDelay() { return Config::DvrDatabase().Ints.GetOrCreate(KeyOf<"BANNER_DELAY">(), 2000); }
// The day variables have separate keys and cells that merely share the default 120, so a new value
// for one leaves the others as they are.
DVR::Cell<int> DVR::EvoIsCooldownDayOne() {
  return Config::DvrDatabase().Ints.GetOrCreate(KeyOf<"EVO_IS_COOLDOWN_DAY_ONE">(), 120);
}
DVR::Cell<int> DVR::EvoIsCooldownDaySeven() {
  return Config::DvrDatabase().Ints.GetOrCreate(KeyOf<"EVO_IS_COOLDOWN_DAY_SEVEN">(), 120);
}
DVR::Cell<int> DVR::EvoIsCooldownDayThree() {
  return Config::DvrDatabase().Ints.GetOrCreate(KeyOf<"EVO_IS_COOLDOWN_DAY_THREE">(), 120);
}
DVR::Cell<int> DVR::EvoIsCooldownDayZero() {
  return Config::DvrDatabase().Ints.GetOrCreate(KeyOf<"EVO_IS_COOLDOWN_DAY_ZERO">(), 120);
}
DVR::Cell<bool> DVR::EvoIsSystemEnabled() {
  return Config::DvrDatabase().Booleans.GetOrCreate(KeyOf<"EVO_IS_SYSTEM_ENABLED_">(), false);
}
DVR::Cell<int> DVR::FirstInterstitial() { return Config::DvrDatabase().Ints.GetOrCreate(KeyOf<"FIRST_INTERSTITIAL">(), 240); }
DVR::Cell<bool> DVR::ForcedInterstital() {
  return Config::DvrDatabase().Booleans.GetOrCreate(KeyOf<"FORCED_INTERSTITAL">(), true);
}
DVR::Cell<bool> DVR::HvaEnable() { return Config::DvrDatabase().Booleans.GetOrCreate(KeyOf<"HVA_ENABLE">(), false); }
DVR::Cell<int> DVR::InterstitalCooldown() {
  return Config::DvrDatabase().Ints.GetOrCreate(KeyOf<"INTERSTITAL_COOLDOWN">(), 120);
}
DVR::Cell<int> DVR::InterstitialAfterRv() {
  return Config::DvrDatabase().Ints.GetOrCreate(KeyOf<"INTERSTITIAL_AFTER_RV">(), 120);
}
// Like ForcedInterstital, this reads true when the store had no value for the key; the other bools
// here start as false.
DVR::Cell<bool> DVR::InterstitialEnabled() {
  return Config::DvrDatabase().Booleans.GetOrCreate(KeyOf<"INTERSTITIAL_ENABLED">(), true);
}
// The default is an argument, so it is evaluated on every call, even when the cell exists. That
// stays cheap because the text is built once and passed by reference.
DVR::Cell<std::string> DVR::RestaurantBalancing() {
  return Config::DvrDatabase().Strings.GetOrCreate(KeyOf<"RESTAURANT_BALANCING">(), RestaurantBalancingDefault());
}
DVR::Cell<bool> DVR::VisualChoice() { return Config::DvrDatabase().Booleans.GetOrCreate(KeyOf<"VISUAL_CHOICE">(), false); }
DVR::Cell<std::string> DVR::WaterfallBanner() {
  return Config::DvrDatabase().Strings.GetOrCreate(KeyOf<"WATERFALL_BANNER">(), WaterfallBannerDefault());
}
DVR::Cell<std::string> DVR::WaterfallInterstitial() {
  return Config::DvrDatabase().Strings.GetOrCreate(KeyOf<"WATERFALL_INTERSTITIAL">(), WaterfallInterstitialDefault());
}
DVR::Cell<std::string> DVR::WaterfallRewarded() {
  return Config::DvrDatabase().Strings.GetOrCreate(KeyOf<"WATERFALL_REWARDED">(), WaterfallRewardedDefault());
}

}  // namespace Core::Remote
