// Fetches in flight, queued fetches, and user attributes that must not be lost.

#include <gtest/gtest.h>

#include "sdk/forkline/ForklineService.h"
#include "tests/sdk/forkline/ForklineFixture.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using namespace Zephyr::Sdk::Forkline;
using brio::testing::LoopbackHttpServer;
using Json = nlohmann::ordered_json;

std::string ConfigBody(const std::string& hash) {
  return R"({"config":{"variant_ids":["v"],"config_hash":")" + hash + R"(","conf":{"H":")" + hash + R"("}}})";
}

class FetchOrderTest : public brio::testing::ForklineFixture {
 protected:
  ForklineService& Start(const std::string& host) {
    auto& service = ForklineService::Instance();
    LiveOpsClientConfig config = LoopbackClient(host);
    config.SingleRequestTimeout = 2;
    service.SetClientConfig(config);
    service.ConfigUpdated().Subscribe([this, &service] { hashes.push_back(service.Config().Hash); });
    auto init = service.Initialize("token");
    Run(init);
    return service;
  }
  void WaitForRequests(const LoopbackHttpServer& server, std::size_t n) {
    ASSERT_TRUE(Pump([&] { return server.Requests().size() >= n; }));
  }
  std::vector<std::string> hashes;
};

TEST_F(FetchOrderTest, FetchesNeverOverlapAndLaterCallersJoinTheQueuedOne) {
  LoopbackHttpServer server{"/api/v2/config"};
  server.Script({{200, ConfigBody("hA"), "application/json", 0.4}, {200, ConfigBody("hB")}, {200, ConfigBody("hC")}});
  auto& service = Start(server.Host());
  auto first = service.FetchConfig("u");
  WaitForRequests(server, 1);
  auto second = service.FetchConfig("u");  // waits behind the first
  auto third = service.FetchConfig("u");   // joins the second
  Run(first);
  Run(second);
  Run(third);

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Json()["ch"], "hA");  // sent only once the first was applied
  EXPECT_EQ(hashes, (std::vector<std::string>{"hA", "hB"}));
  EXPECT_EQ(service.Config().Hash, "hB");
  EXPECT_EQ(Json::parse(ReadFile(CacheFile()))["ConfigHash"], "hB");
  EXPECT_FALSE(service.IsFetchInFlight());
}

TEST_F(FetchOrderTest, UserAttributesGoOutOnceAndAreNeverLost) {
  LoopbackHttpServer server{"/api/v2/config"};
  server.Script({{200, ConfigBody("h1"), "application/json", 0.4},  // in flight while "level" is pushed again
                 {200, ConfigBody("h2")},
                 {404, R"({"status":404,"message":"gone"})"},  // the push made while "offline"
                 {200, ConfigBody("h3")}});
  auto& service = Start(server.Host());

  // Before the first success attributes wait for the next fetch.
  auto early = service.PushAttributes("u", Json{{"level", 3}});
  Run(early);
  EXPECT_TRUE(server.Requests().empty());
  auto fetch = service.FetchConfig("u");
  WaitForRequests(server, 1);
  auto again = service.PushAttributes("u", Json{{"level", 4}});  // during the fetch that carries level 3
  Run(fetch);
  Run(again);
  EXPECT_EQ(server.Requests()[0].Json()["attrs"], (Json{{"level", 3}}));
  EXPECT_EQ(service.PendingAttributes(), (Json{{"level", 4}}));

  // After the first success a push fetches at once, with what is pending.
  auto next = service.PushAttributes("u", Json{{"vip", true}});
  Run(next);
  EXPECT_EQ(server.Requests()[1].Json()["attrs"], (Json{{"level", 4}, {"vip", true}}));
  EXPECT_TRUE(service.PendingAttributes().empty());

  // A failed push keeps its attributes for the next fetch.
  auto offline = service.PushAttributes("u", Json{{"coins", 10}});
  Run(offline);
  EXPECT_FALSE(service.IsSynchronized());
  EXPECT_EQ(service.PendingAttributes(), (Json{{"coins", 10}}));
  auto retry = service.FetchConfig("u");
  Run(retry);
  EXPECT_EQ(server.Requests()[3].Json()["attrs"], (Json{{"coins", 10}}));
  EXPECT_TRUE(service.PendingAttributes().empty());
  EXPECT_TRUE(service.IsSynchronized());
  EXPECT_FALSE(AnyLogContains("coins"));
}

TEST_F(FetchOrderTest, TheRealConstantsWaitThreeAndAQuarterThenFourAndAHalfSeconds) {
  LoopbackHttpServer server{"/api/v2/config"};
  server.Script({{503, "{}"}});
  auto& service = ForklineService::Instance();
  LiveOpsClientConfig config = LoopbackClient(server.Host(), 1.0);  // 2 s per attempt, 2 retries, the real waits
  service.SetClientConfig(config);
  EXPECT_EQ(config.SingleRequestTimeout, 2.0);
  EXPECT_EQ(config.RequestRetryCount, 2);
  auto fetch = service.FetchConfig("u");
  Run(fetch, 30);
  const auto r = server.Requests();
  ASSERT_EQ(r.size(), 3u);
  const double gap1 = std::chrono::duration<double>(r[1].at - r[0].at).count();
  const double gap2 = std::chrono::duration<double>(r[2].at - r[1].at).count();
  EXPECT_GE(gap1, 3.25);
  EXPECT_LT(gap1, 3.25 + 1.0);
  EXPECT_GE(gap2, 4.5);
  EXPECT_LT(gap2, 4.5 + 1.0);
}

}  // namespace
