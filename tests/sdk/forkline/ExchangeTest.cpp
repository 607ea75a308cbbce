// The experiment exchange against a real loopback live-ops server.

#include <gtest/gtest.h>

#include <thread>

#include "sdk/forkline/ForklineService.h"
#include "tests/sdk/forkline/ForklineFixture.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using namespace Zephyr::Sdk::Forkline;
using brio::testing::Reply;
using brio::testing::LoopbackHttpServer;
using Json = nlohmann::ordered_json;

// Exercises ForklineService end to end: it loads a configuration from disk, exchanges it with a
// loopback live-ops server and is then checked from several sides. A test writes the cache or
// default file first, sets the client configuration, initializes the service and only then
// fetches. The outcome is read from the configuration held, the cache file, the console, the
// recorded requests and the update events. The service is reached through a shared Instance, so
// tests that loop over cases rebuild the fixture before each one.
constexpr const char* kToken = "lab-token-7f3a";
constexpr const char* kSeed =
    R"({"VariantIds":["v0"],"SegmentNames":[],"SegmentBitArray":"","SegmentationEventPredicates":[],"ConfigHash":"h0","Config":{"A":1}})";
// Differs from kSeed in variants, segments, hash and parameters, so a value left over from the
// cache cannot pass for one that was applied. The server's format uses other key names than the
// cache file, for example "conf" where the cache has "Config".
constexpr const char* kFull =
    R"({"warnings":["w1"],"config":{"variant_ids":["v1","v2"],"segmentation":{"segment_names":["s1"],"segment_bit_array":"101",)"
    R"("segmentation_event_names":["progression:level_started","tutorial_done","a:b:c"]},"config_hash":"h1","conf":{"A":2,"B":"x"}}})";

class ExchangeTest : public brio::testing::ForklineFixture {
 protected:
  // A service started from a cache of hash "h0", pointed at `host`.
  ForklineService& StartService(const std::string& host, double timeout = 0.3) {
    // The cache has to exist before Initialize, which loads it; this is where "h0" and {"A":1} in
    // the expectations come from.
    WriteFile(CacheFile(), kSeed);
    auto& service = ForklineService::Instance();
    LiveOpsClientConfig config = LoopbackClient(host);
    // The short default of 0.3 seconds lets the time-out rows, with replies taking 0.6 and 1.5
    // seconds, fail quickly.
    config.SingleRequestTimeout = timeout;
    service.SetClientConfig(config);
    service.ConfigUpdated().Subscribe([this] { Raised("config"); });
    service.SegmentationInfoUpdated().Subscribe([this] { Raised("segmentation"); });
    auto init = service.Initialize(kToken);
    Run(init);
    // Drops what loading the cache may have raised, so that tests see only the events of their own
    // fetch.
    raised.clear();
    return service;
  }
  void Raised(const char* what) {
    raised.push_back(what);
    // Once set, the flag stays set, so a single event raised on another thread fails the check at
    // the end of the row.
    if (std::this_thread::get_id() != engine::MainThreadId()) offMain = true;
  }
  std::vector<std::string> raised;
  bool offMain = false;
};

struct ExchangeCase {
  const char* name;
  std::vector<Reply> script;
  int attempts;           // requests the server sees; -1: nothing listens
  bool synchronized;
  std::string hash;       // the service's hash afterwards
  const char* params;     // its parameters afterwards
  // If true, the file must carry the new hash; if false, it must still equal kSeed character for
  // character.
  bool cacheRewritten;
  engine::LogType logType;
  const char* logged;     // part of the logged failure ("" for none)
};

// The rows fix the retry rule: an unusable 200 body or a 404 ends after one request, while 5xx
// answers and time-outs are tried up to three times. After any failure the service keeps "h0", its
// parameters and its cache.
TEST_F(ExchangeTest, ScriptedBehavioursOfTheLiveOpsServer) {
  // Sixty characters end inside the "segmentation" key, after complete variant ids, so the row
  // also shows that a readable beginning is not applied.
  const std::string truncated = std::string(kFull).substr(0, 60);
  // A null config counts as synchronized and changes nothing. A new hash without "conf" is taken
  // and cached while the old parameters stay: "h2" with {"A":1}. Rows with one scripted reply and
  // three attempts count on that reply being served again. The trickling row shows that the
  // time-out covers reading the body as well.
  const ExchangeCase cases[] = {
      {"success", {{200, kFull}}, 1, true, "h1", R"({"A":2,"B":"x"})", true, engine::LogType::Log, ""},
      {"null config", {{200, R"({"warnings":[],"config":null})"}}, 1, true, "h0", R"({"A":1})", false,
       engine::LogType::Log, ""},
      {"new hash without conf", {{200, R"({"config":{"variant_ids":["v0"],"config_hash":"h2"}})"}}, 1, true, "h2",
       R"({"A":1})", true, engine::LogType::Log, ""},
      {"malformed body", {{200, R"({"config":{"variant_ids":7,"config_hash":"h3"}})"}}, 1, false, "h0", R"({"A":1})",
       false, engine::LogType::Error, "Failed to fetch config. 'variant_ids' is not an array of strings."},
      {"truncated body", {{200, truncated}}, 1, false, "h0", R"({"A":1})", false, engine::LogType::Error,
       "Failed to fetch config. The response body is not valid JSON."},
      {"wrong content type", {{200, kFull, "text/html"}}, 1, false, "h0", R"({"A":1})", false, engine::LogType::Error,
       "Failed to fetch config. Could not find a suitable deserializer for content type 'text/html'"},
      {"gzip", {{200, kFull, "application/json", 0, "gzip"}}, 1, true, "h1", R"({"A":2,"B":"x"})", true,
       engine::LogType::Log, ""},
      {"4xx with error body", {{404, R"({"status":404,"message":"Unknown application token"})"}}, 1, false, "h0",
       R"({"A":1})", false, engine::LogType::Error, "Failed to fetch config. Unknown application token"},
      {"5xx three times", {{503, "{}"}}, 3, false, "h0", R"({"A":1})", false, engine::LogType::Error,
       "Failed to fetch config. Status code: 503 (ServiceUnavailable)"},
      {"5xx then success", {{500, "{}"}, {200, kFull}}, 2, true, "h1", R"({"A":2,"B":"x"})", true,
       engine::LogType::Log, ""},
      {"slow past the time-out", {{200, kFull, "application/json", 0.6}}, 3, false, "h0", R"({"A":1})", false,
       engine::LogType::Warning, "Failed to fetch config due to network error: Client side timeout."},
      {"body trickling past the time-out", {{200, kFull, "application/json", 0, "", 1.5}}, 3, false, "h0",
       R"({"A":1})", false, engine::LogType::Warning, "Failed to fetch config due to network error: Client side timeout."},
      {"closed port", {}, -1, false, "h0", R"({"A":1})", false, engine::LogType::Warning,
       "Failed to fetch config due to network error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();  // a fresh world and folders per row
    SetUp();
    {
      LoopbackHttpServer server{"/api/v2/config"};
      server.Script(c.script);
      // Taken before the server may be stopped, because the closed-port row still needs an
      // address, one where nothing listens any more.
      const std::string host = server.Host();
      if (c.attempts < 0) server.Stop();
      auto& service = StartService(host);
      auto fetch = service.FetchConfig("user-1");
      Run(fetch);

      if (c.attempts >= 0) {
        EXPECT_EQ(static_cast<int>(server.Requests().size()), c.attempts);
      }
      EXPECT_EQ(service.IsSynchronized(), c.synchronized);
      EXPECT_EQ(service.Config().Hash, c.hash);
      EXPECT_EQ(*service.Config().Parameters, Json::parse(c.params));
      if (c.cacheRewritten) {
        EXPECT_EQ(Json::parse(ReadFile(CacheFile()))["ConfigHash"], c.hash);
      } else {
        EXPECT_EQ(ReadFile(CacheFile()), kSeed);
      }
      // Tests the first character, so the empty string selects the branch that requires a console
      // without errors or warnings.
      if (*c.logged) {
        EXPECT_TRUE(Logged(c.logType, c.logged)) << c.logged;
      } else {
        EXPECT_EQ(engine::Console::Count(engine::LogType::Error), 0u);
        EXPECT_EQ(engine::Console::Count(engine::LogType::Warning), 0u);  // no editor: warnings are not shown
      }
      EXPECT_FALSE(offMain);
      EXPECT_FALSE(AnyLogContains(kToken));
      // Only lower bounds are checked, since a busy machine can lengthen a gap but not shorten the
      // wait. The 503 row answers at once, so its gaps are almost entirely the pause between
      // attempts; in the time-out rows they also contain the 0.3 seconds of waiting.
      if (c.attempts == 3) {
        const auto r = server.Requests();
        const double gap1 = std::chrono::duration<double>(r[1].at - r[0].at).count();
        const double gap2 = std::chrono::duration<double>(r[2].at - r[1].at).count();
        EXPECT_GE(gap1, 0.325);
        EXPECT_GE(gap2, 0.45);
      }
    }
  }
}

TEST_F(ExchangeTest, SuccessAppliesSegmentationAfterTheConfiguration) {
  LoopbackHttpServer server{"/api/v2/config"};
  server.Script({{200, kFull}});
  auto& service = StartService(server.Host());
  auto fetch = service.FetchConfig("user-1");
  Run(fetch);
  // Listeners to the segmentation event can rely on the configuration having been updated already.
  EXPECT_EQ(raised, (std::vector<std::string>{"config", "segmentation"}));
  const auto& s = service.GetSegmentationInfo();
  EXPECT_EQ(s.VariantIds, (std::vector<std::string>{"v1", "v2"}));
  EXPECT_EQ(s.SegmentNames, (std::vector<std::string>{"s1"}));
  EXPECT_EQ(s.SegmentBitArray, "101");
  // "a:b:c" has two colons and is dropped.
  EXPECT_EQ(s.SegmentationEventPredicates,
            (std::vector<AnalyticsEventPredicate>{{"level_started", "progression"}, {"tutorial_done", "*"}}));

  // The same response again changes nothing and raises nothing.
  raised.clear();
  // The hash sent is now "h1", from the first fetch. The server answers with the full body all the
  // same, so it is the service that must notice that nothing differs.
  auto again = service.FetchConfig("user-1");
  Run(again);
  EXPECT_TRUE(raised.empty());
  EXPECT_EQ(server.Requests().back().Json()["ch"], "h1");
}

// Does not use StartService, because that writes a cache and this case needs the default file to
// be the only source.
TEST_F(ExchangeTest, FirstStartFromTheShippedDefaultSendsItsHash) {
  WriteFile(DefaultFile(), R"({"VariantIds":["d1"],"SegmentNames":["new"],"SegmentBitArray":"1",)"
                           R"("SegmentationEventPredicates":[{"eventName":"x","categoryName":"*"}],"ConfigHash":"hd","Config":{"P":true}})");
  LoopbackHttpServer server{"/api/v2/config"};
  // A null config leaves the default's values in place, so the checks below see the request that
  // the default produced and no cache file.
  server.Script({{200, R"({"config":null})"}});
  auto& service = ForklineService::Instance();
  LiveOpsClientConfig config = LoopbackClient(server.Host());
  service.SetClientConfig(config);
  auto init = service.Initialize(kToken);
  Run(init);
  // Applied before any request went out.
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(service.Config().Hash, "hd");
  EXPECT_EQ(service.GetSegmentationInfo().VariantIds, (std::vector<std::string>{"d1"}));

  auto fetch = service.FetchConfig("user-1");
  Run(fetch);
  ASSERT_EQ(server.Requests().size(), 1u);
  // Keeps a copy of the list, so the reference to its first entry stays valid for the rest of the
  // test.
  const auto requests = server.Requests();
  const auto& request = requests[0];
  EXPECT_EQ(request.path, "/api/v2/config");
  EXPECT_NE(request.Header("Content-Type").find("application/json"), std::string::npos);
  const Json body = request.Json();
  std::vector<std::string> keys;
  // Json is an ordered type, so this compares the order of the fields as well as their names.
  for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"ua", "av", "sv", "ti", "dbg", "ch", "di", "attrs", "env"}));
  EXPECT_EQ(body["ch"], "hd");
  EXPECT_EQ(body["ti"], kToken);
  EXPECT_EQ(body["di"], "user-1");
  EXPECT_EQ(body["attrs"], Json::object());
  // The field is sent as an explicit null, not left out; the key list above includes it.
  EXPECT_TRUE(body["env"].is_null());
  EXPECT_EQ(body["dbg"], "eyJmb3JjZV9jb25maWdfcmVmcmVzaCI6ZmFsc2UsInNob3dfdmFsaWRhdGlvbl9kZXRhaWxzIjpmYWxzZX0=");
  EXPECT_FALSE(std::filesystem::exists(CacheFile()));  // a null config writes nothing
}

// Covers a broken cache with a good default, a cache that is valid JSON but has a string where a
// list belongs, and a broken default alone. Only the first finds something to load and ends with
// "hd"; the others start with an empty hash.
TEST_F(ExchangeTest, DamagedCacheAndDefaultAreLoggedAndTreatedAsAbsent) {
  const struct {
    const char* cache;
    const char* fallback;
    const char* hash;
  } cases[] = {
      {"{not json", R"({"ConfigHash":"hd","Config":{"P":1}})", "hd"},
      {R"({"VariantIds":"oops"})", nullptr, ""},
      {nullptr, "[1,2", ""},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    // A null entry means the file is not created at all, which keeps a missing file apart from a
    // damaged one.
    if (c.cache) WriteFile(CacheFile(), c.cache);
    if (c.fallback) WriteFile(DefaultFile(), c.fallback);
    auto& service = ForklineService::Instance();
    auto init = service.Initialize(kToken);
    Run(init);
    // Damage is reported through the log only; whoever waits for Initialize sees an ordinary
    // completion.
    EXPECT_FALSE(init.IsFaulted());
    EXPECT_EQ(service.Config().Hash, c.hash);
    EXPECT_GE(engine::Console::Count(engine::LogType::Error), 1u);
    if (c.cache) {
      EXPECT_TRUE(Logged(engine::LogType::Error, "Failed to deserialize ForklineConfig cache. "));
    }
  }
}

}  // namespace
