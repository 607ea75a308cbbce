// The headless run against a loopback live-ops server given with --liveops.

#include <gtest/gtest.h>

#include <sstream>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

TEST(HeadlessLiveOpsRun, APlainHttpLoopbackServerIsAskedForTheExperiments) {
  brio::testing::LoopbackHttpServer server{"/api/v2/config"};
  brio::testing::Reply reply;
  reply.body = R"({"config":{"variant_ids":["vL"],"config_hash":"hL","conf":{"FIRST_INTERSTITIAL":77}}})";
  server.Script({reply});
  brio::testing::TempDir dir;
  brio::app::RunOptions o = brio::testing::QuietRun(dir, 300);
  ASSERT_FALSE(brio::app::ParseArguments({"--liveops", server.Host()}, o));
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  ASSERT_EQ(server.Requests().size(), 1u) << out.str();
  EXPECT_EQ(server.Requests()[0].path, "/api/v2/config");
  EXPECT_NE(out.str().find("sdk: live-ops server " + server.Host()), std::string::npos) << out.str();
}

}  // namespace
