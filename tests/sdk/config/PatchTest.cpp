/*
 * Checks how JSON configs are patched, from the comparison rule up to a whole catalog. The first
 * tests take DeepEquals, PropertyPath and MergePatchOperation alone, mostly with tables of inputs
 * and expected results. The PatchApplierTest fixture then wraps operations in a Patch, pairs it
 * with a source and a PatchingConfig, and runs PatchApplier::ApplyPatches on a catalog keyed by
 * config id. Which source won is read from the value left in the catalog, and failures are read
 * from the engine console, which has to be cleared before a test counts its entries.
 */
#include <gtest/gtest.h>

#include "engine/Console.h"
#include "engine/JsonLimits.h"
#include "sdk/config/ConfigurationTypes.h"
#include "sdk/config/Patching.h"

using namespace Zephyr::Sdk::Configuration;
using Zephyr::Sdk::Foundation::Guid;
using Zephyr::Sdk::Foundation::ReflectionUtility;

namespace {

TEST(JsonRulesTest, DeepEquality) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {R"({"a":1,"b":[1,{"c":null}]})", R"({"b":[1,{"c":null}],"a":1})", true},  // member order does not matter
      {"[1,2]", "[2,1]", false},
      {"1", "1.0", false},  // different JSON types
      {"1", "1", true},
      {R"({"a":1})", R"({"a":1,"b":2})", false},
      {"null", "{}", false},
      {R"("x")", R"("x")", true},
  };
  for (const auto& c : cases) EXPECT_EQ(DeepEquals(Json::parse(c.a), Json::parse(c.b)), c.equal) << c.a << " vs " << c.b;
}

// Parsing and ToString must be inverse for these texts: a quoted key keeps its brackets and its
// dot, so map["k.ey"] is two parts, not three. The empty text is valid and has no parts; it stands
// for the whole config in the merge tests.
TEST(PropertyPathTest, ParseAndText) {
  struct Case {
    const char* text;
    std::vector<PropertyPath::Part::Kind> kinds;
  };
  using K = PropertyPath::Part::Kind;
  const std::vector<Case> cases = {
      {"a", {K::Name}},
      {"a.b.c", {K::Name, K::Name, K::Name}},
      {"list[2].x", {K::Name, K::Index, K::Name}},
      {R"(map["k.ey"])", {K::Name, K::Key}},
      {"", {}},
  };
  for (const auto& c : cases) {
    PropertyPath p = PropertyPath::Parse(c.text);
    std::vector<K> kinds;
    for (auto& part : p.Parts()) kinds.push_back(part.kind);
    EXPECT_EQ(kinds, c.kinds) << c.text;
    EXPECT_EQ(p.ToString(), c.text);
  }
  // Empty names, unclosed brackets and an index that is neither a number nor quoted text are
  // refused, not read as far as they go.
  for (const char* bad : {"a..b", ".a", "a.", "a[", "a[x]", "a[]", R"(a["k)"})
    EXPECT_THROW(PropertyPath::Parse(bad), Zephyr::Sdk::Foundation::ArgumentException) << bad;
}

// ApplyTo edits the config in place and returns whether it counts as changed. Objects merge by
// property, while arrays and null replace what was there.
TEST(MergePatchOperationTest, MergeAtAPath) {
  struct Case {
    const char* name;
    const char* config;
    PropertyPath path;
    const char* value;
    bool changed;
    const char* expected;
  };
  auto P = [](const char* t) { return PropertyPath::Parse(t); };
  // At the empty path the value is compared with the whole config. So {"b":2} over {"a":1,"b":2}
  // reports a change although the result is the same, and only a fully equal value reports none.
  const std::vector<Case> cases = {
      {"equal value changes nothing", R"({"a":{"b":1}})", P("a.b"), "1", false, R"({"a":{"b":1}})"},
      {"new property", R"({"a":1})", P("b.c"), "2", true, R"({"a":1,"b":{"c":2}})"},
      {"array replaced whole", R"({"l":[1,2,3]})", P("l"), "[4]", true, R"({"l":[4]})"},
      {"object merged by property", R"({"o":{"x":1,"y":2}})", P("o"), R"({"y":3,"z":4})", true,
       R"({"o":{"x":1,"y":3,"z":4}})"},
      {"null sets null", R"({"a":1})", P("a"), "null", true, R"({"a":null})"},
      {"number replaced by an object", R"({"a":5})", P("a.b"), "1", true, R"({"a":{"b":1}})"},
      {"text key is a name", R"({})", PropertyPath({PropertyPath::Name("m"), PropertyPath::Key("k")}), "1", true,
       R"({"m":{"k":1}})"},
      {"index whose value is equal", R"({"l":[7]})", P("l[0]"), "7", false, R"({"l":[7]})"},
      {"whole config", R"({"a":1,"b":2})", PropertyPath(), R"({"b":3})", true, R"({"a":1,"b":3})"},
      {"whole config, already a part of it", R"({"a":1,"b":2})", PropertyPath(), R"({"b":2})", true,
       R"({"a":1,"b":2})"},
      {"whole config, equal", R"({"a":1})", PropertyPath(), R"({"a":1})", false, R"({"a":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json config = Json::parse(c.config);
    MergePatchOperation op("id", c.path, Json::parse(c.value));
    EXPECT_EQ(op.ApplyTo(&config), c.changed);
    EXPECT_TRUE(DeepEquals(config, Json::parse(c.expected))) << config.dump();
  }
}

// An index fails here but not in the row "index whose value is equal" above: an equal value ends
// as "no change" before the path's kind matters. The value 2 differs from the 1 stored at l[0], so
// this test gets past that point.
TEST(MergePatchOperationTest, UnsupportedPathsFailWithTheirCause) {
  struct Case {
    PropertyPath path;
    std::string inner;
  };
  const std::vector<Case> cases = {
      {PropertyPath::Parse("l[0]"), "Path contains index which is not supported."},
      {PropertyPath({PropertyPath::Name("m"), PropertyPath::Key(3)}), "Path contains non-string key which is not supported."},
  };
  for (const auto& c : cases) {
    Json config = Json::parse(R"({"l":[1]})");
    MergePatchOperation op("sdk-x", c.path, 2);
    try {
      op.ApplyTo(&config);
      ADD_FAILURE() << "no failure";
    } catch (const PatchOperationException& e) {
      EXPECT_EQ(std::string(e.what()), "Failed to apply merge operation.\nConfigId: 'sdk-x'\nPath: '" + c.path.ToString() + "'");
      // The outer message names the config and the path; the cause travels separately as the inner
      // exception.
      EXPECT_EQ(Zephyr::Sdk::Foundation::ExceptionMessage(e.Inner()), c.inner);
    }
    // A failed operation must leave the config as it was.
    EXPECT_EQ(config, Json::parse(R"({"l":[1]})"));
  }
  // Two failures of another kind: a number cannot be merged into the whole config, and a null
  // config pointer is refused as a bad argument.
  Json config = Json::object();
  EXPECT_THROW(MergePatchOperation("id", PropertyPath(), 5).ApplyTo(&config), JsonSerializationException);
  EXPECT_THROW(MergePatchOperation("id", PropertyPath::Parse("a"), 5).ApplyTo(nullptr), std::invalid_argument);
}

// Sources for the applier; only their class and priority matter here.
struct SourceBase : IPatchSource {
  explicit SourceBase(int p = 0) : priority(p) {}
  int DefaultPatchPriority() const override { return priority; }
  Guid PatchGuid() const override { return {}; }
  void Initialize() override {}
  engine::Task<Patch> ReadPatchAsync() override { co_return Patch(); }
  void Deinitialize() override {}
  int priority;
};
// Three classes with the same behaviour, because IncludedPatchSources tells sources apart by class
// and not by instance.
struct SourceA : SourceBase {
  using SourceBase::SourceBase;
};
struct SourceB : SourceBase {
  using SourceBase::SourceBase;
};
struct SourceC : SourceBase {
  using SourceBase::SourceBase;
};

class PatchApplierTest : public ::testing::Test {
 protected:
  // Runs before each test, so the registrations may repeat within one process. The console is
  // cleared last to give the error counts a clean start.
  void SetUp() override {
    RegisterConfigurationTypes();
    ReflectionUtility::Register<SourceA, IPatchSource>("Test.SourceA");
    ReflectionUtility::Register<SourceB, IPatchSource>("Test.SourceB");
    ReflectionUtility::Register<SourceC, IPatchSource>("Test.SourceC");
    engine::Console::Clear();
  }
  // The default argument is evaluated on each call, so two patches made without a Guid get
  // different ones.
  static Patch SetValue(int v, Guid g = Guid::NewGuid()) {
    return Patch(g, {std::make_shared<MergePatchOperation>("cfg", PropertyPath::Parse("value"), v)});
  }
  // All the patches write the same property, so the number returned belongs to the patch applied
  // last, which is the winner. The catalog starts at 0, a value the tests do not expect as a
  // winner.
  static int Apply(std::vector<CompletePatchData> answers) {
    Json catalog = Json::parse(R"({"cfg":{"value":0}})");
    PatchingReport report;
    PatchApplier::ApplyPatches(catalog, answers, report);
    return catalog["cfg"]["value"].get<int>();
  }
};

TEST_F(PatchApplierTest, HigherPriorityWinsAndTiesGoToTheLaterSource) {
  PatchingConfig all;
  std::shared_ptr<IPatchSource> a = std::make_shared<SourceA>(20), b = std::make_shared<SourceB>(10),
                                c = std::make_shared<SourceC>(10);
  EXPECT_EQ(Apply({{SetValue(1), a, all}, {SetValue(2), b, all}}), 1);  // 20 over 10 whatever the order
  EXPECT_EQ(Apply({{SetValue(2), b, all}, {SetValue(1), a, all}}), 1);
  EXPECT_EQ(Apply({{SetValue(2), b, all}, {SetValue(3), c, all}}), 3);  // equal: the later source wins

  PatchingConfig listed;
  listed.UseAllPatchSources = false;
  EXPECT_EQ(CompletePatchData(SetValue(0), a, listed).Priority(), -1);  // an empty list: all -1, order decides
  EXPECT_EQ(Apply({{SetValue(1), a, listed}, {SetValue(2), b, listed}}), 2);
  // The position in the list becomes the priority and replaces the source's own number: SourceB
  // gets 0 and SourceA gets 1, although a was made with 20. In the last check the order is
  // therefore c (-1), b (0), a (1), and a's value 1 stays.
  listed.IncludedPatchSources = {TypeReference::Of<SourceB>(), TypeReference::Of<SourceA>()};
  EXPECT_EQ(CompletePatchData(SetValue(0), a, listed).Priority(), 1);
  EXPECT_EQ(CompletePatchData(SetValue(0), c, listed).Priority(), -1);  // not listed: still takes part, below all
  EXPECT_EQ(Apply({{SetValue(1), a, listed}, {SetValue(2), b, listed}, {SetValue(3), c, listed}}), 1);
}

// Six operations in one patch: the first two fail, the fifth writes a value that is already there,
// and the rest change something. A failure must not stop the operations after it.
TEST_F(PatchApplierTest, FailingOperationsAreReportedAndSkipped) {
  Json catalog = Json::parse(R"({"cfg":{"value":0,"l":[1]},"number":5})");
  PatchingConfig all;
  auto source = std::make_shared<SourceA>(0);
  Patch patch(Guid::NewGuid(),
              {std::make_shared<MergePatchOperation>("cfg", PropertyPath::Parse("l[0]"), 2),
               std::make_shared<MergePatchOperation>("number", PropertyPath::Parse("x"), 1),
               std::make_shared<MergePatchOperation>("fresh", PropertyPath::Parse("x"), 1),
               std::make_shared<MergePatchOperation>("cfg", PropertyPath::Parse("value"), 1),
               std::make_shared<MergePatchOperation>("cfg", PropertyPath::Parse("value"), 1),
               std::make_shared<MergePatchOperation>("other", PropertyPath::Parse("x"), 1)});
  PatchingReport report;
  PatchingResult result = PatchApplier::ApplyPatches(catalog, {{patch, source, all}}, report);
  // The catalog is patched in place, so the result points at the caller's object, which has to
  // outlive it.
  EXPECT_EQ(result.Catalog, &catalog);
  // Ids come in the order of their first change, without repeats. The failed first operation on
  // "cfg" does not count, so "fresh" comes before it; "number" is absent because its only
  // operation failed.
  EXPECT_EQ(result.ModifiedConfigIds, (std::vector<std::string>{"fresh", "cfg", "other"}));
  EXPECT_EQ(catalog["cfg"]["value"], 1);
  EXPECT_EQ(catalog["fresh"], Json::parse(R"({"x":1})"));  // a missing id is created, then patched
  EXPECT_EQ(catalog["number"], 5);
  auto errors = engine::Console::Texts(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 2u);
  // rfind with position 0 finds a match only at the start, so this checks the beginning of the
  // message and leaves its end open.
  EXPECT_EQ(errors[0].rfind("Failed to apply patch operation 'MergePatchOperation'\nConfig Id: cfg\nSource: SourceA\n"
                            "InvalidOperationException: Failed to apply merge operation.\nConfigId: 'cfg'\nPath: 'l[0]'"
                            " ---> ArgumentException: Path contains index which is not supported.",
                            0),
            0u)
      << errors[0];
  EXPECT_EQ(errors[1].rfind("Failed to apply patch operation 'MergePatchOperation'\nConfig Id: number\n", 0), 0u);
}

// The limit is on the whole catalog, not on the config or the value. The depth is the names in the
// path, plus the value's own levels, plus one for the catalog: 63 + 0 + 1 = 64 passes, and 54 + 10
// + 1 = 65 is refused.
TEST_F(PatchApplierTest, AMergeNestingTheCatalogPastItsDepthIsRefused) {
  auto source = std::make_shared<SourceA>(0);
  PatchingConfig all;
  auto path = [](int names) {
    std::string p = "n";
    for (int i = 1; i < names; ++i) p += ".n";
    return p;
  };
  // The innermost empty object counts as a level, so nine wraps around it make ten.
  Json deepValue = Json::object();  // 10 levels, built without recursion
  for (int i = 0; i < 9; ++i) deepValue = Json{{"v", std::move(deepValue)}};
  struct Case {
    const char* what;
    std::string path;
    Json value;
    bool applied;
  };
  const Case cases[] = {
      {"63 names and a number: 64 levels", path(63), 1, true},
      {"64 names and a number: 65 levels", path(64), 1, false},
      {"53 names and 10 levels", path(53), deepValue, true},
      {"54 names and 10 levels", path(54), deepValue, false},
      {"100000 names", path(100000), 1, false},
  };
  for (const auto& c : cases) {
    // Cleared for each case, since a refused case must leave exactly one error.
    engine::Console::Clear();
    Json catalog = Json::parse(R"({"cfg":{"value":0}})");
    Patch patch(Guid::NewGuid(), {std::make_shared<MergePatchOperation>("cfg", PropertyPath::Parse(c.path), c.value)});
    PatchingReport report;
    PatchingResult result = PatchApplier::ApplyPatches(catalog, {{patch, source, all}}, report);
    EXPECT_EQ(result.ModifiedConfigIds.size(), c.applied ? 1u : 0u) << c.what;
    EXPECT_LE(engine::JsonDepth(catalog), 64) << c.what;
    if (c.applied) continue;
    // A refusal must leave no half-built path behind.
    EXPECT_EQ(catalog, Json::parse(R"({"cfg":{"value":0}})")) << c.what;
    auto errors = engine::Console::Texts(engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u) << c.what;
    // The text is cut for the failure output, which could otherwise print a path of 199,999
    // characters.
    EXPECT_NE(errors[0].find("The patch nests deeper than 64 levels."), std::string::npos) << errors[0].substr(0, 300);
    EXPECT_LT(errors[0].size(), 1000u) << c.what;  // the path is not quoted
  }
}

// Quoted paths are cut to their first 200 characters followed by "...", both when parsing fails
// and when an operation fails.
TEST(PropertyPathTest, MessagesCutALongPathShort) {
  const std::string name(5000, 'n');
  try {
    (void)PropertyPath::Parse(name + "..");
    ADD_FAILURE() << "parsed";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Invalid property path '" + name.substr(0, 200) + "...'.");
  }
  // This path parses; it is the index at its end that makes the merge fail.
  MergePatchOperation op("cfg", PropertyPath::Parse(name + "[0]"), 1);
  Json config = Json::object();
  try {
    op.ApplyTo(&config);
    ADD_FAILURE() << "applied";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to apply merge operation.\nConfigId: 'cfg'\nPath: '" + name.substr(0, 200) + "...'");
  }
}

}  // namespace
