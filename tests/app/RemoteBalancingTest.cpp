// The game's start-up reads the remote balancing once: it must already see the
// SDK's start data. Two processes on one data folder: the first starts from the
// shipped response and caches a live-ops reply, the second starts from that cache.

#include <gtest/gtest.h>


#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/HeadlessRun.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackHttpServer.h"


namespace {

constexpr const char* kDirVariable = "BRIO_BALANCING_FIRST_RUN_DIR";
constexpr const char* kHostVariable = "BRIO_BALANCING_FIRST_RUN_HOST";

std::string Balancing(double timeout) {
  std::ostringstream s;
  s << R"({"Integers":{},"Floats":{"Player/LootBubbleTimeout":)" << timeout << R"(},"Booleans":{},"Strings":{}})";
  return s.str();
}

brio::app::RunOptions Options(const std::filesystem::path& dir) {
  brio::app::RunOptions o;
  o.frames = 300;
  o.dataFolder = dir / "data";
  o.readOnlyFolder = dir / "readonly";
  o.logNone = true;
  return o;
}

std::string Line(double timeout) {
  std::ostringstream s;
  s << std::fixed;
  s.precision(3);
  s << "remote configuration: Player/LootBubbleTimeout = " << timeout << "\n";
  return s.str();
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The first run: started only by the test below, in a process of its own.
TEST(RemoteBalancingTest, FirstRun) {
  const char* dir = std::getenv(kDirVariable);
  const char* host = std::getenv(kHostVariable);
  if (!dir || !host) GTEST_SKIP() << "started by TheStartDataReachesTheGamesStartUpReadOnEveryRun";
  auto o = Options(dir);
  o.liveops = host;
  std::ostringstream out;
  ASSERT_EQ(brio::app::Run(o, out), 0);
  EXPECT_TRUE(Has(out.str(), Line(1.25))) << out.str();
  EXPECT_TRUE(Has(out.str(), "live-ops synchronised")) << out.str();
}

TEST(RemoteBalancingTest, TheStartDataReachesTheGamesStartUpReadOnEveryRun) {
  brio::testing::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "readonly" / "Forkline");
  std::ofstream(dir.Path() / "readonly" / "Forkline" / "default-response-data.json")
      << R"({"ConfigHash":"shipped","Config":{"RESTAURANT_BALANCING":)" << Balancing(1.25) << "}}";
  brio::testing::LoopbackHttpServer server{"/api/v2/config"};
  brio::testing::Reply reply;
  reply.body = R"({"config":{"variant_ids":["v1"],"config_hash":"live","conf":{"RESTAURANT_BALANCING":)" +
               Balancing(2.75) + "}}}";
  server.Script({reply});

  ASSERT_EQ(brio::testing::RunTestInChild("RemoteBalancingTest.FirstRun",
                                          {std::string(kDirVariable) + "=" + dir.Path().string(),
                                           std::string(kHostVariable) + "=" + server.Host()}),
            0)
      << "the first run failed";
  ASSERT_GE(server.Requests().size(), 1u);
  server.Stop();

  std::ostringstream second;
  ASSERT_EQ(brio::app::Run(Options(dir.Path()), second), 0);
  EXPECT_TRUE(Has(second.str(), Line(2.75))) << second.str();
}

}  // namespace
