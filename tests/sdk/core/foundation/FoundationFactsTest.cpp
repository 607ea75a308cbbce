/*
 * Checks the small process-wide facts and helpers the rest of the SDK builds on: threads, network,
 * application, module versions, ids and text formatting. Several of them remember an answer, so
 * the tests change the engine's facts and then look at who still sees the old value and which call
 * brings the new one. The order of the steps inside a test is therefore part of what it checks.
 */
#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/Random.h"
#include "engine/Task.h"
#include "sdk/core/foundation/ApplicationInfo.h"
#include "sdk/core/foundation/Format.h"
#include "sdk/core/foundation/Guid.h"
#include "sdk/core/foundation/Metrics.h"
#include "sdk/core/foundation/NetworkInformation.h"
#include "sdk/core/foundation/SdkInfo.h"
#include "sdk/core/foundation/ThreadInfo.h"
#include "tests/sdk/core/TestSupport.h"
#include "tests/support/EngineTest.h"

using namespace Zephyr::Sdk::Foundation;

namespace {

class FoundationFactsTest : public brio::testing::EngineTest {};

// The worker asks before the main thread is pinned. If the first asker were taken for the main
// thread, the worker would get true.
TEST_F(FoundationFactsTest, MainThreadIsTheEnginesEvenWhenAWorkerAsksFirst) {
  auto onWorker = engine::RunOnWorker([] { return ThreadInfo::IsMainThread(); });
  EXPECT_FALSE(brio::testing::Await(World(), onWorker));
  ThreadInfo::PinMainThread();
  EXPECT_TRUE(ThreadInfo::IsMainThread());
  EXPECT_EQ(ThreadInfo::MainThreadId(), engine::MainThreadId());
  bool ran = false;
  // Posted work waits for the pump and then runs on the main thread.
  ThreadInfo::MainThreadSynchronizationContext().Post([&] { ran = ThreadInfo::IsMainThread(); });
  World().Pump();
  EXPECT_TRUE(ran);
}

// A worker gets the answer last read on the main thread, and true while there is none. After the
// change to NotReachable it still sees true, until the main thread's own question updates the
// remembered value.
TEST_F(FoundationFactsTest, ReachabilityIsRememberedForOtherThreads) {
  ThreadInfo::PinMainThread();
  auto& network = INetworkInformation::Default();
  auto fromWorker = [&] {
    auto t = engine::RunOnWorker([&] { return network.IsNetworkReachable(); });
    return brio::testing::Await(World(), t);
  };
  EXPECT_TRUE(fromWorker());  // nobody asked on the main thread yet
  engine::Application::MutableFacts().reachability = engine::NetworkReachability::NotReachable;
  EXPECT_TRUE(fromWorker());
  EXPECT_FALSE(network.IsNetworkReachable());
  EXPECT_FALSE(fromWorker());
  engine::Application::MutableFacts().reachability = engine::NetworkReachability::ViaCarrierDataNetwork;
  EXPECT_TRUE(network.IsNetworkReachable());
}

TEST_F(FoundationFactsTest, ApplicationFacts) {
  auto& facts = engine::Application::MutableFacts();
  facts.version = "2.3.4";
  facts.buildNumber = "20304";
  // Picks up the two facts edited above; the platform is the one the fixture starts with.
  ApplicationInfo::Refresh();
  EXPECT_FALSE(ApplicationInfo::IsEditor());
  EXPECT_EQ(ApplicationInfo::ApplicationVersion(), "2.3.4");
  EXPECT_EQ(ApplicationInfo::ApplicationBuildNumber(), "20304");
  EXPECT_EQ(ApplicationInfo::GetTargetRuntimePlatform(), TargetRuntimePlatform::Android);
  EXPECT_EQ(ApplicationInfo::RuntimePlatformName(), "android");
  EXPECT_EQ(ApplicationInfo::UserAgent(), "ANDROID");
  EXPECT_EQ(ApplicationInfo::StreamingAssetsPath(), facts.readOnlyDataFolder.string());
}

TEST(FoundationHelpersTest, GuidsFollowTheEnginesSeed) {
  engine::Guids::Seed(42);
  const Guid a = Guid::NewGuid(), b = Guid::NewGuid();
  engine::Guids::Seed(42);
  EXPECT_EQ(Guid::NewGuid(), a);
  EXPECT_EQ(Guid::NewGuid(), b);
  EXPECT_NE(a, b);
  const std::string text = a.ToString();
  // In the 8-4-4-4-12 form, index 14 is the version digit, 4 for random ids, and index 19 the
  // variant digit, which is 8, 9, a or b.
  EXPECT_EQ(text[14], '4');
  EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos);
}

TEST(FoundationHelpersTest, VersionsMetricsGuidsAndFormat) {
  EXPECT_EQ(SdkInfo::GetModuleVersionString("com.zephyrgames.sdk-core"), "1.4.0");
  EXPECT_EQ(SdkInfo::GetModuleVersionString("com.zephyrgames.unknown"), std::nullopt);
  SdkInfo::RegisterModule("com.zephyrgames.sdk-core", 9, 9, 9);  // the first version stays
  EXPECT_EQ(SdkInfo::GetModuleVersionString("com.zephyrgames.sdk-core"), "1.4.0");

  auto& metrics = Zephyr::Sdk::Metrics::IMetricRecorderFactory::Default();
  auto counter = metrics.CreateCounter("c", "ms", {});
  // The default factory hands out one recorder for both kinds, and recording on it is simply
  // accepted.
  EXPECT_EQ(counter, metrics.CreateGauge("g", {}));
  counter->Record(1.0);

  Guid g = Guid::NewGuid();
  EXPECT_NE(g, Guid::NewGuid());
  EXPECT_EQ(Guid::Parse(g.ToString()), g);
  EXPECT_EQ(g.ToString()[14], '4');
  EXPECT_EQ(Guid::Parse("not-a-guid"), std::nullopt);

  EXPECT_EQ(Format("{0}{1}. Attempt {2} of {3}", "host", "/p", 1, 3.25), "host/p. Attempt 1 of 3.25");
  // Doubled braces become single ones around the value of {0}. {5} has no argument and stays as
  // written, without an error.
  EXPECT_EQ(Format("{{{0}}} {5}", "x"), "{x} {5}");
}

}  // namespace
