/*
 * Checks how the analytics service hands a record to its registered providers: newest first, with
 * a provider that throws kept from stopping the others. Test providers write what they receive
 * into a journal shared through a global pointer, which the fixture points at its own log before a
 * provider exists. The tests compare that log as a whole, so both the set of receivers and their
 * order count, also when providers are disabled, destroyed or send again during a fan-out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/analytics/AAnalyticsProvider.h"
#include "core/analytics/EventNodeUpgraded.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace analytics_test {

// Another record type, unknown to the recording provider's cast.
class EventOther final : public Core::Analytics::AnalyticsRecord {
  BRIO_ANALYTICS_RECORD(EventOther)
};

// Points at the running test's log; SetUp has to set it before a record reaches a provider, since
// Send writes through it without a null check.
inline std::vector<std::string>* journal = nullptr;

class RecordingProvider : public Core::Analytics::AAnalyticsProvider {
  BRIO_COMPONENT(RecordingProvider, Core::Analytics::AAnalyticsProvider)

 public:
  std::string label;
  bool fail = false;
  // Runs before the entry is written, so whatever it sends itself appears in the log ahead of the
  // outer record.
  std::function<void()> onSend;

  // The cast picks out upgrade records, logged with their data: "B:Cashier@2r" is label B, name
  // Cashier, level 2, rewarded. Other records are logged by their type name.
  void Send(const Core::Analytics::AnalyticsRecord& payload) override {
    if (onSend) onSend();
    if (auto* e = dynamic_cast<const Core::Analytics::EventNodeUpgraded*>(&payload)) {
      journal->push_back(label + ":" + e->Name() + "@" + std::to_string(e->Level()) + (e->Rewarded() ? "r" : ""));
    } else {
      journal->push_back(label + ":" + std::string(payload.TypeName()));
    }
    // Thrown after the entry is written, so a failing provider still shows up in the log.
    if (fail) throw std::runtime_error("provider " + label + " failed");
  }
};

}  // namespace analytics_test

namespace {

using analytics_test::EventOther;
using analytics_test::RecordingProvider;
using Core::Analytics::EventNodeUpgraded;
using Core::Analytics::ServiceBrioAnalytics;
using engine::Console;
using engine::LogType;

class ServiceBrioAnalyticsTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    analytics_test::journal = &log;
    service = &World().CreateObject("analytics")->AddComponent<ServiceBrioAnalytics>();
  }
  RecordingProvider& Provider(const std::string& label, bool fail = false) {
    return World().CreateObject(label)->AddComponent<RecordingProvider>([&](RecordingProvider& p) {
      p.label = label;
      p.fail = fail;
    });
  }
  std::vector<std::string> log;
  ServiceBrioAnalytics* service = nullptr;
};

TEST_F(ServiceBrioAnalyticsTest, RegistersAndReachesProvidersNewestFirst) {
  EXPECT_EQ(ServiceBrioAnalytics::Container().Resolve(), service);
  Provider("A");
  Provider("B");
  service->Send(EventNodeUpgraded("Cashier", 2, true));
  service->Send(EventOther());
  EXPECT_EQ(log, (std::vector<std::string>{"B:Cashier@2r", "A:Cashier@2r", "B:EventOther", "A:EventOther"}));
  World().DestroyNow(&service->Owner());
  EXPECT_EQ(ServiceBrioAnalytics::Container().Resolve(true), nullptr);
}

TEST_F(ServiceBrioAnalyticsTest, FailingProviderIsLoggedAndTheOthersStillReceive) {
  Provider("A");
  Provider("B", true);
  EXPECT_NO_THROW(service->Send(EventNodeUpgraded("X", 1, false)));
  EXPECT_EQ(log, (std::vector<std::string>{"B:X@1", "A:X@1"}));
  EXPECT_TRUE(Console::Contains(LogType::Exception, "provider B failed"));
}

TEST_F(ServiceBrioAnalyticsTest, DisabledProviderReceivesUntilDestroyed) {
  auto& a = Provider("A");
  a.SetEnabled(false);
  a.SetEnabled(true);  // joining again changes nothing
  a.SetEnabled(false);
  // Enabling again adds no second entry and disabling does not remove the first; the provider
  // leaves the list when it is destroyed.
  EXPECT_EQ(ServiceBrioAnalytics::Providers().Count(), 1);
  service->Send(EventOther());
  EXPECT_EQ(log, std::vector<std::string>{"A:EventOther"});
  World().DestroyNow(&a.Owner());
  service->Send(EventOther());
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(ServiceBrioAnalytics::Providers().Count(), 0);
}

TEST_F(ServiceBrioAnalyticsTest, NestedSendDoesNotCutTheOuterFanOutShort) {
  Provider("A");
  auto& b = Provider("B");
  // The nested send reaches B again, so done is set before it; otherwise B would go on sending
  // without end.
  b.onSend = [&, done = false]() mutable {
    if (done) return;
    done = true;
    service->Send(EventNodeUpgraded("inner", 0, false));
  };
  service->Send(EventNodeUpgraded("outer", 0, false));
  EXPECT_EQ(log, (std::vector<std::string>{"B:inner@0", "A:inner@0", "B:outer@0", "A:outer@0"}));
}

TEST_F(ServiceBrioAnalyticsTest, ProviderDestroyedDuringTheFanOutIsNotCalled) {
  auto& a = Provider("A");
  auto& b = Provider("B");
  // B is newer and so is called first; A is gone before its turn comes.
  b.onSend = [&] { World().DestroyNow(&a.Owner()); };
  service->Send(EventOther());
  EXPECT_EQ(log, std::vector<std::string>{"B:EventOther"});
}

TEST_F(ServiceBrioAnalyticsTest, SendingWithoutProvidersDoesNothing) {
  service->Send(EventOther());
  EXPECT_TRUE(log.empty());
  ExpectNoErrors();
}

}  // namespace
