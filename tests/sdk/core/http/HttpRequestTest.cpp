/*
 * Sends requests through the real request code to a scripted server on the loopback interface and
 * checks both what the caller gets and what the server saw. A test scripts the replies, builds a
 * request, starts it and runs the engine's frames until the task ends, because waits pass with the
 * frames while the transfer runs on a worker. The outcome is then read as a response or, through
 * Failure, as the exception. The server keeps its list of requests for the whole test, so the
 * loops count from the length it had before each case.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/Console.h"
#include "engine/World.h"
#include "sdk/core/http/Http.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/sdk/core/TestSupport.h"
#include "tests/support/EngineTest.h"

using namespace Zephyr::Sdk::Foundation;
using brio::testing::LoopbackHttpServer;
using brio::testing::Reply;
using Json = nlohmann::ordered_json;

namespace {

class HttpRequestTest : public brio::testing::EngineTest {
 protected:
  // Plain HTTP to loopback hosts over `transport` (none: curl), the real waits times `waitFactor`.
  static std::shared_ptr<const HttpRequestRunner> LoopbackRunner(double waitFactor,
                                                                 std::shared_ptr<const IHttpTransport> transport = {}) {
    HttpRunnerOptions options;
    // The test server speaks plain HTTP, which the default runner refuses, so the fallback
    // transport carries the option that allows it for loopback hosts.
    options.Transport = transport ? std::move(transport)
                                  : std::make_shared<const CurlTransport>(CurlTransportOptions{.AllowPlainHttpToLoopback = true});
    // Scales the real waits and keeps their proportions: with a factor of 0.1 the waits of 3.25
    // and 4.5 seconds become 0.325 and 0.45.
    options.RetryPolicy.Delay = [waitFactor](int n) { return HttpRetryPolicy::DefaultDelay(n) * waitFactor; };
    return std::make_shared<const HttpRequestRunner>(std::move(options));
  }

  // Runs frames of `dt` real seconds until the task ends (the transfer runs on a worker meanwhile).
  template <class T>
  void Drive(const engine::Task<T>& task, double dt = 1.0 / 60.0) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(brio::testing::DriveUntil(World(), [&] { return task.IsCompleted(); }, dt, 60)) << "request did not finish";
  }

  // Returns the exception by value so that a test can check several of its fields. Success or an
  // exception of another type is reported as a test failure, and a made-up exception lets the
  // caller go on.
  template <class T>
  static HttpRequestExecutionException Failure(const engine::Task<T>& task) {
    try {
      task.Result();
    } catch (const HttpRequestExecutionException& e) {
      return e;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "unexpected " << e.what();
    }
    ADD_FAILURE() << "the request succeeded";
    return HttpRequestExecutionException(HttpRequestFailureCause::Other, "none");
  }

  LoopbackHttpServer server_;
  // A tenth of the real waits keeps the retry tests short.
  std::shared_ptr<const HttpRequestRunner> runner_ = LoopbackRunner(0.1);
};

struct OutcomeCase {
  const char* name;
  // Replies in the order of the attempts. When the attempts outnumber them, the last one is served
  // again.
  std::vector<Reply> script;
  // Attempts after the first, so a request makes at most retries + 1 of them.
  int retries;
  int expectedAttempts;
  int expectedStatus;  // 0: the request fails
  // Must be set on each row that expects a failure, since the loop dereferences it there.
  std::optional<HttpRequestFailureCause> cause;
  std::string messagePart;
};

TEST_F(HttpRequestTest, TypedRequestOutcomes) {
  // Balanced brackets make this well-formed JSON, so only its depth of 100000 can be the reason to
  // refuse it.
  Reply deep;
  deep.body = std::string(100000, '[') + std::string(100000, ']');
  // The rows fix which answers are worth another attempt. A 5xx is retried, and the last one is
  // returned when the attempts run out. A 4xx is a final answer, returned at once. A payload that
  // cannot be read fails after one attempt despite two retries, while a body whose gzip stream is
  // broken counts as a transport failure and is tried again.
  const std::vector<OutcomeCase> cases = {
      {"plain success", {{}}, 2, 1, 200, {}, ""},
      {"5xx then success", {{503}, {503}, {200}}, 2, 3, 200, {}, ""},
      {"4xx ends the attempts and is returned", {{404, R"({"status":404,"message":"no"})"}}, 2, 1, 404, {}, ""},
      {"5xx then 4xx", {{503}, {404}}, 2, 2, 404, {}, ""},
      {"5xx on every attempt returns the last", {{500}, {502}, {503}}, 2, 3, 503, {}, ""},
      {"gzip body", {{200, R"({"ok":true})", "application/json", 0, "gzip"}}, 0, 1, 200, {}, ""},
      {"deflate body", {{200, R"({"ok":true})", "application/json", 0, "deflate"}}, 0, 1, 200, {}, ""},
      {"malformed JSON", {{200, R"({"ok":tr)"}}, 2, 1, 0, HttpRequestFailureCause::UnsupportedResponsePayload,
       "Payload deserialization error: "},
      {"nested deeper than any reply", {deep}, 2, 1, 0, HttpRequestFailureCause::UnsupportedResponsePayload,
       "Payload deserialization error: "},
      {"not JSON at all", {{200, "<html/>", "text/html"}}, 2, 1, 0, HttpRequestFailureCause::UnsupportedResponsePayload,
       "Could not find a suitable deserializer for content type 'text/html"},
      {"broken gzip is retried as a transport failure", {{200, "", "application/json", 0, "broken-gzip"}}, 1, 2, 0,
       HttpRequestFailureCause::ConnectionError, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Script(c.script);
    auto before = server_.Requests().size();
    auto task = HttpRequestBuilder::Post<Json>(server_.Url()).SetRetries(c.retries).Build().ExecuteAsync(runner_);
    Drive(task);
    EXPECT_EQ(server_.Requests().size() - before, static_cast<std::size_t>(c.expectedAttempts));
    if (c.expectedStatus != 0) {
      auto r = task.Result();
      EXPECT_EQ(r.StatusCode, c.expectedStatus);
      // The last scripted reply is the one the caller gets. For the compressed rows this also
      // shows that the body was unpacked before it was parsed.
      EXPECT_EQ(r.Response, Json::parse(c.script.back().body));
    } else {
      auto e = Failure(task);
      EXPECT_EQ(e.Cause(), *c.cause);
      EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
      EXPECT_EQ(e.Attempts(), c.expectedAttempts);
    }
  }
}

// Without a response type, a status outside 2xx is an exception, where the typed request returns
// it. The 5xx retries are the same: 503 and 599 take 1 + 2 attempts, 404 takes one. A status
// without a known name shows its number twice, as in 599 (599).
TEST_F(HttpRequestTest, UntypedRequestRaisesNonSuccessStatusWithTheResponse) {
  struct Case {
    std::vector<Reply> script;
    int attempts;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{404, "missing"}}, 1, "Response finished with status code other than 2xx. Status code: 404 (NotFound)"},
      {{{503}, {503}, {503}}, 3, "Response finished with status code other than 2xx. Status code: 503 (ServiceUnavailable)"},
      {{{599}}, 1 + 2, "Response finished with status code other than 2xx. Status code: 599 (599)"},
  };
  for (const auto& c : cases) {
    server_.Script(c.script);
    auto task = HttpRequestBuilder::Post(server_.Url()).SetRetries(2).Build().ExecuteAsync(runner_);
    Drive(task);
    auto e = Failure(task);
    EXPECT_EQ(e.Cause(), HttpRequestFailureCause::NonSuccessStatusCode);
    EXPECT_EQ(std::string(e.what()), c.message);
    EXPECT_EQ(e.Attempts(), c.attempts);
    // Asserted first because the content is read through it below. The exception carries the whole
    // answer, so a caller can still read the body of the error.
    ASSERT_TRUE(e.Response().has_value());
    EXPECT_EQ(e.StatusCode(), c.script.back().status);
    EXPECT_EQ(e.Response()->Content, c.script.back().body);
  }
  // An empty body is no failure here, as there is nothing to deserialize.
  server_.Script({{204, ""}});
  auto ok = HttpRequestBuilder::Post(server_.Url()).Build().ExecuteAsync(runner_);
  Drive(ok);
  EXPECT_EQ(ok.Result().StatusCode, 204);
}

TEST_F(HttpRequestTest, PerAttemptTimeout) {
  // Every attempt outlasts its time-out: three attempts, then a client-side timeout.
  server_.Script({{200, R"({"ok":true})", "application/json", 1.5}});
  // Each answer takes 1.5 seconds against a limit of 0.25, so the first attempt and both retries
  // time out.
  auto slow = HttpRequestBuilder::Post<Json>(server_.Url()).SetSingleRequestTimeout(0.25).SetRetries(2).Build();
  auto task = slow.ExecuteAsync(runner_);
  Drive(task);
  auto e = Failure(task);
  EXPECT_EQ(e.Cause(), HttpRequestFailureCause::Timeout);
  EXPECT_EQ(std::string(e.what()), "Client side timeout.");
  EXPECT_EQ(e.Attempts(), 3);

  // The time-out is per attempt: one slow answer, then a quick one.
  server_.Script({{200, R"({"ok":true})", "application/json", 1.5}, {200}});
  auto retried = HttpRequestBuilder::Post<Json>(server_.Url()).SetSingleRequestTimeout(0.25).SetRetries(1).Build();
  auto second = retried.ExecuteAsync(runner_);
  Drive(second);
  EXPECT_EQ(second.Result().StatusCode, 200);
}

TEST_F(HttpRequestTest, ClosedPortIsAConnectionErrorAfterEveryAttempt) {
  // Noted while the server still runs; after Stop nothing listens on that port and the connection
  // is refused.
  int port = server_.Port();
  server_.Stop();
  auto task = HttpRequestBuilder::Post<Json>("http://127.0.0.1:" + std::to_string(port) + "/x")
                  .SetRetries(2)
                  .Build()
                  .ExecuteAsync(runner_);
  Drive(task);
  auto e = Failure(task);
  EXPECT_EQ(e.Cause(), HttpRequestFailureCause::ConnectionError);
  EXPECT_EQ(std::string(e.what()), "ConnectFailure");
  EXPECT_EQ(e.Attempts(), 3);
  EXPECT_FALSE(e.Response().has_value());
}

TEST_F(HttpRequestTest, WaitsBetweenAttemptsUseTheRealConstants) {
  // The default policy over a transport that allows the loopback server.
  HttpRunnerOptions options;
  // Only the transport is taken over. The retry policy stays at its default, which is what this
  // test measures.
  options.Transport = runner_->Transport();
  auto realWaits = std::make_shared<const HttpRequestRunner>(std::move(options));
  server_.Script({{503}, {503}, {200}});
  engine::Console::Clear();
  const double dt = 1.0 / 60.0;
  auto task = HttpRequestBuilder::Post<Json>(server_.Url()).SetRetries(2).Build().ExecuteAsync(realWaits);
  Drive(task, dt);
  EXPECT_EQ(task.Result().StatusCode, 200);
  // Trace lines carry their frames: from each 5xx answer to the next attempt is the wait alone.
  std::vector<std::int64_t> answers, attempts;
  // The trace is the clock of this test. The answer lines are compared as a whole with 503, so the
  // final 200 is left out: three attempts, two answers.
  for (auto& e : engine::Console::Entries()) {
    if (e.text.find("HTTP request to 127.0.0.1/api/v2/config. Attempt") == 0) attempts.push_back(e.frame);
    if (e.text == "HTTP response from 127.0.0.1/api/v2/config: 503") answers.push_back(e.frame);
  }
  // Both sizes are asserted because the loop below indexes attempts[i + 1] and answers[i].
  ASSERT_EQ(attempts.size(), 3u);
  ASSERT_EQ(answers.size(), 2u);
  const double waits[] = {3.25, 4.5};
  for (int i = 0; i < 2; ++i) {
    // Frames times dt gives seconds. At 60 frames a second the wait of 3.25 is 195 frames, and the
    // bounds allow one frame less and two more. Counting from the answer keeps the time of the
    // transfer out.
    double waited = static_cast<double>(attempts[i + 1] - answers[i]) * dt;
    EXPECT_GE(waited, waits[i] - dt) << i;
    EXPECT_LE(waited, waits[i] + 2 * dt) << i;
  }
  // The third wait is asked for directly, which spares the test from living through it. Each wait
  // is 1.25 seconds longer than the one before.
  EXPECT_DOUBLE_EQ(HttpRequestRunner::DefaultRetryDelay(3), 5.75);
}

TEST_F(HttpRequestTest, SendsTheBodyAsJsonAndNeverLogsIt) {
  server_.Script({{200}});
  // The ordered JSON type keeps ti before attrs, so the body can be compared as text.
  // Json::object() is needed for the empty object, as a plain {} would become null.
  Json body = {{"ti", "secret-lab-token"}, {"attrs", Json::object()}};
  auto task = HttpRequestBuilder::Post<std::string>(server_.Url())
                  .AddQueryParameter("q", "a b&c")
                  .AddHeader("X-Custom", "1")
                  .SetJsonPayload(body)
                  .Build()
                  .ExecuteAsync(runner_);
  Drive(task);
  // Asked for as a string, the response is the body as it came, not parsed.
  EXPECT_EQ(task.Result().Response, R"({"ok":true})");
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.body, R"({"ti":"secret-lab-token","attrs":{}})");
  EXPECT_EQ(r.headers.find("Content-Type")->second, "application/json; charset=utf-8");
  // Searched for parts, so the order of the encodings and further ones do not matter.
  std::string accept = r.headers.find("Accept-Encoding")->second;
  EXPECT_NE(accept.find("gzip"), std::string::npos);
  EXPECT_NE(accept.find("deflate"), std::string::npos);
  EXPECT_EQ(r.headers.find("X-Custom")->second, "1");
  // The server sees the value whole only if the space and the & were escaped; a bare & would have
  // ended the parameter.
  EXPECT_EQ(r.query.find("q")->second, "a b&c");
  // Goes through entries of all log types, so the trace lines of the request are covered too.
  for (auto& e : engine::Console::Entries()) EXPECT_EQ(e.text.find("secret-lab-token"), std::string::npos) << e.text;
}

TEST_F(HttpRequestTest, OnlyHttpsUnlessTheTransportAllowsLoopback) {
  struct Case {
    bool allowLoopback;
    std::string url;
    bool reachesServer;
  };
  // In the last row the text before the @ is user information, so the real host is example.invalid
  // although the URL begins with localhost.
  const std::vector<Case> cases = {
      {false, server_.Url(), false},
      {true, server_.Url(), true},
      {true, "http://example.invalid/api", false},  // the option covers loopback hosts only
      // The host is the one the URL parser finds, not a prefix of the text.
      {true, "http://localhost:" + std::to_string(server_.Port()) + "@example.invalid/api", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // The default runner, as production uses it, or one whose transport allows loopback hosts.
    auto runner = c.allowLoopback ? runner_ : HttpRequestRunner::Default();
    auto before = server_.Requests().size();
    auto task = HttpRequestBuilder::Post<Json>(c.url).SetRetries(2).Build().ExecuteAsync(runner);
    Drive(task);
    EXPECT_EQ(server_.Requests().size() - before, c.reachesServer ? 1u : 0u);
    if (!c.reachesServer) {
      auto e = Failure(task);
      EXPECT_EQ(e.Cause(), HttpRequestFailureCause::Other);
      // The refusal comes before the first attempt, so the two retries are not used and the count
      // stays 0.
      EXPECT_EQ(e.Attempts(), 0);
    }
  }
}

TEST_F(HttpRequestTest, RedirectsAreNotFollowed) {
  Reply redirect;
  redirect.status = 302;
  redirect.body = "";
  redirect.contentType = "text/plain";
  // Points back to the same server, so a followed redirect would show up as a second request.
  redirect.location = server_.Url("/elsewhere");
  server_.Script({redirect});
  auto task = HttpRequestBuilder::Post<std::string>(server_.Url()).Build().ExecuteAsync(runner_);
  Drive(task);
  // The typed request returns the redirect itself as the response.
  EXPECT_EQ(task.Result().StatusCode, 302);
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/v2/config");
}

TEST_F(HttpRequestTest, CallerCancellationEndsTheWaitsAndAttempts) {
  server_.Script({{503}});
  engine::CancelSource cancel;
  // Five retries would allow six attempts, and the script answers each with 503, so without the
  // cancellation the request would go on.
  auto task = HttpRequestBuilder::Post<Json>(server_.Url()).SetRetries(5).Build().ExecuteAsync(runner_, cancel.Token());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Cancels only after the server has seen the first attempt, so the request is truly under way.
  // The deadline ends the loop if that never happens, and the short sleep gives the worker real
  // time.
  while (server_.Requests().empty() && std::chrono::steady_clock::now() < deadline) {
    World().Frame(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  cancel.Cancel();
  // More frames are needed, since the task ends only while the world runs.
  Drive(task);
  auto e = Failure(task);
  // A cancellation by the caller looks the same as a time-out, in cause and in message.
  EXPECT_EQ(e.Cause(), HttpRequestFailureCause::Timeout);
  EXPECT_EQ(std::string(e.what()), "Client side timeout.");
  EXPECT_EQ(server_.Requests().size(), 1u);
}

// With a DNS time-out set, the name is looked up before the transfer, which the log line confirms.
// The URL names localhost because an address would leave nothing to look up.
TEST_F(HttpRequestTest, DnsPreResolutionPinsTheAddress) {
  server_.Script({{200}});
  auto task = HttpRequestBuilder::Post<Json>("http://localhost:" + std::to_string(server_.Port()) + "/dns")
                  .SetDnsTimeout(10)
                  .Build()
                  .ExecuteAsync(runner_);
  Drive(task);
  EXPECT_EQ(task.Result().StatusCode, 200);
  EXPECT_TRUE(engine::Console::Contains(engine::LogType::Log, "DNS resolution for localhost finished."));
}

TEST_F(HttpRequestTest, BodiesAreCappedWhileTheyArriveDecodedSizeIncluded) {
  const std::string bomb = brio::testing::GzipOfZeros(std::size_t{1} << 30);  // about 1 MB inflating to 1 GiB
  // Keeps the bomb below 2 MiB on the wire, so that it is the decoded body which is huge.
  ASSERT_LT(bomb.size(), std::size_t{2} << 20);
  const std::string text(2000, 'x');
  // The quotes make the 2000 letters a valid JSON string of 2002 bytes.
  const std::string quoted = "\"" + text + "\"";
  // Two of the encodings differ in who compresses: gzip leaves it to the server, gzip-as-is marks
  // a body that is compressed already.
  auto reply = [](std::string body, std::string encoding, bool endless = false) {
    Reply r;
    r.body = std::move(body);
    r.encoding = std::move(encoding);
    r.endless = endless;
    return r;
  };
  struct Case {
    const char* name;
    Reply reply;
    std::optional<std::size_t> cap;  // none: the default
    std::size_t expectedLimit;       // 0: the request succeeds
  };
  // The limit counts decoded bytes: 2000 equal letters shrink to far less than 1000 bytes, yet the
  // fourth row fails. It is inclusive, as 2002 bytes pass a cap of 2002 in the last row.
  const std::vector<Case> cases = {
      {"gzip bomb", reply(bomb, "gzip-as-is"), {}, kDefaultMaxResponseBytes},
      {"endless body", reply("", "", true), {}, kDefaultMaxResponseBytes},
      {"announced length over the set cap", reply(quoted, ""), 1000, 1000},
      {"compressed body over the set cap", reply(quoted, "gzip"), 1000, 1000},
      {"a body at the set cap", reply(quoted, "gzip"), quoted.size(), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Script({c.reply});
    auto before = server_.Requests().size();
    // The generous time-out keeps the clock from ending the endless body before the cap does.
    auto builder = HttpRequestBuilder::Post<Json>(server_.Url()).SetRetries(2).SetSingleRequestTimeout(60);
    if (c.cap) builder.SetMaxResponseSize(*c.cap);
    auto task = builder.Build().ExecuteAsync(runner_);
    Drive(task);
    if (c.expectedLimit == 0) {
      EXPECT_EQ(task.Result().Response, text);
      continue;
    }
    auto e = Failure(task);
    // Cut at the cap, not at the time-out, and not tried again: the same answer would be as large.
    EXPECT_EQ(e.Cause(), HttpRequestFailureCause::UnsupportedResponsePayload);
    EXPECT_EQ(std::string(e.what()), "The response body is larger than " + std::to_string(c.expectedLimit) + " bytes.");
    EXPECT_EQ(e.Attempts(), 1);
    EXPECT_EQ(server_.Requests().size() - before, 1u);
  }
}

// Curl's transport with the name lookup replaced.
class ScriptedResolver : public CurlTransport {
 public:
  explicit ScriptedResolver(std::vector<std::string> addresses, bool hang = false)
      : CurlTransport(CurlTransportOptions{.AllowPlainHttpToLoopback = true}), addresses_(std::move(addresses)), hang_(hang) {}
  // Gives the scripted addresses whatever name is asked. With hang set it stays inside until
  // Release; waiting frees the mutex, so other lookups can start and the counters can be read
  // meanwhile. The condition is checked again after each wake-up, and a lookup that starts after
  // Release does not wait at all.
  std::vector<std::string> Resolve(const std::string&) const override {
    std::unique_lock lock(mutex_);
    ++started_;
    if (hang_) released_.wait(lock, [this] { return release_; });
    ++ended_;
    return addresses_;
  }
  void Release() const {
    {
      // The flag changes under the mutex, since a lookup could otherwise test it, miss the
      // notification and sleep on. Notifying after the block spares the woken threads a wait for
      // the lock.
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }
  int Started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }
  int Ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
  }

 private:
  std::vector<std::string> addresses_;
  bool hang_;
  // Mutable, like the state it guards, because the runner holds its transport as const and Resolve
  // is a const method.
  mutable std::mutex mutex_;
  mutable std::condition_variable released_;
  mutable bool release_ = false;
  mutable int started_ = 0;
  mutable int ended_ = 0;
};

TEST_F(HttpRequestTest, DnsPreResolutionPinsEveryAddressTheLookupGave) {
  // The server listens on IPv4 only: a lookup that names ::1 first must still reach it.
  LoopbackHttpServer v4only{R"(/.*)", LoopbackHttpServer::Families::IPv4Only};
  v4only.Script({Reply{}});
  struct Case {
    std::vector<std::string> addresses;
    std::optional<std::string> failure;  // none: the request reaches the server
  };
  // All addresses found are handed to the connection, so the order of the first two rows makes no
  // difference. With ::1 alone the request has to fail even though localhost also has an IPv4
  // address the server would answer on.
  const std::vector<Case> cases = {
      {{"::1", "127.0.0.1"}, {}},
      {{"127.0.0.1", "::1"}, {}},
      {{"::1"}, "ConnectFailure"},  // the pin is kept: no lookup of its own behind it
      {{}, "Failed to resolve DNS."},
  };
  int client = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.addresses));
    auto runner = LoopbackRunner(0.01, std::make_shared<const ScriptedResolver>(c.addresses));
    auto task = HttpRequestBuilder::Post<Json>("http://localhost:" + std::to_string(v4only.Port()) + "/dns")
                    .UseHttpClient("pinned-" + std::to_string(client++))  // no connection or cache shared between cases
                    .SetDnsTimeout(10)
                    .Build()
                    .ExecuteAsync(runner);
    Drive(task);
    if (!c.failure) {
      EXPECT_EQ(task.Result().StatusCode, 200);
    } else {
      auto e = Failure(task);
      // A failed lookup and a refused connection share this cause; only the message tells them
      // apart.
      EXPECT_EQ(e.Cause(), HttpRequestFailureCause::ConnectionError);
      EXPECT_EQ(std::string(e.what()), *c.failure);
    }
  }
}

// The lookups hang while their requests give up after 0.3 seconds. If a lookup sat on a worker of
// the engine, four of them would leave none for the job below.
TEST_F(HttpRequestTest, AHungLookupHoldsNoWorker) {
  auto resolver = std::make_shared<const ScriptedResolver>(std::vector<std::string>{"127.0.0.1"}, true);
  auto runner = LoopbackRunner(0.01, resolver);
  // More hung lookups than the world has workers.
  std::vector<engine::Task<HttpResponse<Json>>> requests;
  for (int i = 0; i < 4; ++i)
    requests.push_back(HttpRequestBuilder::Post<Json>(server_.Url()).SetDnsTimeout(0.3).Build().ExecuteAsync(runner));
  // Waits until all four lookups are inside Resolve, so the worker job is queued while they really
  // hang.
  ASSERT_TRUE(brio::testing::DriveUntil(World(), [&] { return resolver->Started() == 4; }));
  auto job = engine::RunOnWorker([] { return 7; });
  Drive(job);
  EXPECT_EQ(job.Result(), 7);
  for (auto& r : requests) {
    Drive(r);
    auto e = Failure(r);
    EXPECT_EQ(e.Cause(), HttpRequestFailureCause::Timeout);
    EXPECT_EQ(std::string(e.what()), "DNS resolution timed out.");
  }
  // No lookup has come back, so the requests ended by their time-out alone, and none got as far as
  // the server.
  EXPECT_EQ(resolver->Ended(), 0);
  EXPECT_TRUE(server_.Requests().empty());
  // Lets the blocked lookups go and waits for all of them, so that none is still hanging when the
  // test ends.
  resolver->Release();
  ASSERT_TRUE(brio::testing::DriveUntil(World(), [&] { return resolver->Ended() == 4; }));
}

TEST(CleanServerTextTest, OneShortLineWithTheSecretsMasked) {
  // The second secret holds a quote, so it has to be found both as it is and in its escaped JSON
  // form. The third is too short to be masked.
  const std::vector<std::string> secrets = {"lab-token-7f3a", "quote\"d", "abc"};
  struct Case {
    std::string text;
    std::size_t maxLength;
    std::string expected;
  };
  // Each control character becomes one space, so \r\n leaves two and the forged line stays on the
  // same line. The length includes the dots: a limit of 10 keeps 7 letters. With a limit of 6
  // there is room for 3 bytes, but each letter of that row takes 2, so one letter is kept and the
  // result is 5 bytes long.
  const std::vector<Case> cases = {
      {"Unknown application token", 160, "Unknown application token"},
      {"bad\r\n[Error] forged line\t!", 160, "bad  [Error] forged line !"},
      {R"(echo: {"ti":"lab-token-7f3a","attrs":{"k":"quote\"d"}})", 160, R"(echo: {"ti":"***","attrs":{"k":"***"}})"},
      {"raw quote\"d and abc", 160, "raw *** and abc"},  // too short a secret is left alone
      {std::string(300, 'a'), 10, "aaaaaaa..."},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 6, "\xc3\xa9..."},  // never half a character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CleanServerText(c.text, secrets, c.maxLength), c.expected);
  }
  // Values are collected from every depth, the keys are not, and numbers and booleans come as
  // text. Sorting makes the check independent of the order of the walk.
  const Json attributes = {{"level", 12}, {"name", "Rudi"}, {"tags", {"vip", Json::object({{"deep", true}})}}};
  auto values = JsonScalarTexts(attributes);
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::string>{"12", "Rudi", "true", "vip"}));
}

TEST_F(HttpRequestTest, BuilderIsSingleUse) {
  auto builder = HttpRequestBuilder::Post(server_.Url());
  (void)builder.Build();
  // Runs one call on the used builder and expects the exception with its exact message; finishing
  // without one is a failure.
  auto expectBuilt = [](auto&& f) {
    try {
      f();
      ADD_FAILURE() << "no failure";
    } catch (const engine::InvalidOperationError& e) {
      EXPECT_STREQ(e.what(), "The builder has already been built!");
    }
  };
  expectBuilt([&] { (void)builder.Build(); });
  // Setters are refused as well, since a change after Build could no longer reach the request.
  expectBuilt([&] { builder.SetRetries(1); });
  EXPECT_THROW(HttpRequestBuilder::Post("not a url").Build(), ArgumentException);
}

}  // namespace
