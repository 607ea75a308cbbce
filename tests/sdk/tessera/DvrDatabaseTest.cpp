/*
 * Feeds JSON parameters into a DvrDatabase and checks which cell takes each value, what is skipped
 * and what ends an update early. The JSON kind picks the typed collection, objects and arrays
 * become text in Strings, and Raw keeps the token so that an equal one can be skipped next time.
 * Prepare and Apply split the same work in two and must give the same result as Update, even if
 * cells change in between. Deep equality and fingerprints, on which the skipping rests, have their
 * own tests, and the last ones cover the process-wide store behind Config.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Console.h"
#include "sdk/tessera/Config.h"
#include "sdk/tessera/DvrDatabase.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::Console;
using engine::LogType;
using nlohmann::ordered_json;
using ZephyrGames::Tessera::Config;
using ZephyrGames::Tessera::DeepEquals;
using ZephyrGames::Tessera::DvrDatabase;
using ZephyrGames::Tessera::TokenFingerprint;

class DvrDatabaseTest : public brio::testing::EngineTest {};

TEST_F(DvrDatabaseTest, ParametersLandInTheCollectionOfTheirJsonKind) {
  DvrDatabase db;
  db.Update(ordered_json::parse(R"({
    "FIRST_INTERSTITIAL": 240.5, "BANNER_DELAY": 3000, "HVA_ENABLE": true, "NAME": "x",
    "WATERFALL": {"Ads": [1, 2]}, "LIST": [true]
  })"));
  // The parameter of this name has a fraction and went to Doubles, so this creates a second cell
  // in Ints. That is why six parameters give a Count of 7 below.
  db.Ints.GetOrCreate("FIRST_INTERSTITIAL", 240);

  ZephyrGames::Tessera::DvrCollection<int>::Cell i;
  ZephyrGames::Tessera::DvrCollection<double>::Cell d;
  ZephyrGames::Tessera::DvrCollection<bool>::Cell b;
  ZephyrGames::Tessera::DvrCollection<std::string>::Cell s;
  ASSERT_TRUE(db.Doubles.TryGet("FIRST_INTERSTITIAL", d));
  EXPECT_EQ(d->Value(), 240.5);
  ASSERT_TRUE(db.Ints.TryGet("FIRST_INTERSTITIAL", i));
  EXPECT_EQ(i->Value(), 240);  // the game's default is untouched
  ASSERT_TRUE(db.Ints.TryGet("BANNER_DELAY", i));
  EXPECT_EQ(i->Value(), 3000);
  // 3000 is written without a fraction, so it is an integer and leaves no cell among the doubles.
  EXPECT_FALSE(db.Doubles.TryGet("BANNER_DELAY", d));
  ASSERT_TRUE(db.Booleans.TryGet("HVA_ENABLE", b));
  EXPECT_TRUE(b->Value());
  ASSERT_TRUE(db.Strings.TryGet("NAME", s));
  EXPECT_EQ(s->Value(), "x");
  ASSERT_TRUE(db.Strings.TryGet("WATERFALL", s));
  EXPECT_EQ(s->Value(), "{\n  \"Ads\": [\n    1,\n    2\n  ]\n}");
  ASSERT_TRUE(db.Strings.TryGet("LIST", s));
  EXPECT_EQ(s->Value(), "[\n  true\n]");
  EXPECT_EQ(db.Raw.Count(), 6);
  EXPECT_EQ(db.Count(), 7);  // Raw not counted
}

TEST_F(DvrDatabaseTest, PrefixedAndUpperCaseNamesAddressOneCell) {
  DvrDatabase db;
  db.Update(ordered_json::parse(R"({"b_Sound": true})"));
  db.Update(ordered_json::parse(R"({"SOUND": false})"));
  EXPECT_EQ(db.Booleans.Count(), 1);
  // The cell exists already, so the default true is ignored and the false from the second update
  // shows.
  EXPECT_FALSE(db.Booleans.GetOrCreate("sound", true)->Value());
}

TEST_F(DvrDatabaseTest, EqualValuesRaiseNothingAndDeepEqualTokensAreNotSetAgain) {
  DvrDatabase db;
  db.Update(ordered_json::parse(R"({"N": 1, "O": {"a": 1, "b": [1]}})"));
  // The cell is found, so the null default is not used. The pointer is kept to tell later whether
  // the token was replaced by an equal one.
  auto raw = db.Raw.GetOrCreate("O", nullptr)->Value();
  int changes = 0;
  // The false argument keeps the subscription itself from calling the listener; otherwise changes
  // would not be 0 after the equal update.
  db.Ints.GetOrCreate("N", 0)->Subscribe([&](int) { ++changes; }, false);
  db.Strings.GetOrCreate("O", "")->Subscribe([&](const std::string&) { ++changes; }, false);

  // The members of O are swapped. ordered_json keeps their order, so the text would come out
  // different and raise a change if the tokens were not compared first.
  db.Update(ordered_json::parse(R"({"N": 1, "O": {"b": [1], "a": 1}})"));
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(db.Raw.GetOrCreate("O", nullptr)->Value(), raw);  // the same token: skipped

  // N is absent here, which leaves its cell alone; the one change comes from the new text of O.
  db.Update(ordered_json::parse(R"({"O": {"a": 1.0, "b": [1]}})"));  // a fraction is another value
  EXPECT_EQ(changes, 1);
}

TEST_F(DvrDatabaseTest, NullIsSkippedWithAWarningAndLeavesCellsAlone) {
  DvrDatabase db;
  db.Ints.GetOrCreate("BANNER_DELAY", 2000);
  db.Update(ordered_json::parse(R"({"BANNER_DELAY": null})"));
  // The default 0 would show if the null had removed the cell.
  EXPECT_EQ(db.Ints.GetOrCreate("BANNER_DELAY", 0)->Value(), 2000);
  EXPECT_EQ(db.Raw.Count(), 0);
  EXPECT_TRUE(Console::Contains(LogType::Warning,
                                "Cannot recognize standard type Null : please get in touch with your publishing manager."));
  db.Update(nullptr);  // a null map does nothing
  EXPECT_EQ(db.Count(), 1);
}

TEST_F(DvrDatabaseTest, IntegerOutsideInt32StopsTheUpdateThere) {
  DvrDatabase db;
  // 2147483648 is one more than the largest int32. A comes before it and stays applied, while C
  // comes after it and is never reached: the update stops without rolling back.
  db.Update(ordered_json::parse(R"({"A": 1, "BIG": 2147483648, "C": 3})"));
  ZephyrGames::Tessera::DvrCollection<int>::Cell cell;
  EXPECT_TRUE(db.Ints.TryGet("A", cell));
  EXPECT_FALSE(db.Ints.TryGet("BIG", cell));
  EXPECT_FALSE(db.Ints.TryGet("C", cell));
  EXPECT_EQ(db.Raw.Count(), 1);  // the failed parameter is not recorded as received
  const auto errors = Console::Texts(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("There was an error trying to update DVR database", 0), 0u);

  db.Update(ordered_json::parse(R"({"BIG": 5, "C": 3})"));  // a later update still applies it
  EXPECT_TRUE(db.Ints.TryGet("BIG", cell));
  EXPECT_EQ(cell->Value(), 5);
}

TEST_F(DvrDatabaseTest, AThrowingListenerIsLoggedAndTheRestOfTheUpdateApplies) {
  DvrDatabase db;
  int later = 0;
  db.Ints.GetOrCreate("A", 0)->Subscribe([](const int&) { throw std::runtime_error("listener broke"); }, false);
  // Listeners run in the order they subscribed, so the first one's exception keeps this one from
  // running. The value is set by then, and B and C are still applied, unlike after an integer out
  // of range.
  db.Ints.GetOrCreate("A", 0)->Subscribe([&](const int&) { ++later; }, false);
  db.Update(ordered_json::parse(R"({"A": 1, "B": 2, "C": "c"})"));

  ZephyrGames::Tessera::DvrCollection<int>::Cell cell;
  ASSERT_TRUE(db.Ints.TryGet("A", cell));
  EXPECT_EQ(cell->Value(), 1);
  EXPECT_EQ(later, 0);  // within one cell the raise stops, as a cell's event does
  ASSERT_TRUE(db.Ints.TryGet("B", cell));
  EXPECT_EQ(cell->Value(), 2);
  ZephyrGames::Tessera::DvrCollection<std::string>::Cell text;
  ASSERT_TRUE(db.Strings.TryGet("C", text));
  EXPECT_EQ(text->Value(), "c");
  EXPECT_EQ(Console::Count(LogType::Error), 1u);
  bool named = false;
  // The log entry has to name the parameter in quotes, so that the failing listener can be traced.
  for (const auto& e : Console::Entries()) named |= e.text.find("'A'") != std::string::npos;
  EXPECT_TRUE(named);
}

// Built level by level: nesting it in an initializer would itself recurse.
ordered_json Nested(std::size_t levels, ordered_json inner = ordered_json::array()) {
  ordered_json root = ordered_json::array();
  ordered_json* at = &root;
  // root is already the first level, so the loop starts at 1: Nested(3, 7) gives [[[7]]]. The
  // default inner is an empty array and adds one more level. The pointer stays valid because a
  // parent gets no further element once the loop has stepped into its child.
  for (std::size_t i = 1; i < levels; ++i) {
    at->push_back(ordered_json::array());
    at = &at->back();
  }
  at->push_back(std::move(inner));
  return root;
}

TEST_F(DvrDatabaseTest, DeepParametersAreRefusedAndLongNestedValuesStayCompact) {
  DvrDatabase db;
  ordered_json update = ordered_json::object();
  // Room first: a growing ordered object copies its members, recursively.
  update.get_ref<ordered_json::object_t&>().reserve(4);
  update["DEEP"] = Nested(100000);
  // The inner 7 is a number and adds no level, so this sits exactly on the limit and must still be
  // accepted.
  update["LIMIT"] = Nested(db.MaxParameterDepth, 7);  // 64 levels
  ordered_json numbers = ordered_json::array();
  for (int i = 0; i < 20000; ++i) numbers.push_back(i % 10);
  // 60 levels and the array of numbers make 61, below the limit. Indented by two spaces a level,
  // each digit would stand on its own line behind 122 spaces, against two characters for digit and
  // comma in the compact form.
  update["LONG"] = Nested(60, numbers);
  update["AFTER"] = 1;
  db.Update(update);

  ZephyrGames::Tessera::DvrCollection<std::string>::Cell text;
  EXPECT_FALSE(db.Strings.TryGet("DEEP", text));
  ZephyrGames::Tessera::DvrCollection<ZephyrGames::Tessera::JsonToken>::Cell raw;
  EXPECT_FALSE(db.Raw.TryGet("DEEP", raw));
  // Only DEEP is refused, and the update goes on to the parameters after it.
  EXPECT_EQ(Console::Count(LogType::Error), 1u);

  ASSERT_TRUE(db.Strings.TryGet("LIMIT", text));
  // Compared after parsing, so this check does not depend on which layout the text uses.
  EXPECT_EQ(ordered_json::parse(text->Value()), update["LIMIT"]);
  ASSERT_TRUE(db.Strings.TryGet("LONG", text));
  const std::string compact = update["LONG"].dump();
  EXPECT_EQ(text->Value(), compact);  // indented, it would be over 60 times as long
  ZephyrGames::Tessera::DvrCollection<int>::Cell after;
  ASSERT_TRUE(db.Ints.TryGet("AFTER", after));
  EXPECT_EQ(after->Value(), 1);
}

TEST_F(DvrDatabaseTest, APreparedUpdateAppliesAsUpdateDoes) {
  // Worked out on a worker, applied on the main thread: the same cells, warnings and stop.
  const auto parameters = ordered_json::parse(
      R"({"I": 1, "F": 0.5, "S": "s", "B": true, "O": {"a": [1]}, "N": null, "BIG": 4294967296, "LATE": 2})");
  DvrDatabase direct, prepared;
  direct.Update(parameters);
  const auto warnings = Console::Count(LogType::Warning), errors = Console::Count(LogType::Error);
  // Prepare is static and sees no database, so whatever depends on existing cells has to be
  // settled in Apply.
  prepared.Apply(*DvrDatabase::Prepare(parameters));
  // The console holds the entries of both databases by now, so equal behavior shows as twice the
  // first count.
  EXPECT_EQ(Console::Count(LogType::Warning), 2 * warnings);
  EXPECT_EQ(Console::Count(LogType::Error), 2 * errors);
  EXPECT_EQ(warnings, 1u);  // null
  EXPECT_EQ(errors, 1u);    // the integer outside int32 ends the update: LATE stays unset
  for (DvrDatabase* db : {&direct, &prepared}) {
    ZephyrGames::Tessera::DvrCollection<int>::Cell i;
    ASSERT_TRUE(db->Ints.TryGet("I", i));
    EXPECT_EQ(i->Value(), 1);
    EXPECT_FALSE(db->Ints.TryGet("LATE", i));
    ZephyrGames::Tessera::DvrCollection<std::string>::Cell text;
    ASSERT_TRUE(db->Strings.TryGet("O", text));
    EXPECT_EQ(text->Value(), "{\n  \"a\": [\n    1\n  ]\n}");
    // I, F, S, B and O make five; N was skipped and BIG ended the update.
    EXPECT_EQ(db->Count(), 5);
  }
}

TEST_F(DvrDatabaseTest, DeepEqualityIgnoresMemberOrderButNotKinds) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Array order counts, member order does not. 18446744073709551615 is 2^64 - 1 and has the same
  // 64 bits as -1, so a comparison that just cast one to the other would call them equal.
  const Case cases[] = {
      {R"({"x":1,"y":[1,2]})", R"({"y":[1,2],"x":1})", true},
      {R"([1,2])", R"([2,1])", false},
      {R"(1)", R"(1.0)", false},
      {R"(18446744073709551615)", R"(-1)", false},
      {R"(5)", R"(5)", true},
      {R"({"x":1})", R"({"x":1,"y":2})", false},
      {R"("1")", R"(1)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(DeepEquals(ordered_json::parse(c.a), ordered_json::parse(c.b)), c.equal);
  }
}

TEST_F(DvrDatabaseTest, DeepEqualTokensShareAFingerprint) {
  // A prepared update skips the comparison when fingerprints differ: deep-equal
  // tokens must never differ in it.
  const std::pair<ordered_json, ordered_json> equal[] = {
      {ordered_json::parse(R"({"x":1,"y":[1,{"p":2,"q":"s"}]})"), ordered_json::parse(R"({"y":[1,{"q":"s","p":2}],"x":1})")},
      {ordered_json(std::int64_t{5}), ordered_json(std::uint64_t{5})},
      {ordered_json(0.0), ordered_json(-0.0)},
      {ordered_json(std::nan("")), ordered_json(-std::nan(""))},
      {ordered_json(nullptr), ordered_json(nullptr)},
  };
  // These pairs are equal although they are stored differently: signed and unsigned 5, the two
  // zeros, and NaN, which never equals itself under ==. A fingerprint taken from the raw bits
  // would separate some of them.
  for (const auto& [a, b] : equal) {
    SCOPED_TRACE(a.dump() + " vs " + b.dump());
    ASSERT_TRUE(DeepEquals(a, b));
    EXPECT_EQ(TokenFingerprint(a), TokenFingerprint(b));
  }
  // Unequal tokens may share a fingerprint in principle, at the cost of a full comparison. These
  // pairs check that array order, number kind and nesting do enter into it.
  EXPECT_NE(TokenFingerprint(ordered_json::parse("[1,2]")), TokenFingerprint(ordered_json::parse("[2,1]")));
  EXPECT_NE(TokenFingerprint(ordered_json::parse("1")), TokenFingerprint(ordered_json::parse("1.0")));
  EXPECT_NE(TokenFingerprint(ordered_json::parse(R"({"a":{"b":1}})")), TokenFingerprint(ordered_json::parse(R"({"b":{"a":1}})")));
}

TEST_F(DvrDatabaseTest, PreparedUpdatesSkipDeepEqualTokensAndSurviveCellsChangingMeanwhile) {
  DvrDatabase db;
  db.Apply(*DvrDatabase::Prepare(ordered_json::parse(R"({"O": {"a": 1, "b": [1]}, "N": 1})")));
  const auto raw = db.Raw.GetOrCreate("O", nullptr)->Value();
  int changes = 0;
  db.Strings.GetOrCreate("O", "")->Subscribe([&](const std::string&) { ++changes; }, false);
  db.Apply(*DvrDatabase::Prepare(ordered_json::parse(R"({"O": {"b": [1], "a": 1}})")));
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(db.Raw.GetOrCreate("O", nullptr)->Value(), raw);

  // A token set by other code than the store's update is still compared.
  db.Raw.AddOrSet("O", std::make_shared<const ordered_json>(ordered_json::parse(R"({"a": 2, "b": [1]})")));
  db.Apply(*DvrDatabase::Prepare(ordered_json::parse(R"({"O": {"b": [1], "a": 2}})")));
  EXPECT_EQ(changes, 0);

  // Cells created and removed between Prepare and Apply.
  const auto update = DvrDatabase::Prepare(ordered_json::parse(R"({"N": 2, "M": 3, "O": {"a": 3}})"));
  // The cells known when the update was prepared are gone, and 100 others take their place. Apply
  // must therefore look up or create its cells by name at this moment.
  db.Clear();
  for (int i = 0; i < 100; ++i) db.Ints.AddOrSet("X" + std::to_string(i), i);
  db.Apply(*update);
  ZephyrGames::Tessera::DvrCollection<int>::Cell cell;
  ASSERT_TRUE(db.Ints.TryGet("n", cell));
  EXPECT_EQ(cell->Value(), 2);
  ASSERT_TRUE(db.Ints.TryGet("I_M", cell));
  EXPECT_EQ(cell->Value(), 3);
  ASSERT_TRUE(db.Ints.TryGet("X99", cell));
  EXPECT_EQ(cell->Value(), 99);
  EXPECT_EQ(changes, 0);  // the listener's cell left the store with Clear
  // The 100 X cells, plus N and M in Ints and O in Strings.
  EXPECT_EQ(db.Count(), 103);
}

TEST_F(DvrDatabaseTest, FacadeStoreIsProcessWideAndEmptiedWhenTheWorldEnds) {
  auto& db = Config::DvrDatabase();
  EXPECT_EQ(&db, &Config::DvrDatabase());
  auto cell = db.Ints.GetOrCreate("BANNER_DELAY", 2000);
  // Set to something other than the default, so that the 2000 read after the restart can only come
  // from a new cell.
  cell->SetValue(1);
  RestartWorld();
  EXPECT_EQ(Config::DvrDatabase().Count(), 0);
  EXPECT_EQ(Config::DvrDatabase().Ints.GetOrCreate("BANNER_DELAY", 2000)->Value(), 2000);
}

// Plain TEST without the fixture, so no engine world is set up here before the store is used.
TEST(DvrDatabaseNoWorldTest, FacadeWorksWithoutAnyWorldOrSdkStart) {
  auto cell = Config::DvrDatabase().Booleans.GetOrCreate("INTERSTITIAL_ENABLED", true);
  EXPECT_TRUE(cell->Value());
}

}  // namespace
