#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/mvvm/ObservableData.h"
#include "core/mvvm/ObservableUtils.h"
#include "engine/Console.h"
#include "engine/Prefs.h"
#include "tests/support/EngineTest.h"

namespace prefs_test {

// A class record (compared by identity, so held in shared_ptr).
struct OfferButtonsData {
  std::vector<std::string> OfferGuids;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(OfferButtonsData, OfferGuids)

// A value record whose JSON keeps its declaration order.
struct Ordered {
  int Zeta = 0;
  int Alpha = 0;
  bool operator==(const Ordered&) const = default;
};
inline void to_json(nlohmann::ordered_json& j, const Ordered& v) { j = {{"Zeta", v.Zeta}, {"Alpha", v.Alpha}}; }
inline void from_json(const nlohmann::ordered_json& j, Ordered& v) {
  j.at("Zeta").get_to(v.Zeta);
  j.at("Alpha").get_to(v.Alpha);
}

}  // namespace prefs_test

namespace {

using Core::MVVM::Listener;
using Core::MVVM::ObservableData;
using Core::MVVM::ObservableUtils;
using engine::LogType;
using engine::Prefs;
using prefs_test::OfferButtonsData;
using prefs_test::Ordered;

class ConnectPrefTest : public brio::testing::EngineTest {};

TEST_F(ConnectPrefTest, BoolWritesOneOrZeroAndSurvivesRestart) {
  {
    ObservableData<bool> sound;
    ObservableUtils::ConnectPref(sound, "SettingSound", true);
    EXPECT_TRUE(sound.Value());
    EXPECT_EQ(Prefs::GetInt("SettingSound", -9), 1);  // written at once
    sound.SetValue(false);
    EXPECT_EQ(Prefs::GetInt("SettingSound", -9), 0);
  }
  RestartWorld();
  ObservableData<bool> again;
  ObservableUtils::ConnectPref(again, "SettingSound", true);
  EXPECT_FALSE(again.Value());
}

TEST_F(ConnectPrefTest, BoolReadsStoredIntsAboveZeroAsTrueAndRewritesThem) {
  struct Case {
    int stored;
    bool def;
    bool expected;
    int rewritten;
  };
  const Case cases[] = {{5, false, true, 1}, {1, false, true, 1}, {0, true, false, 0}, {-3, true, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Prefs::SetInt("Flag", c.stored);
    ObservableData<bool> flag{c.def};
    ObservableUtils::ConnectPref(flag, "Flag", c.def);
    EXPECT_EQ(flag.Value(), c.expected);
    EXPECT_EQ(Prefs::GetInt("Flag", -9), c.rewritten);
  }
}

TEST_F(ConnectPrefTest, NativeTypesLoadOrTakeTheDefaultAndWriteAtOnce) {
  ObservableData<int> current;
  ObservableUtils::ConnectPref(current, "Current", 0);
  EXPECT_EQ(current.Value(), 0);
  EXPECT_TRUE(Prefs::HasKey("Current"));
  EXPECT_EQ(Prefs::GetInt("Current", -9), 0);

  ObservableData<int> node;
  ObservableUtils::ConnectPref(node, "node_abc", -1);
  EXPECT_EQ(node.Value(), -1);
  EXPECT_EQ(Prefs::GetInt("node_abc", 7), -1);

  Prefs::SetFloat("Volume", 0.25f);
  ObservableData<float> volume{1.f};
  ObservableUtils::ConnectPref(volume, "Volume", 1.f);
  EXPECT_EQ(volume.Value(), 0.25f);
  volume.SetValue(0.75f);
  EXPECT_EQ(Prefs::GetFloat("Volume"), 0.75f);

  ObservableData<std::string> name;
  ObservableUtils::ConnectPref(name, "Name", std::string("none"));
  EXPECT_EQ(Prefs::GetString("Name"), "none");
  name.SetValue("Bob");
  EXPECT_EQ(Prefs::GetString("Name"), "Bob");
}

TEST_F(ConnectPrefTest, NullRecordIsWrittenAsNullThenAsJsonAfterTouchAndReadBack) {
  ObservableData<std::shared_ptr<OfferButtonsData>> offers;
  ObservableUtils::ConnectPref(offers, "App_OfferButtonsPath", std::shared_ptr<OfferButtonsData>());
  EXPECT_EQ(offers.Value(), nullptr);
  EXPECT_EQ(Prefs::GetString("App_OfferButtonsPath"), "null");

  offers.SetValue(std::make_shared<OfferButtonsData>());
  offers.Value()->OfferGuids.push_back("g1");
  offers.Touch();
  EXPECT_EQ(Prefs::GetString("App_OfferButtonsPath"), R"({"OfferGuids":["g1"]})");

  RestartWorld();
  ObservableData<std::shared_ptr<OfferButtonsData>> again;
  ObservableUtils::ConnectPref(again, "App_OfferButtonsPath", std::shared_ptr<OfferButtonsData>());
  ASSERT_NE(again.Value(), nullptr);
  EXPECT_EQ(again.Value()->OfferGuids, std::vector<std::string>{"g1"});
}

TEST_F(ConnectPrefTest, RecordWithOrderedJsonKeepsDeclarationOrder) {
  ObservableData<Ordered> data;
  ObservableUtils::ConnectPref(data, "Ordered", Ordered{2, 1});
  EXPECT_EQ(Prefs::GetString("Ordered"), R"({"Zeta":2,"Alpha":1})");
  Prefs::SetString("Ordered", R"({"Alpha":4,"Zeta":3})");
  ObservableData<Ordered> again;
  ObservableUtils::ConnectPref(again, "Ordered", Ordered{});
  EXPECT_EQ(again.Value(), (Ordered{3, 4}));
}

TEST_F(ConnectPrefTest, DamagedJsonIsLoggedDefaultKeptAndKeyRewritten) {
  struct Case {
    const char* name;
    bool asInt;
    const char* text;
  };
  const Case cases[] = {
      {"syntax", false, R"({"OfferGuids":[)"},
      {"wrong type", false, R"({"OfferGuids":5})"},
      {"a number", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Console::Clear();
    if (c.asInt) {
      Prefs::SetInt("Offers", 3);
    } else {
      Prefs::SetString("Offers", c.text);
    }
    auto def = std::make_shared<OfferButtonsData>(OfferButtonsData{{"d"}});
    ObservableData<std::shared_ptr<OfferButtonsData>> offers;
    ObservableUtils::ConnectPref(offers, "Offers", def);
    EXPECT_EQ(offers.Value(), def);
    EXPECT_EQ(engine::Console::Count(LogType::Error), 1u);
    EXPECT_TRUE(engine::Console::ContainsSubstring(LogType::Error, "\"Offers\""));
    EXPECT_EQ(Prefs::GetString("Offers"), R"({"OfferGuids":["d"]})");
  }
}

// Stored JSON is outside input: too deep or too large reads as damaged, and the
// log names the key but never quotes the text.
TEST_F(ConnectPrefTest, JsonPastItsLimitsIsDamagedAndNeverQuoted) {
  auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
  };
  const std::size_t cap = ObservableUtils::PrefJsonLimits().maxBytes;
  struct Case {
    const char* name;
    std::string text;
    bool read;
  };
  const Case cases[] = {
      {"64 levels", R"({"OfferGuids":["s3cr3t"],"x":)" + nested(63) + "}", true},
      {"65 levels", R"({"OfferGuids":["s3cr3t"],"x":)" + nested(64) + "}", false},
      {"100000 levels", R"({"OfferGuids":["s3cr3t"],"x":)" + nested(100000) + "}", false},
      {"over the size cap", R"({"OfferGuids":["s3cr3t)" + std::string(cap, 'x') + R"("]})", false},
      {"syntax", R"({"OfferGuids":["s3cr3t" 1])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Console::Clear();
    Prefs::SetString("Offers", c.text);
    auto def = std::make_shared<OfferButtonsData>(OfferButtonsData{{"d"}});
    ObservableData<std::shared_ptr<OfferButtonsData>> offers;
    ObservableUtils::ConnectPref(offers, "Offers", def);
    if (c.read) {
      ASSERT_NE(offers.Value(), nullptr);
      EXPECT_EQ(offers.Value()->OfferGuids, std::vector<std::string>{"s3cr3t"});
      EXPECT_EQ(engine::Console::Count(LogType::Error), 0u);
      continue;
    }
    EXPECT_EQ(offers.Value(), def);
    EXPECT_EQ(engine::Console::Count(LogType::Error), 1u);
    EXPECT_TRUE(engine::Console::ContainsSubstring(LogType::Error, "\"Offers\""));
    EXPECT_FALSE(engine::Console::ContainsSubstring(LogType::Error, "s3cr3t"));
    EXPECT_EQ(Prefs::GetString("Offers"), R"({"OfferGuids":["d"]})");
  }
}

TEST_F(ConnectPrefTest, EarlierListenerHearsTheLoadedValueOnceWhenItDiffers) {
  Prefs::SetInt("Current", 3);
  ObservableData<int> current{0};
  std::vector<int> heard;
  current.AddListener(Listener<int>([&](int v) { heard.push_back(v); }));
  ObservableUtils::ConnectPref(current, "Current", 0);
  EXPECT_EQ(heard, (std::vector<int>{0, 3}));

  ObservableData<int> same{3};
  std::vector<int> heardSame;
  same.AddListener(Listener<int>([&](int v) { heardSame.push_back(v); }));
  ObservableUtils::ConnectPref(same, "Current", 0);
  EXPECT_EQ(heardSame, (std::vector<int>{3}));
}

TEST_F(ConnectPrefTest, BindingTwiceWritesBothKeys) {
  ObservableData<int> level;
  ObservableUtils::ConnectPref(level, "A", 1);
  ObservableUtils::ConnectPref(level, "B", 2);  // B is missing: the value becomes 2
  EXPECT_EQ(Prefs::GetInt("A"), 2);
  EXPECT_EQ(Prefs::GetInt("B"), 2);
  level.SetValue(9);
  EXPECT_EQ(Prefs::GetInt("A"), 9);
  EXPECT_EQ(Prefs::GetInt("B"), 9);
}

}  // namespace
