/*
 * Checks ObservableUtils::ConnectPref, which binds an observable to a preference key. Binding
 * loads the stored value, or takes the default if the key is missing or its content can't be used,
 * and writes the result back at once; later changes and Touch write again. Bools are stored as
 * ints, int, float and string values natively, and other types as JSON text. The tests plant a
 * stored value through Prefs, bind, then compare the observable, the key and the error log. For
 * damaged JSON they also expect one logged error and a copy of the old value under the key plus
 * ".corrupt".
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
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
// This form of the macro requires the member when reading: an object without OfferGuids makes
// from_json throw.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(OfferButtonsData, OfferGuids)

// A value record whose JSON keeps its declaration order.
struct Ordered {
  int Zeta = 0;
  int Alpha = 0;
  bool operator==(const Ordered&) const = default;
};
// ordered_json keeps members in the order inserted, whereas plain json sorts them by name and
// would put Alpha first.
inline void to_json(nlohmann::ordered_json& j, const Ordered& v) { j = {{"Zeta", v.Zeta}, {"Alpha", v.Alpha}}; }
inline void from_json(const nlohmann::ordered_json& j, Ordered& v) {
  j.at("Zeta").get_to(v.Zeta);
  j.at("Alpha").get_to(v.Alpha);
}

// One field of each number type a record keeps; missing members keep their defaults.
struct Numbers {
  int I = 0;
  unsigned U = 0;
  std::int64_t L = 0;
  float F = 0;
  double D = 0;
  std::vector<int> Items;
  bool operator==(const Numbers&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Numbers, I, U, L, F, D, Items)

// The same in an ordered record read by hand, with 8- and 16-bit fields.
struct Small {
  std::int8_t B = 0;
  std::uint16_t W = 0;
  bool operator==(const Small&) const = default;
};
inline void to_json(nlohmann::ordered_json& j, const Small& v) { j = {{"B", v.B}, {"W", v.W}}; }
inline void from_json(const nlohmann::ordered_json& j, Small& v) {
  j.at("B").get_to(v.B);
  j.at("W").get_to(v.W);
}

}  // namespace prefs_test

namespace {

using Core::MVVM::Listener;
using Core::MVVM::ObservableData;
using Core::MVVM::ObservableUtils;
using engine::LogType;
using engine::Prefs;
using prefs_test::Numbers;
using prefs_test::OfferButtonsData;
using prefs_test::Ordered;
using prefs_test::Small;

class ConnectPrefTest : public brio::testing::EngineTest {};

TEST_F(ConnectPrefTest, BoolWritesOneOrZeroAndSurvivesRestart) {
  {
    ObservableData<bool> sound;
    ObservableUtils::ConnectPref(sound, "SettingSound", true);
    EXPECT_TRUE(sound.Value());
    // The fallback -9 is a value no bool is written as, so a missing key can't pass for a stored 0
    // or 1.
    EXPECT_EQ(Prefs::GetInt("SettingSound", -9), 1);  // written at once
    sound.SetValue(false);
    EXPECT_EQ(Prefs::GetInt("SettingSound", -9), 0);
  }
  RestartWorld();
  ObservableData<bool> again;
  // The first observable is gone with its scope, so false can only come from the preference. The
  // default is true here to make the two outcomes differ.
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
  // In each case the default is the opposite of the expected result, so wrongly taking the default
  // would fail. A stored 5 loads as true and is rewritten as 1; -3 loads as false and is rewritten
  // as 0.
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
  // The fallback is 7 because the default under test is itself negative: -1 as fallback would hide
  // a missing key.
  EXPECT_EQ(Prefs::GetInt("node_abc", 7), -1);

  Prefs::SetFloat("Volume", 0.25f);
  ObservableData<float> volume{1.f};
  ObservableUtils::ConnectPref(volume, "Volume", 1.f);
  // The stored 0.25 wins over the initial value and the default, both 1. It and 0.75 are exact in
  // binary, so plain equality is enough.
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
  // SetValue above stored a record with an empty list. Adding g1 changes the record but not the
  // pointer, so the key still holds the old text until Touch notifies.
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
  // The members are stored in the opposite order on purpose. Reading goes by name, so Alpha 4 and
  // Zeta 3 must still give Ordered{3, 4}.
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
  // The first text is cut off and fails to parse; the second parses but has a number where a list
  // belongs. The third stores an int preference where JSON text is expected, so its text is
  // unused.
  const Case cases[] = {
      {"syntax", false, R"({"OfferGuids":[)"},
      {"wrong type", false, R"({"OfferGuids":5})"},
      {"a number", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The error count below must be 1 for each case, so entries of the case before have to go.
    engine::Console::Clear();
    if (c.asInt) {
      Prefs::SetInt("Offers", 3);
    } else {
      Prefs::SetString("Offers", c.text);
    }
    auto def = std::make_shared<OfferButtonsData>(OfferButtonsData{{"d"}});
    ObservableData<std::shared_ptr<OfferButtonsData>> offers;
    ObservableUtils::ConnectPref(offers, "Offers", def);
    // This compares pointers: the observable must hold the very record passed as default, not an
    // equal copy.
    EXPECT_EQ(offers.Value(), def);
    EXPECT_EQ(engine::Console::Count(LogType::Error), 1u);
    EXPECT_TRUE(engine::Console::ContainsSubstring(LogType::Error, "\"Offers\""));
    EXPECT_EQ(Prefs::GetString("Offers"), R"({"OfferGuids":["d"]})");
  }
}

// Stored JSON is outside input: too deep or too large reads as damaged, and the
// log names the key but never quotes the text.
TEST_F(ConnectPrefTest, JsonPastItsLimitsIsDamagedAndNeverQuoted) {
  // Gives depth opening brackets followed by as many closing ones, so nested(2) is [[]]. The
  // object around it adds a level: nested(63) makes 64, the deepest text that is read, and
  // nested(64) makes 65.
  auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
  };
  // Taken from the limits themselves, so the oversized case follows if they change. The filler
  // alone is cap characters long, and the JSON around it pushes the text past the limit.
  const std::size_t cap = ObservableUtils::PrefJsonLimits().maxBytes;
  struct Case {
    const char* name;
    std::string text;
    bool read;
  };
  // The same marker string is in every case, so the log can be searched for it after a failure. In
  // the readable case the extra member x does no harm, as the record's reader asks only for
  // OfferGuids.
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
  // Loading 3 over 0 is a change, so the listener hears it after its first 0. In the second half
  // the observable already holds 3 and the load is silent.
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
  // The first binding is still listening, so the 2 taken for B is also written to A, replacing its
  // 1.
  ObservableUtils::ConnectPref(level, "B", 2);  // B is missing: the value becomes 2
  EXPECT_EQ(Prefs::GetInt("A"), 2);
  EXPECT_EQ(Prefs::GetInt("B"), 2);
  level.SetValue(9);
  EXPECT_EQ(Prefs::GetInt("A"), 9);
  EXPECT_EQ(Prefs::GetInt("B"), 9);
}

// A stored number that does not fit its field is damaged input (a float out of
// an integer's or a float's range would even be undefined behaviour to convert);
// numbers that fit read exactly as the library converts them.
Numbers N(int i, unsigned u = 0, std::int64_t l = 0, float f = 0, double d = 0, std::vector<int> items = {}) {
  return Numbers{i, u, l, f, d, std::move(items)};
}

TEST_F(ConnectPrefTest, StoredNumbersReadOnlyWhenTheyFitTheirField) {
  // The text 3.4028234e38 lies slightly below the largest float but rounds to it, so that case
  // expects exactly this value.
  constexpr auto kMaxF = std::numeric_limits<float>::max();
  struct Case {
    const char* text;
    bool read;
    Numbers expected = N(0);
  };
  // Fractions are cut toward zero before the range counts: 2.9 reads as 2, -0.5 fits an unsigned
  // field as 0, and -2147483648.9 still fits an int. One whole step past a limit fails, even when
  // written as 2147483648.0. The limit belongs to the field, so 4e38 is read into D but refused
  // for F. NaN and Infinity aren't JSON at all and fail in parsing.
  const Case cases[] = {
      {R"({"I":2147483647,"U":4294967295,"L":9223372036854775807})", true,
       N(2147483647, 4294967295u, std::numeric_limits<std::int64_t>::max())},
      {R"({"I":-2147483648,"L":-9223372036854775808})", true,
       N(std::numeric_limits<int>::min(), 0, std::numeric_limits<std::int64_t>::min())},
      {R"({"I":2.9,"U":-0.5,"L":5e9})", true, N(2, 0, 5000000000)},
      {R"({"I":-2147483648.9,"U":4294967295.5})", true, N(std::numeric_limits<int>::min(), 4294967295u)},
      {R"({"F":3.4028234e38,"D":-1e300})", true, N(0, 0, 0, kMaxF, -1e300)},
      {R"({"F":18446744073709551615,"D":4e38})", true, N(0, 0, 0, 18446744073709551615.f, 4e38)},
      {R"({"D":1e-300,"F":-0.25,"Items":[1,-5,300]})", true, N(0, 0, 0, -0.25f, 1e-300, {1, -5, 300})},
      {R"({"I":4e38})", false},
      {R"({"I":-1e300})", false},
      {R"({"I":2147483648})", false},
      {R"({"I":2147483648.0})", false},
      {R"({"I":-2147483649})", false},
      {R"({"I":1e999})", false},
      {R"({"U":-1})", false},
      {R"({"U":-1.5})", false},
      {R"({"U":4294967296})", false},
      {R"({"U":1e19})", false},
      {R"({"L":9223372036854775808})", false},
      {R"({"L":9.3e18})", false},
      {R"({"L":-9.3e18})", false},
      {R"({"F":4e38})", false},
      {R"({"F":-1e39})", false},
      {R"({"Items":[1,2,3000000000]})", false},
      {R"({"I":NaN})", false},
      {R"({"D":Infinity})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    engine::Console::Clear();
    // The cases share one key, so a copy left by an earlier damaged case would spoil the HasKey
    // check of a later readable one.
    Prefs::DeleteKey("Numbers.corrupt");
    Prefs::SetString("Numbers", c.text);
    // No case stores 7, and a fresh Numbers has 0 there, so finding it shows that the default was
    // really taken.
    const Numbers def = N(7);
    ObservableData<Numbers> numbers;
    ObservableUtils::ConnectPref(numbers, "Numbers", def);
    if (c.read) {
      EXPECT_EQ(numbers.Value(), c.expected);
      EXPECT_EQ(engine::Console::Count(LogType::Error), 0u);
      EXPECT_FALSE(Prefs::HasKey("Numbers.corrupt"));
      continue;
    }
    EXPECT_EQ(numbers.Value(), def);
    EXPECT_EQ(engine::Console::Count(LogType::Error), 1u);
    EXPECT_TRUE(engine::Console::ContainsSubstring(LogType::Error, "\"Numbers\""));
    // The rejected text is kept character for character, while the main key already holds the
    // default's JSON.
    EXPECT_EQ(Prefs::GetString("Numbers.corrupt"), c.text);
    EXPECT_EQ(Prefs::GetString("Numbers"), nlohmann::json(def).dump());
  }
}

// The field's width is found whatever the record: 8 and 16 bits, an ordered
// record, a bare number and numbers in a container.
TEST_F(ConnectPrefTest, NarrowFieldsAndBareNumbersAreCheckedToo) {
  struct Case {
    const char* text;
    bool read;
    Small expected = {};
  };
  // 127.9 is cut to 127 and fits, while -129.5 becomes -129, one below the lowest 8-bit value. The
  // -1 for W matters because a plain conversion to 16 unsigned bits would turn it into 65535, a
  // valid-looking number.
  const Case cases[] = {
      {R"({"B":-128,"W":65535})", true, {-128, 65535}},
      {R"({"B":127.9,"W":65535.5})", true, {127, 65535}},
      {R"({"B":128,"W":0})", false},
      {R"({"B":-129.5,"W":0})", false},
      {R"({"B":0,"W":65536})", false},
      {R"({"B":0,"W":-1})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    engine::Console::Clear();
    Prefs::SetString("Small", c.text);
    ObservableData<Small> small;
    ObservableUtils::ConnectPref(small, "Small", Small{1, 2});
    EXPECT_EQ(small.Value(), c.read ? c.expected : (Small{1, 2}));
    EXPECT_EQ(engine::Console::Count(LogType::Error), c.read ? 0u : 1u);
  }

  struct Bare {
    const char* text;
    bool read;
  };
  // These texts are a lone number with no record around it. Converted without a check, -1 would
  // become 4294967295, the same value the readable case expects, so it has to be refused rather
  // than wrapped.
  const Bare bare[] = {{"4294967295", true}, {"4294967296", false}, {"-1", false}, {"1e10", false}};
  for (const auto& c : bare) {
    SCOPED_TRACE(c.text);
    engine::Console::Clear();
    Prefs::SetString("Bare", c.text);
    ObservableData<std::uint32_t> value;
    ObservableUtils::ConnectPref(value, "Bare", std::uint32_t{3});
    EXPECT_EQ(value.Value(), c.read ? 4294967295u : 3u);
    EXPECT_EQ(engine::Console::Count(LogType::Error), c.read ? 0u : 1u);
  }

  // Numbers as map keys: markers apart from one another keep the keys apart and in order.
  Prefs::SetString("Levels", R"([[200,-1],[300,70000],[4000000000,2]])");
  // A map whose keys aren't strings is stored by the JSON library as an array of [key, value]
  // pairs. Keys and values have different widths here: 4000000000 fits the 64-bit key but would be
  // too large as an int value.
  ObservableData<std::map<std::int64_t, int>> levels;
  ObservableUtils::ConnectPref(levels, "Levels", {});
  EXPECT_EQ(levels.Value(), (std::map<std::int64_t, int>{{200, -1}, {300, 70000}, {4000000000, 2}}));
  Prefs::SetString("Levels", R"([[200,-1],[300,3e9]])");
  // 3e9 is beyond an int, so the whole map is refused, the good pair for 200 included. The empty
  // default then replaces the three levels loaded before.
  ObservableUtils::ConnectPref(levels, "Levels", {});
  EXPECT_TRUE(levels.Value().empty());

  Prefs::SetString("Counts", R"({"a":[1,2],"b":[-3,4e38]})");
  ObservableData<std::map<std::string, std::vector<std::int64_t>>> counts;
  // A single bad element two levels down, 4e38 in b, makes the entire value damaged, and the valid
  // list a is lost with it.
  ObservableUtils::ConnectPref(counts, "Counts", {});
  EXPECT_TRUE(counts.Value().empty());
  Prefs::SetString("Counts", R"({"a":[1,2],"b":[-3,4e18]})");
  // 4e18 is below the 64-bit limit of about 9.22e18 and is exact as a double, so it must read as
  // precisely 4000000000000000000.
  ObservableUtils::ConnectPref(counts, "Counts", {});
  EXPECT_EQ(counts.Value().at("b"), (std::vector<std::int64_t>{-3, 4000000000000000000}));
}

// Nothing stored is lost: each damaged value is copied beside its key, as the
// type it had, and a later damage replaces the copy.
TEST_F(ConnectPrefTest, DamagedValueIsKeptBesideItsKey) {
  Prefs::SetInt("Offers", 3);
  ObservableData<std::shared_ptr<OfferButtonsData>> offers;
  ObservableUtils::ConnectPref(offers, "Offers", std::shared_ptr<OfferButtonsData>());
  // The copy must still be an int 3 rather than text, even though the main key has by now become
  // the string "null".
  EXPECT_EQ(Prefs::Current().TypeOf("Offers.corrupt"), engine::PreferenceStore::Type::Int);
  EXPECT_EQ(Prefs::GetInt("Offers.corrupt"), 3);
  EXPECT_EQ(Prefs::GetString("Offers"), "null");

  Prefs::SetString("Offers", R"({"OfferGuids":[)");
  // Binds a fresh observable to the same key after a second, different damage. The cut-off text
  // takes the place of the int 3, so only the latest damaged value can be recovered and the copy's
  // type may change.
  ObservableData<std::shared_ptr<OfferButtonsData>> again;
  ObservableUtils::ConnectPref(again, "Offers", std::shared_ptr<OfferButtonsData>());
  EXPECT_EQ(Prefs::GetString("Offers.corrupt"), R"({"OfferGuids":[)");
  EXPECT_TRUE(engine::Console::ContainsSubstring(LogType::Error, "\"Offers.corrupt\""));
}

}  // namespace
