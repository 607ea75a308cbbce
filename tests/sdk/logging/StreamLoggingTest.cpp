/*
 * Follows log messages from the logger call to the outputs, using an in-memory output that records
 * what the workers hand it and fails on demand. The fixture registers that output, builds a config
 * service from a text catalog and one patch source, and gives the service to a
 * StreamLoggerFactory. Loggers can be made and used before the factory is initialized, and several
 * tests check what happens to those early messages. Delivery runs on other threads, so tests poll
 * with WaitFor before they assert, except where a quit or a failed start must already have written
 * everything.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "engine/Console.h"
#include "engine/Errors.h"
#include "sdk/config/Config.h"
#include "sdk/config/ConfigurationTypes.h"
#include "sdk/core/foundation/ThreadInfo.h"
#include "sdk/logging/ConsoleLogOutput.h"
#include "sdk/logging/LoggingTypes.h"
#include "sdk/logging/SdkFoundation.h"
#include "sdk/logging/StreamLogger.h"
#include "tests/support/EngineTest.h"

using namespace Zephyr::Sdk::Logging;
using namespace Zephyr::Sdk::Configuration;
using Zephyr::Sdk::Foundation::Guid;
using Zephyr::Sdk::Foundation::ReflectionUtility;

namespace {

// Records what reaches it; how it fails is set by the test.
struct RecordingOutput : ILogOutput {
  // Unusable throws LogOutputUnusableException, after which the tests expect the output to be left
  // out. Broken throws something else: from Initialize it makes the whole start fail, from Push it
  // costs the error report but the output stays in use.
  enum class Mode { Works, Unusable, Broken };
  // The state is static because the SDK creates the output from its registered type and the tests
  // hold no instance. This mutex guards the three containers below; the modes are atomic so that a
  // test can switch them while a worker pushes.
  static inline std::mutex mutex;
  static inline std::vector<std::string> texts;
  static inline std::vector<std::shared_ptr<const StackTrace>> stacks;
  static inline std::set<std::thread::id> threads;
  static inline std::atomic<Mode> initMode{Mode::Works};
  static inline std::atomic<Mode> pushMode{Mode::Works};

  // Static records outlive a test, so SetUp calls this each time, and a test that runs two
  // factories calls it between them.
  static void Reset() {
    std::lock_guard lock(mutex);
    texts.clear();
    stacks.clear();
    threads.clear();
    initMode = Mode::Works;
    pushMode = Mode::Works;
  }
  // Returns a copy made under the lock, so a test can compare it while workers go on pushing.
  static std::vector<std::string> Texts() {
    std::lock_guard lock(mutex);
    return texts;
  }
  void Initialize() override {
    if (initMode == Mode::Unusable) throw LogOutputUnusableException("cannot write");
    if (initMode == Mode::Broken) throw std::runtime_error("cannot start");
  }
  // Records the batch first and fails afterwards, so a batch whose push throws still shows up in
  // texts. Each message adds one entry to texts and one to stacks, which keeps equal indexes
  // together.
  void Push(const std::vector<LogMessage>& batch) override {
    {
      std::lock_guard lock(mutex);
      for (const auto& m : batch) {
        texts.push_back(m.Message());
        stacks.push_back(m.GetStackTrace());
      }
      threads.insert(std::this_thread::get_id());
    }
    if (pushMode == Mode::Unusable) throw LogOutputUnusableException("gone");
    if (pushMode == Mode::Broken) throw LogMessageProcessingException("push failed");
  }
};

struct TextProvider : ICatalogProvider {
  explicit TextProvider(std::string t) : text(std::move(t)) {}
  std::optional<std::string> GetCatalog() override { return text; }
  std::string text;
};

struct LoggerPatchSource : IPatchSource {
  int DefaultPatchPriority() const override { return 0; }
  Guid PatchGuid() const override { return guid; }
  void Initialize() override {}
  void Deinitialize() override {}
  engine::Task<Patch> ReadPatchAsync() override { co_return Patch(guid, ops); }
  // Operations pile up: a later patch carries the earlier settings too. The new guid marks the
  // changed content. The tests follow each call with RequestCatalogUpdate to have it read.
  void Set(const char* path, Json value) {
    ops.push_back(std::make_shared<MergePatchOperation>("sdk-logger", PropertyPath::Parse(path), std::move(value)));
    guid = Guid::NewGuid();
  }
  Guid guid = Guid::NewGuid();
  std::vector<std::shared_ptr<const IPatchOperation>> ops;
};

// Polls every 2 ms until the condition holds or the time is up. The condition is tested before the
// clock, so one that already holds succeeds even with zero seconds.
template <class Pred>
bool WaitFor(Pred done, double seconds = 10) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class StreamLoggingTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterLoggingTypes();
    ReflectionUtility::Register<RecordingOutput, ILogOutput>("Test.RecordingOutput");
    Zephyr::Sdk::Foundation::ThreadInfo::PinMainThread();
    RecordingOutput::Reset();
  }
  // Only a factory made through Factory() is held here and shut down. A test that builds its own
  // has to bring it to an end itself; the global instance is cleared in either case.
  void TearDown() override {
    if (factory_) factory_->Shutdown();
    LoggerFactory::SetInstance(nullptr);
    EngineTest::TearDown();
  }
  // Each call replaces service_ but hands over the same source_, so operations set earlier reach
  // the new service as well.
  std::shared_ptr<ConfigService> Service(const std::string& catalog = "{}") {
    service_ = std::make_shared<ConfigService>(std::make_shared<TextProvider>(catalog),
                                               std::vector<std::shared_ptr<IPatchSource>>{source_});
    auto init = service_->Initialize();  // synchronous sources: done at once
    init.Result();
    return service_;
  }
  // The factory comes back uninitialized, because the tests decide what is logged before
  // Initialize.
  std::shared_ptr<StreamLoggerFactory> Factory(const std::string& catalog = "{}") {
    factory_ = std::make_shared<StreamLoggerFactory>(Service(catalog));
    return factory_;
  }
  static bool ConsoleHas(engine::LogType type, const std::string& text) { return engine::Console::Contains(type, text); }

  std::shared_ptr<LoggerPatchSource> source_ = std::make_shared<LoggerPatchSource>();
  std::shared_ptr<ConfigService> service_;
  std::shared_ptr<StreamLoggerFactory> factory_;
};

TEST_F(StreamLoggingTest, MessagesAreFilteredThenPushedOnWorkers) {
  auto factory = Factory();
  factory->Initialize();
  // With an empty catalog the default filters apply: trace is dropped for this SDK category but
  // passes for the game category below, so three calls leave two texts.
  factory->Create("Zephyr.Sdk.Configuration.Config")->LogTrace("sdk trace");
  factory->Create("Zephyr.Sdk.Configuration.Config")->LogInfo("sdk info");
  factory->Create("MyGame.Player")->LogTrace("game trace");
  ASSERT_TRUE(WaitFor([] { return RecordingOutput::Texts().size() == 2; }));
  EXPECT_EQ(RecordingOutput::Texts(), (std::vector<std::string>{"sdk info", "game trace"}));
  // Having arrived in one output proves nothing about the other, so the console is waited for
  // separately. "game trace" was logged last; once it shows, a missing "sdk trace" is not merely
  // late.
  ASSERT_TRUE(WaitFor([] { return ConsoleHas(engine::LogType::Log, "game trace"); }));
  EXPECT_TRUE(ConsoleHas(engine::LogType::Log, "sdk info"));
  EXPECT_FALSE(engine::Console::ContainsSubstring(engine::LogType::Log, "sdk trace"));
  // The set is read directly, hence the lock. Texts() must not be called while it is held, as
  // std::mutex is not recursive.
  std::lock_guard lock(RecordingOutput::mutex);
  EXPECT_EQ(RecordingOutput::threads.count(std::this_thread::get_id()), 0u);
}

TEST_F(StreamLoggingTest, EarlyMessagesWaitAndKeepTheStackOfTheirCall) {
  auto factory = Factory();
  auto logger = factory->Create("MyGame.Shop");
  logger->LogInfo("first");
  logger->LogWarning("second");
  // Keep this right below the LogWarning call: __LINE__ - 1 is the line that the recorded stack
  // has to name.
  int line = __LINE__ - 1;
  logger->LogInfo("third");
  // Three early messages cause a single notice, and none of them is printed yet.
  EXPECT_EQ(engine::Console::Texts(engine::LogType::Log),
            std::vector<std::string>{
                "Logging before initialization, the logs will be processed after the log factory is initialized."});
  EXPECT_TRUE(RecordingOutput::Texts().empty());
  factory->Initialize();
  ASSERT_TRUE(WaitFor([] { return RecordingOutput::Texts().size() == 3; }));
  EXPECT_EQ(RecordingOutput::Texts(), (std::vector<std::string>{"first", "second", "third"}));
  std::string at = "StreamLoggingTest.cpp:" + std::to_string(line) + ")";
  ASSERT_TRUE(WaitFor([] { return engine::Console::Count(engine::LogType::Warning) == 1; }));
  std::string warning = engine::Console::Texts(engine::LogType::Warning)[0];
  // rfind from position 0 can match only at the start, which makes this a prefix test: the message
  // comes first and its stack follows on the next lines.
  EXPECT_EQ(warning.rfind("second\n", 0), 0u);
  EXPECT_NE(warning.find(at), std::string::npos) << warning;
  std::lock_guard lock(RecordingOutput::mutex);
  EXPECT_EQ(RecordingOutput::stacks[0], nullptr);  // Info: no stack by default
  EXPECT_NE(RecordingOutput::stacks[1], nullptr);
}

TEST_F(StreamLoggingTest, DiscardedMessagesReachOnlyTheListedOutputs) {
  // The listed name is the one the type was registered under in SetUp. A message dropped by the
  // filter goes to that output, while the console gets only what passes.
  auto factory = Factory(R"({"sdk-logger": {"OutputsForDiscardedLogs": ["Test.RecordingOutput"]}})");
  factory->Initialize();
  auto logger = factory->Create("Zephyr.Sdk.Foundation.HttpRequestRunner");
  logger->LogTrace("discarded");
  logger->LogInfo("kept");
  ASSERT_TRUE(WaitFor([] { return RecordingOutput::Texts().size() == 2; }));
  // "kept" was logged after "discarded", so its arrival shows that the console has had its chance
  // to print the earlier one.
  ASSERT_TRUE(WaitFor([] { return ConsoleHas(engine::LogType::Log, "kept"); }));
  EXPECT_FALSE(ConsoleHas(engine::LogType::Log, "discarded"));
}

TEST_F(StreamLoggingTest, ANewLoggerConfigAppliesToTheNextMessage) {
  auto factory = Factory();
  factory->Initialize();
  auto logger = factory->Create("a.b.c");
  logger->LogInfo("one");
  ASSERT_TRUE(WaitFor([] { return ConsoleHas(engine::LogType::Log, "one"); }));

  source_->Set("PrefixLogMessageWithItsCategory", true);
  service_->RequestCatalogUpdate();
  // Nothing waits between the update request and this call: the new config must already hold for
  // the very next message.
  logger->LogInfo("two");
  ASSERT_TRUE(WaitFor([] { return ConsoleHas(engine::LogType::Log, "[a.b.c] two"); }));

  // Level 0 for "a.b" has to silence even an error from "a.b.c", so a filter also covers the
  // categories below the one it names. Category "x" does not match and still logs, with the prefix
  // from the earlier operation.
  source_->Set("LogFilter.CategorySpecificFilters", Json{{"a.b", 0}});
  service_->RequestCatalogUpdate();
  logger->LogError("three");
  factory->Create("x")->LogInfo("four");
  ASSERT_TRUE(WaitFor([] { return ConsoleHas(engine::LogType::Log, "[x] four"); }));
  EXPECT_FALSE(engine::Console::ContainsSubstring(engine::LogType::Error, "three"));
}

TEST_F(StreamLoggingTest, UnusableAndFailingOutputs) {
  // The first half covers an output that cannot start: it is reported and left out while the
  // console goes on working. The second half covers failures during Push.
  RecordingOutput::initMode = RecordingOutput::Mode::Unusable;
  {
    auto factory = Factory();
    factory->Initialize();
    ASSERT_TRUE(WaitFor([] {
      return engine::Console::ContainsSubstring(engine::LogType::Error,
                                                "Cannot initialize log output of type Test.RecordingOutput\n");
    }));
    factory->Create("Game")->LogInfo("console only");
    ASSERT_TRUE(WaitFor([] { return ConsoleHas(engine::LogType::Log, "console only"); }));
    EXPECT_TRUE(RecordingOutput::Texts().empty());
    // Shut down by hand because the next Factory() call overwrites factory_, and TearDown would
    // then reach only the second factory.
    factory->Shutdown();
  }
  // Both records are emptied so that the waits below cannot be met by entries from the first half.
  RecordingOutput::Reset();
  engine::Console::Clear();
  RecordingOutput::pushMode = RecordingOutput::Mode::Broken;
  auto factory = Factory();
  factory->Initialize();
  auto logger = factory->Create("Game");
  logger->LogInfo("batch one");
  ASSERT_TRUE(WaitFor([] { return ConsoleHas(engine::LogType::Exception, "push failed"); }));
  // Switched only after the first failure is seen. Any sooner, the worker might still be pushing
  // "batch one" and would read the new mode.
  RecordingOutput::pushMode = RecordingOutput::Mode::Unusable;
  logger->LogInfo("batch two");  // the output stayed after a failed batch
  ASSERT_TRUE(WaitFor([] {
    return engine::Console::ContainsSubstring(
        engine::LogType::Error,
        "Log output of type Test.RecordingOutput threw a LogOutputUnusableException, removing it from log output list.");
  }));
  // The output would work again, but it has already been removed, so "batch three" reaches the
  // console and is missing from the recorded texts.
  RecordingOutput::pushMode = RecordingOutput::Mode::Works;
  logger->LogInfo("batch three");
  ASSERT_TRUE(WaitFor([] { return ConsoleHas(engine::LogType::Log, "batch three"); }));
  EXPECT_EQ(RecordingOutput::Texts(), (std::vector<std::string>{"batch one", "batch two"}));
}

TEST_F(StreamLoggingTest, AFailedStartFallsBackToTheConsole) {
  RecordingOutput::initMode = RecordingOutput::Mode::Broken;
  auto service = Service();
  auto factory = std::make_shared<StreamLoggerFactory>(service);
  auto early = factory->Create("Game");  // a stream logger made before the start fails
  early->LogInfo("queued before the start");
  LoggerFactory::SetInstance(factory);
  // Unlike an unusable output, this failure is not absorbed: the exception leaves Initialize and
  // reaches the caller.
  EXPECT_THROW(factory->Initialize(), std::runtime_error);
  LoggerFactory::SetInstance(nullptr);
  // No WaitFor here: the queued message must be in the console by the time Initialize has thrown.
  EXPECT_TRUE(ConsoleHas(engine::LogType::Log, "queued before the start"));
  // The logger made before the failure stays usable and now writes to the console within the call.
  early->LogWarning("after the failure");
  EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Warning, "after the failure"));

  RecordingOutput::initMode = RecordingOutput::Mode::Broken;
  EXPECT_THROW(Zephyr::Sdk::InstallStreamLoggerFactory(service), std::runtime_error);
  // The install call throws as well, yet it leaves a fallback factory as the global instance, so
  // code that asks LoggerFactory for a logger still gets one.
  EXPECT_NE(dynamic_cast<FallbackLoggerFactory*>(LoggerFactory::Instance().get()), nullptr);
}

TEST_F(StreamLoggingTest, QuitFlushesEverythingAndJoinsTheWorkers) {
  // This factory does not come from Factory(), so factory_ stays null and TearDown has nothing to
  // shut down. Ending the workers is up to the quit.
  auto factory = Zephyr::Sdk::InstallStreamLoggerFactory(Service());
  auto logger = LoggerFactory::Create("Game.Loop");
  for (int i = 0; i < 500; ++i) logger->LogInfo("m" + std::to_string(i));
  World().Quit();
  EXPECT_EQ(RecordingOutput::Texts().size(), 500u);  // no waiting: the quit flushed them
  EXPECT_EQ(RecordingOutput::Texts().back(), "m499");
  engine::Console::Clear();
  logger->LogInfo("after quit");
  // Checked without waiting: once the stream has ended, an existing logger writes straight to the
  // console.
  EXPECT_TRUE(ConsoleHas(engine::LogType::Log, "after quit"));
}

TEST_F(StreamLoggingTest, NoMessageIsLeftBehindWhileTheStreamStarts) {
  auto factory = Factory();
  constexpr int kThreads = 4, kEach = 300;
  // The threads spin on this flag so that they start logging at about the same time. The short
  // sleep before Initialize lets some messages queue while others arrive during or after the
  // switch to the running stream, which is where one could get lost.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      auto logger = factory->Create("Game.Worker");
      while (!go) std::this_thread::yield();
      for (int n = 0; n < kEach; ++n) logger->LogInfo(std::to_string(t) + ":" + std::to_string(n));
    });
  go = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  factory->Initialize();
  for (auto& th : threads) th.join();
  ASSERT_TRUE(WaitFor([] { return RecordingOutput::Texts().size() == kThreads * kEach; }))
      << RecordingOutput::Texts().size();
  // next[t] is the number expected next from thread t. The text "2:17" requires next[2] to be 17
  // and moves it to 18. Messages of different threads may mix freely, but those of one thread must
  // keep their order.
  std::vector<int> next(kThreads, 0);
  for (const auto& text : RecordingOutput::Texts()) {
    int t = std::stoi(text.substr(0, text.find(':')));
    EXPECT_EQ(std::stoi(text.substr(text.find(':') + 1)), next[t]++) << "thread " << t << " out of order";
  }
}

TEST_F(StreamLoggingTest, InvalidLevelsFailInTheCallersLog) {
  auto factory = Factory();
  auto logger = factory->Create("Game");
  // The level has to be checked inside the call, both while messages queue and after the start. If
  // a worker found the bad level, the caller could no longer catch the error.
  EXPECT_THROW(logger->Log(static_cast<LogLevel>(9), "x", nullptr, nullptr), engine::ArgumentOutOfRangeError);
  factory->Initialize();
  EXPECT_THROW(logger->Log(static_cast<LogLevel>(9), "x", nullptr, nullptr), engine::ArgumentOutOfRangeError);
}

// Outputs with different constructors: the config service wins, then the most config handles, then none.
struct ServiceOutput : ILogOutput {
  explicit ServiceOutput(std::shared_ptr<IConfigService> s) : service(std::move(s)) {}
  // Leaves service null, so the pointer comparison in the test below would fail if this
  // constructor were picked.
  ServiceOutput() = default;
  void Initialize() override {}
  void Push(const std::vector<LogMessage>&) override {}
  std::shared_ptr<IConfigService> service;
};
struct HandlesOutput : ILogOutput {
  // handles records how many arguments the constructor that ran had taken; the test expects 2, the
  // longer one.
  explicit HandlesOutput(std::shared_ptr<IConfigHandle<LoggerConfig>>) : handles(1) {}
  HandlesOutput(std::shared_ptr<IConfigHandle<LoggerConfig>>, std::shared_ptr<IConfigHandle<PatchingConfig>>)
      : handles(2) {}
  void Initialize() override {}
  void Push(const std::vector<LogMessage>&) override {}
  int handles = 0;
};
struct PlainOutput : ILogOutput {
  void Initialize() override {}
  void Push(const std::vector<LogMessage>&) override {}
};

TEST_F(StreamLoggingTest, OutputConstructorsAreChosenByTheirParameters) {
  ReflectionUtility::Register<ServiceOutput, ILogOutput>("Test.ServiceOutput")
      .Constructor<std::shared_ptr<IConfigService>>();
  ReflectionUtility::Register<HandlesOutput, ILogOutput>("Test.HandlesOutput")
      .Constructor<std::shared_ptr<IConfigHandle<LoggerConfig>>>()
      .Constructor<std::shared_ptr<IConfigHandle<LoggerConfig>>, std::shared_ptr<IConfigHandle<PatchingConfig>>>();
  ReflectionUtility::Register<PlainOutput, ILogOutput>("Test.PlainOutput");
  auto service = Service();
  auto outputs = CreateLogOutputs(service);
  std::vector<std::string> names;
  // The two casts succeed only for their own types. The name list compared after the loop proves
  // that both outputs were really among those checked.
  for (auto& o : outputs) {
    names.push_back(ReflectionUtility::GetTypeOf(*o)->FullName());
    if (auto* s = dynamic_cast<ServiceOutput*>(o.get())) {
      EXPECT_EQ(s->service, service);
    }
    if (auto* h = dynamic_cast<HandlesOutput*>(o.get())) {
      EXPECT_EQ(h->handles, 2);
    }
  }
  // The expected order is that of registration: first the types from SetUp, then the three
  // registered in this test.
  EXPECT_EQ(names, (std::vector<std::string>{"Zephyr.Sdk.Logging.ConsoleLogOutput", "Test.RecordingOutput",
                                             "Test.ServiceOutput", "Test.HandlesOutput", "Test.PlainOutput"}));
  // Written as try and catch because the message is checked along with the type; ADD_FAILURE runs
  // only if the constructor does not throw.
  try {
    StreamLoggerFactory nothing(nullptr);
    ADD_FAILURE() << "no failure";
  } catch (const Zephyr::Sdk::Foundation::ArgumentNullException& e) {
    EXPECT_STREQ(e.what(), "Value cannot be null. (Parameter 'configService')");
  }
}

}  // namespace
