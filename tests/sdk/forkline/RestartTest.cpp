// A second process starts from the cache the first one wrote.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "sdk/forkline/ForklineService.h"
#include "tests/sdk/forkline/ForklineFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackHttpServer.h"


namespace {

using namespace Zephyr::Sdk::Forkline;
using Json = nlohmann::ordered_json;

// These two variables hand the parent's folder and server address to the child process. Their
// absence is how FirstProcess knows that it runs as part of an ordinary test run and has to skip.
constexpr const char* kDirVariable = "BRIO_FORKLINE_FIRST_PROCESS_DIR";
constexpr const char* kHostVariable = "BRIO_FORKLINE_FIRST_PROCESS_HOST";

class RestartTest : public brio::testing::ForklineFixture {
 protected:
  static void UseFolder(const std::filesystem::path& dir) {
    engine::Application::UseFolders(dir);
    Zephyr::Sdk::Foundation::ApplicationInfo::Refresh();
  }
};

// The first process: run only by the test below, in a process of its own.
TEST_F(RestartTest, FirstProcess) {
  const char* dir = std::getenv(kDirVariable);
  const char* host = std::getenv(kHostVariable);
  if (!dir || !host) GTEST_SKIP() << "started by SecondProcessStartsFromTheFirstOnesCache";
  // The fixture's SetUp has already chosen folders for this process, so they are replaced before
  // the service is first asked to load or store anything.
  UseFolder(dir);
  auto& service = ForklineService::Instance();
  LiveOpsClientConfig config = LoopbackClient(host);
  service.SetClientConfig(config);
  auto init = service.Initialize("token");
  Run(init);
  auto fetch = service.FetchConfig("u");
  Run(fetch);
  ASSERT_TRUE(service.IsSynchronized());
}

TEST_F(RestartTest, SecondProcessStartsFromTheFirstOnesCache) {
  brio::testing::LoopbackHttpServer server{"/api/v2/config"};
  server.Script({{200, R"({"config":{"variant_ids":["vR"],"config_hash":"hR","conf":{"X":42,"Y":"y"}}})"}});

  // An exit code of 0 is not enough by itself, because a skipped test ends with 0 too. The one
  // recorded request proves that the child really fetched.
  ASSERT_EQ(brio::testing::RunTestInChild(
                "RestartTest.FirstProcess",
                {std::string(kDirVariable) + "=" + Folder().string(), std::string(kHostVariable) + "=" + server.Host()}),
            0);
  ASSERT_EQ(server.Requests().size(), 1u);
  // From here on nothing answers at that address, so the config checked below can only come from
  // the file the child wrote.
  server.Stop();

  UseFolder(Folder());
  ASSERT_TRUE(std::filesystem::exists(CacheFile()));
  // This process has never fetched: its service gets hash, parameters and variant ids from
  // Initialize alone.
  auto& service = ForklineService::Instance();
  auto init = service.Initialize("token");
  Run(init);
  EXPECT_EQ(service.Config().Hash, "hR");
  EXPECT_EQ(*service.Config().Parameters, (Json{{"X", 42}, {"Y", "y"}}));
  EXPECT_EQ(service.GetSegmentationInfo().VariantIds, (std::vector<std::string>{"vR"}));
}

}  // namespace
