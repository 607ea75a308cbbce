/*
 * Checks how a log message is filtered, routed and turned into console text. A logger's category
 * is split into its dotted prefixes, and these pick the filter rule and supply the optional prefix
 * of the text. Further tests read and write the logger settings as JSON, and follow messages
 * through the fallback logger to the console. The console and the logger factory are shared by the
 * whole process, so tests clear the one before they count entries and put the other back when they
 * are done.
 */
#include <gtest/gtest.h>

#include "engine/Console.h"
#include "engine/Errors.h"
#include "sdk/config/Serialization.h"
#include "sdk/logging/ConsoleFormatting.h"
#include "sdk/logging/LoggerConfig.h"
#include "sdk/logging/LoggingTypes.h"
#include "sdk/logging/LogMessage.h"

using namespace Zephyr::Sdk::Logging;
using Zephyr::Sdk::Configuration::ConfigSerializer;
using Zephyr::Sdk::Configuration::Json;
using Zephyr::Sdk::Foundation::SdkException;

namespace {

TEST(LogFilterTest, TheMostSpecificDottedPrefixWithARuleDecides) {
  LoggerConfig defaults;
  LogFilter custom;
  // The rules overlap on purpose: "a.b" is stricter than its parent "a", while "x.own" is looser
  // than "x". Both directions show that rules are not combined.
  custom.CategorySpecificFilters = {{"a.b", LogLevels::Error}, {"a", LogLevels::Everything}, {"x", LogLevels::Nothing},
                                    {"x.own", LogLevels::Everything}};
  struct Case {
    const LogFilter* filter;
    const char* category;
    LogLevel level;
    bool discarded;
  };
  // The cases point at the two filters above. For "a.b.c" at Info, "a.b.c" has no rule and "a.b"
  // allows Error alone, so the message is discarded although "a" would let it through.
  const std::vector<Case> cases = {
      {&defaults.LogFilter, "Zephyr.Sdk.Configuration.Config", LogLevel::Trace, true},
      {&defaults.LogFilter, "Zephyr.Sdk.Configuration.Config", LogLevel::Info, false},
      {&defaults.LogFilter, "ZephyrGames.Tessera.DvrDatabase", LogLevel::Trace, true},
      {&defaults.LogFilter, "MyGame.Player", LogLevel::Trace, false},
      {&defaults.LogFilter, "Zephyr.SdkExtra.Thing", LogLevel::Trace, false},  // the letters alone do not match
      {&defaults.LogFilter, "Zephyr", LogLevel::Trace, false},
      {&custom, "a.b.c", LogLevel::Info, true},  // "a.b" decides alone
      {&custom, "a.b.c", LogLevel::Error, false},
      {&custom, "a.c", LogLevel::Info, false},
      {&custom, "x.y.z", LogLevel::Error, true},  // "Nothing" silences the sub-categories
      {&custom, "x.own.z", LogLevel::Trace, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.filter->IsDiscarded(CategoriesOf(c.category), c.level), c.discarded)
        << c.category << " " << ToString(c.level);
  // The rule for "a" allows everything, yet an undefined level still throws instead of passing.
  EXPECT_THROW(custom.IsDiscarded(CategoriesOf("a"), static_cast<LogLevel>(42)), engine::ArgumentOutOfRangeError);
}

TEST(LogFilterTest, CategoriesOfALogger) {
  // The longest name comes first, the order in which a search for the most specific rule has to
  // go.
  EXPECT_EQ(CategoriesOf("a.b.c"), (std::vector<std::string>{"a.b.c", "a.b", "a"}));
  EXPECT_EQ(CategoriesOf("single"), std::vector<std::string>{"single"});
  EXPECT_TRUE(CategoriesOf("").empty());
}

TEST(LoggerConfigTest, CatalogValuesReplaceTheDefaultRules) {
  RegisterLoggingTypes();
  // Gives some of the settings and leaves out others, to tell replaced values from kept defaults.
  LoggerConfig c = ConfigSerializer::Deserialize<LoggerConfig>(Json::parse(R"({
    "LogFilter": {"CategorySpecificFilters": {"MyGame": "Warning, Error"}},
    "StackTraceOptions": {"EnableFileInfo": false},
    "OutputsForDiscardedLogs": ["Zephyr.Sdk.Logging.ConsoleLogOutput", "Nope"],
    "PrefixLogMessageWithItsCategory": true })"));
  // The map is replaced as a whole: the two default rules, visible in the serialized text below,
  // are gone and "MyGame" alone remains.
  EXPECT_EQ(c.LogFilter.CategorySpecificFilters.size(), 1u);
  EXPECT_EQ(c.LogFilter.CategorySpecificFilters.at("MyGame"), LogLevels::Warning | LogLevels::Error);
  EXPECT_EQ(c.LogFilter.DefaultAllowedLogLevels, LogLevels::Everything);
  EXPECT_EQ(c.StackTraceOptions.LogLevelsWithStackTrace, LogLevels::Warning | LogLevels::Error);
  EXPECT_FALSE(c.StackTraceOptions.EnableFileInfo);
  // The unknown name "Nope" neither fails the read nor is dropped. It keeps its place as an entry
  // that tests false.
  ASSERT_EQ(c.OutputsForDiscardedLogs.size(), 2u);
  EXPECT_EQ(c.OutputsForDiscardedLogs[0].Type()->FullName(), "Zephyr.Sdk.Logging.ConsoleLogOutput");
  EXPECT_FALSE(c.OutputsForDiscardedLogs[1]);
  EXPECT_TRUE(c.PrefixLogMessageWithItsCategory);
  // Levels are written as bit sums: 12 is Warning and Error, 14 adds Info with bit 2, and -1 has
  // all bits set for Everything. Changing a level's value would change what stored settings mean.
  EXPECT_EQ(ConfigSerializer::Serialize(LoggerConfig{}).dump(),
            R"({"LogFilter":{"DefaultAllowedLogLevels":-1,"CategorySpecificFilters":{"Zephyr.Sdk":14,"ZephyrGames":14}},)"
            R"("StackTraceOptions":{"LogLevelsWithStackTrace":12,"EnableFileInfo":true},"OutputsForDiscardedLogs":[],)"
            R"("PrefixLogMessageWithItsCategory":false})");
}

TEST(FallbackLoggerTest, WritesStraightToTheConsole) {
  struct Case {
    LogLevel level;
    std::string message;
    bool withException;
    engine::LogType type;
    std::string text;
  };
  // The last two rows are the special ones: an undefined level is written as a plain log, and an
  // exception without a message becomes an entry of type Exception that holds the exception's
  // message alone.
  const std::vector<Case> cases = {
      {LogLevel::Trace, "t", false, engine::LogType::Log, "t"},
      {LogLevel::Info, "i", false, engine::LogType::Log, "i"},
      {LogLevel::Warning, "w", false, engine::LogType::Warning, "w"},
      {LogLevel::Error, "e", true, engine::LogType::Error, "e\nSdkException: boom"},
      {static_cast<LogLevel>(7), "odd", false, engine::LogType::Log, "odd"},
      {LogLevel::Error, "", true, engine::LogType::Exception, "boom"},
  };
  FallbackLogger logger;
  for (const auto& c : cases) {
    engine::Console::Clear();
    logger.Log(c.level, c.message, nullptr, c.withException ? std::make_exception_ptr(SdkException("boom")) : nullptr);
    auto entries = engine::Console::Entries();
    ASSERT_EQ(entries.size(), 1u) << c.message;
    EXPECT_EQ(entries[0].type, c.type);
    EXPECT_EQ(entries[0].text, c.text);
  }
  // With neither message nor exception there is nothing to write, not even an empty entry.
  engine::Console::Clear();
  logger.Log(LogLevel::Info, "", nullptr, nullptr);
  EXPECT_TRUE(engine::Console::Entries().empty());
}

TEST(LoggerFactoryTest, ALoggerKeepsTheFactoryThatMadeIt) {
  struct Counting : ILoggerFactory {
    std::shared_ptr<ILogger> Create(std::string_view) override {
      ++made;
      return std::make_shared<FallbackLogger>();
    }
    int made = 0;
  };
  // Made before the factory changes. The count of 1 below shows that only the later logger went
  // through the new factory.
  auto before = LoggerFactory::Create("Early");
  auto counting = std::make_shared<Counting>();
  LoggerFactory::SetInstance(counting);
  auto after = LoggerFactory::Create("Late");
  EXPECT_EQ(counting->made, 1);
  EXPECT_NE(dynamic_cast<FallbackLogger*>(before.get()), nullptr);
  // Null brings the fallback factory back. It also takes the counting one out of the shared slot
  // before other tests run.
  LoggerFactory::SetInstance(nullptr);
  EXPECT_NE(dynamic_cast<FallbackLoggerFactory*>(LoggerFactory::Instance().get()), nullptr);
}

// Supplies its category through the constant, without any registration, unlike Derived below.
struct Named {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Configuration.Config";
};
// The virtual destructor makes the type polymorphic, which lets the real class be found through a
// reference to Base.
struct Base {
  virtual ~Base() = default;
};
struct Derived : Base {};

TEST(LoggerFactoryTest, CategoriesOfClasses) {
  Zephyr::Sdk::Foundation::ReflectionUtility::Register<Derived, Base>("Game.Derived");
  EXPECT_EQ(CategoryOf<Named>(), "Zephyr.Sdk.Configuration.Config");
  EXPECT_EQ(CategoryOf<Derived>(), "Game.Derived");
  struct Recording : ILoggerFactory {
    std::shared_ptr<ILogger> Create(std::string_view c) override {
      categories.emplace_back(c);
      return std::make_shared<FallbackLogger>();
    }
    std::vector<std::string> categories;
  } factory;
  Derived d;
  const Base& asBase = d;
  // The static type is Base, but the category recorded is that of the object, "Game.Derived".
  factory.CreateFor(asBase);
  // The override of Create in Recording hides the template of the same name in the interface, so
  // the call has to name ILoggerFactory.
  factory.ILoggerFactory::Create<Named>();
  EXPECT_EQ(factory.categories, (std::vector<std::string>{"Game.Derived", "Zephyr.Sdk.Configuration.Config"}));
}

TEST(ConsoleFormattingTest, ExceptionAndStackTexts) {
  auto inner = std::make_exception_ptr(SdkException("inner problem"));
  auto outer = std::make_exception_ptr(SdkException("outer problem", inner));
  // The innermost exception comes first and each outer one follows as a rethrow, so the root cause
  // heads the text.
  EXPECT_EQ(ExceptionText(outer), "SdkException: inner problem\nRethrow as SdkException: outer problem");

  StackTrace trace;
  // The last field is true for this frame alone. StackTraceText leaves the frame out when its
  // second argument is true and starts with it when that is false.
  trace.Frames.push_back({true, "Zephyr.Sdk.Logging.ILogger", "LogWarning", {"string"}, "Logger.h", 10, true});
  trace.Frames.push_back({true, "Game.Shop", "Buy", {"int", "string"}, "Shop.cpp", 42, false});
  trace.Frames.push_back({false, "", "", {}, "", 0, false});
  trace.Frames.push_back({true, "", "Run", {}, "", 0, false});
  // A frame without a method prints as "<unknown method>", an empty type becomes "Unknown", and a
  // frame without a file gets no "(at ...)" part.
  EXPECT_EQ(StackTraceText(trace, true), "Game.Shop:Buy(int, string) (at Shop.cpp:42)\n<unknown method>\nUnknown:Run()");
  EXPECT_EQ(StackTraceText(trace, false).rfind("Zephyr.Sdk.Logging.ILogger:LogWarning(string)\n", 0), 0u);

  auto categories = std::make_shared<const std::vector<std::string>>(CategoriesOf("a.b.c"));
  LogMessage m("text", LogLevel::Warning, nullptr, categories, outer);
  m.SetStackTrace(std::make_shared<StackTrace>(trace));
  EXPECT_EQ(ConsoleText(m, true), "text\nSdkException: inner problem\nRethrow as SdkException: outer problem");
  // Passing false appends the stack on a new line after the exception text, already without the
  // logging frame.
  EXPECT_EQ(ConsoleText(m, false), ConsoleText(m, true) + "\n" + StackTraceText(trace, true));
  engine::Console::Clear();
  // The last argument puts the full category in front, the first of the list and not one of its
  // shorter prefixes.
  WriteToConsole(LogMessage("hello", LogLevel::Info, nullptr, categories, nullptr), true, true);
  WriteToConsole(LogMessage("plain", LogLevel::Error, nullptr, categories, nullptr), true, false);
  EXPECT_EQ(engine::Console::Texts(engine::LogType::Log), std::vector<std::string>{"[a.b.c] hello"});
  EXPECT_EQ(engine::Console::Texts(engine::LogType::Error), std::vector<std::string>{"plain"});
  // Unlike the fallback logger, which prints undefined levels, this conversion rejects them.
  EXPECT_THROW(ConsoleLevelOf(static_cast<LogLevel>(5)), engine::ArgumentOutOfRangeError);
}

TEST(ConsoleFormattingTest, CapturedStackIsTheCallSite) {
  auto trace = CaptureStackTrace(CallSite::Current(), true);
  ASSERT_EQ(trace->Frames.size(), 1u);
  const StackFrame& f = trace->Frames[0];
  // GoogleTest compiles the body of a TEST into a method called TestBody, so that name marks this
  // very call site.
  EXPECT_NE(f.Method.find("TestBody"), std::string::npos) << f.Method;
  EXPECT_NE(f.File.find("LoggerTest.cpp"), std::string::npos);
  EXPECT_GT(f.Line, 0);
  // Without file info the frame is still captured, but its file name stays empty.
  EXPECT_TRUE(CaptureStackTrace(CallSite::Current(), false)->Frames[0].File.empty());
}

}  // namespace
