// Hostile replies and files: nested too deep, too many parameters, too large.
// Each is refused as damaged, the last good state stays, nothing is cached, and
// the next start still starts from the last good cache.

#include <gtest/gtest.h>

#include "sdk/forkline/ForklineService.h"
#include "tests/sdk/forkline/ForklineFixture.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using namespace Zephyr::Sdk::Forkline;
using brio::testing::LoopbackHttpServer;
using brio::testing::Reply;
using Json = nlohmann::ordered_json;

// A cache file as an earlier run would have left it, with hash "h0" and the single parameter A.
// Tests compare the cache on disk with this text byte for byte, so even a rewrite with equal
// content would show.
constexpr const char* kGood =
    R"({"VariantIds":["v0"],"SegmentNames":[],"SegmentBitArray":"","SegmentationEventPredicates":[],"ConfigHash":"h0","Config":{"A":1}})";

Reply Ok(std::string body) {
  Reply r;
  r.body = std::move(body);
  return r;
}

// Nested(3) gives "[[[]]]", which is valid JSON exactly as deep as the number passed. A refusal is
// therefore about depth and not about broken syntax.
std::string Nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// `parameters` is the text of the members of the parameter object.
std::string ConfigReply(const std::string& hash, const std::string& parameters) {
  // The members are spliced in as they are, so they must be comma separated, without braces of
  // their own. The same goes for CacheText.
  return R"({"config":{"variant_ids":["vX"],"config_hash":")" + hash + R"(","conf":{)" + parameters + "}}}";
}
// The file form of the same config. Its keys differ from the reply's, and the parameter object
// sits directly in the document, one container less deep than in a reply.
std::string CacheText(const std::string& hash, const std::string& parameters) {
  return R"({"VariantIds":["vX"],"ConfigHash":")" + hash + R"(","Config":{)" + parameters + "}}";
}

// Many(3) gives "p0":0,"p1":1,"p2":2. There is no comma at either end, so a caller can append
// further members after one of its own.
std::string Many(std::size_t count) {
  std::string out;
  out.reserve(count * 12);
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ',';
    out += "\"p" + std::to_string(i) + "\":" + std::to_string(i);
  }
  return out;
}

// Levels of nesting a parameter may have: the containers around it (in a
// reply the document, "config" and "conf"; in a file the document and
// "Config") take their share of the 64.
constexpr std::size_t kReplyContainers = 3, kFileContainers = 2;
// 64 - 3 = 61 nested arrays, which reach exactly level 64 together with the reply's three
// containers.
constexpr std::size_t kDeepestParameter = 64 - kReplyContainers;

struct Hostile {
  const char* name;
  std::string parameters;
};

// `containers` tells how many levels already surround a parameter, so that the second case is over
// by exactly one: with 3 it nests 64 - 3 + 1 = 62 arrays, 65 levels in all, and with 2 it nests
// 63. In the size case the string value alone is MaxBytes long, so the JSON around it takes the
// whole over the cap.
std::vector<Hostile> HostileParameters(std::size_t containers) {
  return {
      {"100,000 levels deep", "\"DEEP\":" + Nested(100000)},
      {"one level beyond the cap", "\"DEEP\":" + Nested(64 - containers + 1)},
      {"more parameters than the cap", Many(ForklineReadLimits{}.MaxParameters + 1)},
      {"a body beyond the size cap", "\"BIG\":\"" + std::string(ForklineReadLimits{}.MaxBytes, 'x') + "\""},
  };
}

class HostileInputTest : public brio::testing::ForklineFixture {
 protected:
  // The cache has to be on disk before Initialize runs, as that is where the start gets "h0" from.
  ForklineService& StartFromGoodCache(const std::string& host) {
    WriteFile(CacheFile(), kGood);
    auto& service = ForklineService::Instance();
    service.SetClientConfig(LoopbackClient(host));
    auto init = service.Initialize("token");
    Run(init);
    return service;
  }
  // A later start of the client on the same folders.
  std::string NextStartHash() {
    // A separate object instead of Instance(), so the hash comes from the files and not from what
    // the running service still holds in memory.
    ForklineService next;
    auto init = next.Initialize("token");
    Run(init);
    return next.Config().Hash;
  }
};

TEST_F(HostileInputTest, HostileRepliesAreRefusedAndNeverCached) {
  for (const auto& h : HostileParameters(kReplyContainers)) {
    SCOPED_TRACE(h.name);
    // Each case gets a new world, so the log entries and files of the case before cannot satisfy
    // its checks. The calls stay balanced, since the framework makes the first SetUp and the last
    // TearDown.
    TearDown();
    SetUp();
    LoopbackHttpServer server{"/api/v2/config"};
    server.Script({Ok(ConfigReply("hX", h.parameters))});
    auto& service = StartFromGoodCache(server.Host());
    ASSERT_EQ(service.Config().Hash, "h0");

    auto fetch = service.FetchConfig("u");
    Run(fetch);
    // A single request also shows that a damaged reply is not retried.
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_FALSE(service.IsSynchronized());
    EXPECT_EQ(service.Config().Hash, "h0");
    EXPECT_EQ(*service.Config().Parameters, Json({{"A", 1}}));
    EXPECT_TRUE(Logged(engine::LogType::Error, "Failed to fetch config. ")) << h.name;
    EXPECT_EQ(ReadFile(CacheFile()), kGood);
    EXPECT_EQ(NextStartHash(), "h0");
  }
}

TEST_F(HostileInputTest, RepliesAtTheCapsAreAppliedCachedAndReadAtTheNextStart) {
  LoopbackHttpServer server{"/api/v2/config"};
  const std::size_t wide = ForklineReadLimits{}.MaxParameters;
  // Both caps are met at once: wide - 1 flat parameters plus DEEP make exactly `wide`, and DEEP
  // ends at level 64.
  server.Script({Ok(ConfigReply("hW", Many(wide - 1) + ",\"DEEP\":" + Nested(kDeepestParameter)))});
  auto& service = StartFromGoodCache(server.Host());
  auto fetch = service.FetchConfig("u");
  Run(fetch);
  ASSERT_TRUE(service.IsSynchronized());
  EXPECT_EQ(service.Config().Hash, "hW");
  EXPECT_EQ(service.Config().Parameters->size(), wide);
  EXPECT_EQ(NextStartHash(), "hW");
}

TEST_F(HostileInputTest, TheCapsAreSettings) {
  LoopbackHttpServer server{"/api/v2/config"};
  server.Script({Ok(ConfigReply("hS", Many(11)))});
  auto& service = StartFromGoodCache(server.Host());
  // A copy of the current settings, so the host and the runner stay as they were and only the read
  // limits change.
  auto config = service.ClientConfig();
  config.ReadLimits.MaxParameters = 10;
  service.SetClientConfig(config);
  auto refused = service.FetchConfig("u");
  Run(refused);
  EXPECT_EQ(service.Config().Hash, "h0");
  EXPECT_TRUE(Logged(engine::LogType::Error, "more than 10 parameters"));

  config.ReadLimits.MaxParameters = 11;
  // Depth 3 is just enough here: document, "config" and "conf" take all three levels and the
  // parameters are plain numbers. The list of variant ids also sits at level 3.
  config.ReadLimits.MaxDepth = 3;
  service.SetClientConfig(config);
  auto accepted = service.FetchConfig("u");
  Run(accepted);
  EXPECT_EQ(service.Config().Hash, "hS");
}

TEST_F(HostileInputTest, AHostileCacheOrShippedFileIsRefusedAndTheStartFallsBack) {
  constexpr const char* kShipped = R"({"ConfigHash":"hShipped","Config":{"A":2}})";
  for (const auto& h : HostileParameters(kFileContainers)) {
    SCOPED_TRACE(h.name);
    TearDown();
    SetUp();
    WriteFile(CacheFile(), CacheText("hX", h.parameters));
    WriteFile(DefaultFile(), kShipped);
    EXPECT_EQ(NextStartHash(), "hShipped");
    EXPECT_TRUE(Logged(engine::LogType::Error, "Failed to deserialize ForklineConfig cache. "));

    // With the cache gone, the shipped file is the only source left. It is damaged as well, so the
    // start ends with an empty hash.
    std::filesystem::remove(CacheFile());
    WriteFile(DefaultFile(), CacheText("hX", h.parameters));
    EXPECT_EQ(NextStartHash(), "");
    EXPECT_TRUE(Logged(engine::LogType::Error, "Failed to deserialize the default Forkline response"));
  }
}

}  // namespace
