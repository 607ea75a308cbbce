/*
 * Tests a config asset whose typed key and value lists can be overwritten by JSON from a remote
 * variable, filled from pasted text packets, and exported as JSON again. Init registers the asset
 * in its container and pulls the remote values; a source that can't be read is logged and changes
 * nothing, while PullRemoteValues throws for it. The RemoteConfigValue providers then look their
 * keys up in the registered asset. OnValidate chains the editing steps: import, pull, key check,
 * export. Most tests start from the asset that Make builds and compare against its authored lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/remote/RemoteConfigValueProvider.h"
#include "core/remote/ServiceRemoteConfig.h"
#include "engine/Console.h"
#include "engine/World.h"
#include "sdk/tessera/Config.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::DependencyManagement::NotRegisteredError;
using Core::RemoteConfig::DuplicateKeyError;
using Core::RemoteConfig::Formatting;
using Core::RemoteConfig::PacketFormatError;
using Core::RemoteConfig::RemoteConfigFormatError;
using Core::RemoteConfig::RemoteConfigValue;
using Core::RemoteConfig::ServiceRemoteConfig;
using Core::RemoteConfig::ValueProvider::RemoteConfigValueBool;
using Core::RemoteConfig::ValueProvider::RemoteConfigValueFloat;
using Core::RemoteConfig::ValueProvider::RemoteConfigValueInt;
using Core::RemoteConfig::ValueProvider::RemoteConfigValueString;
using engine::Console;
using engine::LogType;
using ZephyrGames::Tessera::Config;

class ServiceRemoteConfigTest : public brio::testing::EngineTest {
 protected:
  // An asset whose source is the remote variable "BALANCING", holding `remote`.
  ServiceRemoteConfig* Make(const std::string& remote) {
    Config::DvrDatabase().Strings.AddOrSet("BALANCING", remote);
    return World().CreateAsset<ServiceRemoteConfig>("RemoteConfig", [](ServiceRemoteConfig& c) {
      c.dvrSource = Core::Remote::DvrReferenceString("BALANCING", "");
      c.booleans = {{"Tutorial", true}};
      c.integers = {{"Price", 10}, {"Price", 11}};
      c.floats = {{"Player/LootBubbleTimeout", 2.f}};
      c.strings = {{"Title", "Cafe"}};
    });
  }
  // Compares whole lists, order included, so an appended or reordered entry is noticed as well as
  // a changed value.
  static void ExpectAuthored(const ServiceRemoteConfig& c) {
    EXPECT_EQ(c.booleans, (std::vector<RemoteConfigValue<bool>>{{"Tutorial", true}}));
    EXPECT_EQ(c.integers, (std::vector<RemoteConfigValue<int>>{{"Price", 10}, {"Price", 11}}));
    EXPECT_EQ(c.floats, (std::vector<RemoteConfigValue<float>>{{"Player/LootBubbleTimeout", 2.f}}));
    EXPECT_EQ(c.strings, (std::vector<RemoteConfigValue<std::string>>{{"Title", "Cafe"}}));
  }
};

TEST_F(ServiceRemoteConfigTest, RegistersOnLoadAndAgainOnInit) {
  auto* c = Make("");
  EXPECT_EQ(ServiceRemoteConfig::Container().Resolve(), c);
  // Undoes the registration made while the asset loaded, so that the next Resolve can succeed only
  // through Init.
  ServiceRemoteConfig::Container().Detach(c);
  c->Init();
  EXPECT_EQ(ServiceRemoteConfig::Container().Resolve(), c);
}

TEST_F(ServiceRemoteConfigTest, BlankOrNullSourceLeavesTheListsAsAuthored) {
  // A JSON null, with or without spaces around it, counts as no payload just as blank text does.
  // Neither is an error.
  for (const char* text : {"", "   ", "\n\t", "null", " null "}) {
    SCOPED_TRACE(text);
    auto* c = Make(text);
    c->Init();
    ExpectAuthored(*c);
  }
  ExpectNoErrors();
}

TEST_F(ServiceRemoteConfigTest, PayloadOverwritesTheFirstEntryOfAKeyAndAppendsNewKeysInJsonOrder) {
  // Zeta stands before Alpha to tell document order from sorted order, and Unknown is a top-level
  // name that must be ignored without an error.
  auto* c = Make(R"({
    "Floats": {"Player/LootBubbleTimeout": 3.5},
    "Integers": {"Price": 20, "Zeta": 1, "Alpha": 2},
    "Booleans": {"tutorial": false},
    "Strings": {"Title": "Diner"},
    "Unknown": 5
  })");
  c->Init();
  EXPECT_EQ(c->floats, (std::vector<RemoteConfigValue<float>>{{"Player/LootBubbleTimeout", 3.5f}}));
  // Price 20 replaces the first Price entry; the second keeps 11. Zeta and Alpha are new keys and
  // go to the end.
  EXPECT_EQ(c->integers, (std::vector<RemoteConfigValue<int>>{{"Price", 20}, {"Price", 11}, {"Zeta", 1}, {"Alpha", 2}}));
  // Keys differing in letter case are different keys.
  EXPECT_EQ(c->booleans, (std::vector<RemoteConfigValue<bool>>{{"Tutorial", true}, {"tutorial", false}}));
  EXPECT_EQ(c->strings, (std::vector<RemoteConfigValue<std::string>>{{"Title", "Diner"}}));

  // These providers hold only a key and a fallback. They find the asset through the container, so
  // they see the pulled values without being handed the asset.
  EXPECT_EQ(RemoteConfigValueFloat("Player/LootBubbleTimeout", 1.f).Value(), 3.5f);
  EXPECT_EQ(RemoteConfigValueInt("Price", 0).Value(), 20);  // the first entry of the key
  EXPECT_EQ(RemoteConfigValueInt("Alpha", 0).Value(), 2);
  EXPECT_TRUE(RemoteConfigValueBool("Tutorial", false).Value());
  EXPECT_FALSE(RemoteConfigValueBool("tutorial", true).Value());
  EXPECT_EQ(static_cast<std::string>(RemoteConfigValueString("Title", "")), "Diner");
  // A key in none of the entries gives the provider's own fallback, even though a service is
  // registered.
  EXPECT_EQ(RemoteConfigValueInt("Missing", 7).Value(), 7);
}

TEST_F(ServiceRemoteConfigTest, UnreadableSourceIsLoggedAndTheAuthoredListsKept) {
  // One bad value rejects the whole payload. The second case has a valid Price of 1 beside a null
  // map, yet Price must stay 10, so nothing may be applied before everything has been read.
  // 3000000000 is past the int limit of 2147483647, and 1e300 is too large for a float. The last
  // two are valid JSON but not objects.
  const char* cases[] = {
      R"({"Integers": {"Price": 1.5}})",              // a fraction among the integers
      R"({"Integers": {"Price": 1}, "Floats": null})",  // a map sent as null
      R"({"Booleans": {"Tutorial": "yes"}})",
      R"({"Floats": {"Player/LootBubbleTimeout": 1e300}})",
      R"({"Integers": {"Price": 3000000000}})",
      R"({"Strings": {"Title": 5}})",
      R"({"Integers": {"Price": 1}, )",  // syntax error
      R"([1, 2])",
      R"("text")",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    // Clears what the previous case logged, so that exactly one error can be expected for each.
    Console::Clear();
    auto* c = Make(text);
    EXPECT_NO_THROW(c->Init());
    ExpectAuthored(*c);
    const auto errors = Console::Texts(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 matches only at the start, so this is a prefix test; whatever detail
    // follows the fixed sentence is left open.
    EXPECT_EQ(errors[0].rfind("Remote configuration \"BALANCING\" cannot be read; the authored values are kept.", 0), 0u);
    // The direct call lets the error out, while Init above caught the same failure and logged it.
    // It runs after the log was read, so it can't affect the count.
    EXPECT_THROW(c->PullRemoteValues(), RemoteConfigFormatError);
  }
}

// The payload is remote data: too deep or too large is unreadable, and no
// message quotes a value of it.
TEST_F(ServiceRemoteConfigTest, PayloadPastItsLimitsOrWithBadValuesIsLoggedWithoutItsValues) {
  // Builds depth arrays inside one another: nested(3) gives [[[]]]. The object around it in the
  // payload adds one more level.
  auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
  };
  // Taken from the reader's own limits, so the oversized case stays oversized if the cap is
  // changed: cap letters plus the JSON around them always exceed it.
  const std::size_t cap = Core::RemoteConfig::RemoteConfigPayload::DefaultLimits().maxBytes;
  const std::string cases[] = {
      R"({"Strings": {"Title": "s3cr3t"}, "Extra": )" + nested(64) + "}",      // 65 levels
      R"({"Strings": {"Title": "s3cr3t"}, "Extra": )" + nested(100000) + "}",  // 100001 levels
      R"({"Strings": {"Title": "s3cr3t)" + std::string(cap, 'x') + R"("}})",    // over the size cap
      R"({"Integers": {"Price": "s3cr3t"}})",
      R"({"Floats": {"Player/LootBubbleTimeout": ["s3cr3t"]}})",
      R"({"Booleans": {"Tutorial": {"s3cr3t": 1}}})",
      R"({"Strings": {"Title": 7}, "Other": "s3cr3t"})",
      R"({"Strings": {"Title": "s3cr3t" 1}})",
  };
  for (const auto& text : cases) {
    // Cut to 80 characters because some of these texts are huge and would flood a failure report.
    SCOPED_TRACE(text.substr(0, 80));
    Console::Clear();
    auto* c = Make(text);
    EXPECT_NO_THROW(c->Init());
    ExpectAuthored(*c);
    ASSERT_EQ(Console::Count(LogType::Error), 1u);
    // The marker sits in the values, in an object key, in a field unrelated to the fault and right
    // before a syntax error. In none of these places may the log repeat it.
    EXPECT_FALSE(Console::ContainsSubstring(LogType::Error, "s3cr3t")) << Console::Texts(LogType::Error)[0];
  }
  // 64 levels are read.
  auto* c = Make(R"({"Strings": {"Title": "Diner"}, "Extra": )" + nested(63) + "}");
  Console::Clear();
  c->Init();
  EXPECT_EQ(c->strings, (std::vector<RemoteConfigValue<std::string>>{{"Title", "Diner"}}));
  ExpectNoErrors();
}

TEST_F(ServiceRemoteConfigTest, AWidePayloadIsAppliedWholeInItsOrder) {
  // Price opens and closes the object with 20000 other keys between, which shows that a repeated
  // JSON key is accepted and that its last value counts.
  std::string text = R"({"Integers": {"Price": 1)";
  for (int i = 0; i < 20000; ++i) text += ",\"k" + std::to_string(i) + "\": " + std::to_string(i);
  text += R"(, "Price": 2}})";
  auto* c = Make(text);
  c->Init();
  ExpectNoErrors();
  // The two authored Price entries plus 20000 new keys; neither Price in the payload adds an
  // entry.
  ASSERT_EQ(c->integers.size(), 20002u);
  EXPECT_EQ(c->integers[0], (RemoteConfigValue<int>{"Price", 2}));  // the first entry, last value
  EXPECT_EQ(c->integers[1], (RemoteConfigValue<int>{"Price", 11}));
  EXPECT_EQ(c->integers[2], (RemoteConfigValue<int>{"k0", 0}));
  EXPECT_EQ(c->integers.back(), (RemoteConfigValue<int>{"k19999", 19999}));
}

TEST_F(ServiceRemoteConfigTest, ProvidersWithABlankKeyNeedNoServiceAndKeyedOnesDo) {
  // No asset is made in this test, so the container is empty. A blank key returns the fallback
  // without asking it, while a real key has to resolve the service and throws.
  EXPECT_EQ(RemoteConfigValueInt(" ", 42).Value(), 42);
  EXPECT_EQ(RemoteConfigValueString("", "x").Value(), "x");
  EXPECT_THROW(RemoteConfigValueInt("Price", 1).Value(), NotRegisteredError);
}

TEST_F(ServiceRemoteConfigTest, PacketImportSplitsLinesAndUpserts) {
  auto* c = Make("");
  // Boolean lines split at a space or a tab, and letter case does not matter. A line with one
  // field and an empty line are skipped, and a third field is ignored.
  c->packetBooleans = "Music true\nSound\tFALSE\nlonely\n\nVip TrUe extra";
  // Integer lines split at tabs only, so "Spaced 5" is a single field and is skipped. Spaces and a
  // trailing carriage return around the number are dropped: " -3 \r" gives -3.
  c->packetIntegers = "Price\t25\nSpaced 5\nNew\t -3 \r";
  c->packetFloats = "Speed\t1.25\nRate\t2";
  // The tab-only split keeps the space in "The Cafe", and the third column is ignored. A tab with
  // nothing after it still makes two fields, so Empty is imported with an empty string.
  c->packetStrings = "Title\tThe Cafe\t(ignored)\nEmpty\t";
  c->ExecutePacketImport();
  EXPECT_EQ(c->booleans, (std::vector<RemoteConfigValue<bool>>{
                             {"Tutorial", true}, {"Music", true}, {"Sound", false}, {"Vip", true}}));
  // An import overwrites like a pull does: the first Price becomes 25, the second stays 11, and
  // new keys are appended.
  EXPECT_EQ(c->integers, (std::vector<RemoteConfigValue<int>>{{"Price", 25}, {"Price", 11}, {"New", -3}}));
  EXPECT_EQ(c->floats, (std::vector<RemoteConfigValue<float>>{
                           {"Player/LootBubbleTimeout", 2.f}, {"Speed", 1.25f}, {"Rate", 2.f}}));
  EXPECT_EQ(c->strings, (std::vector<RemoteConfigValue<std::string>>{{"Title", "The Cafe"}, {"Empty", ""}}));
}

TEST_F(ServiceRemoteConfigTest, PacketValueThatDoesNotParseStopsTheImport) {
  struct Case {
    const char* booleans;
    const char* integers;
    const char* message;
  };
  // The bad value is always on a later line than A. The last two cases separate text that is not
  // an integer from an integer that does not fit 32 bits.
  const Case cases[] = {
      {"A true\nB maybe\nC true", "", "String 'maybe' was not recognized as a valid Boolean."},
      {"", "A\t1\nB\t1.5\nC\t2", "Input string was not in a correct format."},
      {"", "A\t1\nB\t99999999999", "Value was either too large or too small for an Int32."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto* cfg = Make("");
    // The authored entries are removed so that the count at the end covers imported lines alone.
    cfg->booleans.clear();
    cfg->integers.clear();
    cfg->packetBooleans = c.booleans;
    cfg->packetIntegers = c.integers;
    try {
      cfg->ExecutePacketImport();
      ADD_FAILURE() << "no error";
    } catch (const PacketFormatError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // In the first case A is imported, B throws and C is never reached. There is no rollback, so a
    // caller that catches the error is left with a partly imported list.
    EXPECT_EQ(cfg->booleans.size() + cfg->integers.size(), 1u);  // the line before stays imported
  }
}

TEST_F(ServiceRemoteConfigTest, ValidateKeysNamesTheFirstRepeatedKey) {
  struct Case {
    const char* list;
    std::function<void(ServiceRemoteConfig&)> dup;
  };
  const Case cases[] = {
      {"Boolean Tutorial", [](ServiceRemoteConfig& c) { c.booleans.push_back({"Tutorial", false}); }},
      {"Integer Price", [](ServiceRemoteConfig&) {}},
      {"Float F", [](ServiceRemoteConfig& c) {
         // F also appears among the integers without harm: keys must be unique within one list,
         // not across lists. Replacing the integers also removes the repeated Price that would be
         // reported first.
         c.integers = {{"F", 1}};
         c.floats = {{"F", 1.f}, {"F", 2.f}};
       }},
      {"String S", [](ServiceRemoteConfig& c) {
         c.integers.clear();
         // The two S entries are not neighbours, so comparing adjacent entries would not be
         // enough.
         c.strings = {{"S", "a"}, {"T", "b"}, {"S", "c"}};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    auto* cfg = Make("");
    c.dup(*cfg);
    try {
      cfg->ValidateKeys();
      ADD_FAILURE() << "no error";
    } catch (const DuplicateKeyError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Remote config entry keys must be unique: ") + c.list);
    }
  }
}

TEST_F(ServiceRemoteConfigTest, EditHookImportsPullsChecksAndExportsWhatAPullReadsBack) {
  auto* c = Make(R"({"Strings": {"Title": "Diner"}})");
  // Replaces the authored pair of Price entries, which would make the key check throw before
  // anything is exported.
  c->integers = {{"Price", 10}};
  c->floats = {{"Rate", 0.1f}};
  c->packetIntegers = "Bonus\t3";
  c->run = true;
  c->pullValues = true;
  c->OnValidate();
  // Both flags act as one-shot buttons: they are reset once handled, and the packet text is
  // emptied so the next call does not import it again.
  EXPECT_FALSE(c->run);
  EXPECT_FALSE(c->pullValues);
  EXPECT_TRUE(c->packetIntegers.empty());
  // The result shows the order of the steps: Bonus from the packet and Diner from the pull are
  // both in the export. The float prints as 0.1, not as the longer digits of its double value.
  EXPECT_EQ(c->jsonExport,
            R"({"Integers":{"Price":10,"Bonus":3},"Floats":{"Rate":0.1},"Booleans":{"Tutorial":true},"Strings":{"Title":"Diner"}})");

  c->jsonFormatting = Formatting::Indented;
  c->GenerateJson();
  EXPECT_EQ(c->jsonExport.rfind("{\n  \"Integers\": {\n    \"Price\": 10,", 0), 0u);

  // The export is exactly what a pull reads.
  auto* other = World().CreateAsset<ServiceRemoteConfig>("Other", [&](ServiceRemoteConfig& o) {
    Config::DvrDatabase().Strings.AddOrSet("EXPORTED", c->jsonExport);
    o.dvrSource = Core::Remote::DvrReferenceString("EXPORTED", "");
  });
  // Pulled directly and not through Init, so an export that can't be read would throw here instead
  // of only being logged. This asset has no authored entries, so equal lists mean that the export
  // carried everything.
  other->PullRemoteValues();
  EXPECT_EQ(other->integers, c->integers);
  EXPECT_EQ(other->floats, c->floats);
  EXPECT_EQ(other->booleans, c->booleans);
  EXPECT_EQ(other->strings, c->strings);

  const std::string before = c->jsonExport;
  c->integers.push_back({"Price", 1});
  // The key check comes before the export, so a repeated key leaves the last good JSON in place.
  EXPECT_THROW(c->OnValidate(), DuplicateKeyError);
  EXPECT_EQ(c->jsonExport, before);
}

}  // namespace
