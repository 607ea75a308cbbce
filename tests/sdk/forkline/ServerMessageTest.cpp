// A live-ops server's error text reaches the log only as one short, masked line.

#include <gtest/gtest.h>

#include "sdk/forkline/ForklineService.h"
#include "sdk/forkline/LiveOpsClient.h"
#include "tests/sdk/forkline/ForklineFixture.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

using namespace Zephyr::Sdk::Forkline;
using brio::testing::LoopbackHttpServer;
using brio::testing::Reply;
using Json = nlohmann::ordered_json;

// A distinctive text, so that finding it in a message or log entry can only mean that the token
// leaked.
constexpr const char* kToken = "lab-token-7f3a";

class ServerMessageTest : public brio::testing::ForklineFixture {
 protected:
  // A 400 whose message echoes the request it answers, with a line of its own after it.
  static Reply EchoingServerError(const std::string& echoed) {
    Reply r;
    r.status = 400;
    // dump() escapes the echoed quotes and the line break, so the reply is valid JSON and the
    // client gets a real line break once it has parsed the message.
    r.body = Json{{"status", 400}, {"message", "Bad request " + echoed + "\n[Error] forged line"}}.dump();
    return r;
  }
};

TEST_F(ServerMessageTest, AnEchoedRequestIsMaskedOnOneShortLine) {
  LoopbackHttpServer server{"/api/v2/config"};
  PostConfigRequestBody body;
  body.TokenId = kToken;
  body.UserId = "u";
  // The escaped quotes inside the nickname check that masking does not stop at the first quote
  // within a value. The number checks that values without quotes are masked too.
  body.Attributes = {{"nickname", "Rudi \"the\" cook"}, {"coins", 123456}};
  // The 500 dots push the message far over the 200 characters allowed below, so the text has to be
  // shortened.
  server.Script({EchoingServerError(body.ToJson().dump() + std::string(500, '.'))});

  const LiveOpsClient client(LoopbackClient(server.Host()));
  auto request = client.GetConfig(body);
  Run(request);
  try {
    request.Result();
    FAIL() << "the request succeeded";
  } catch (const LiveOpsRequestException& e) {
    const std::string message = e.what();
    // rfind with position 0 tests for a prefix: the start of the server's text must survive the
    // masking.
    EXPECT_EQ(message.rfind("Bad request {", 0), 0u) << message;
    // The status is still there although the dots before it were cut, so shortening must not eat
    // the end of the line.
    EXPECT_NE(message.find("(status 400)"), std::string::npos) << message;
    EXPECT_EQ(message.find(kToken), std::string::npos) << message;
    EXPECT_EQ(message.find("Rudi"), std::string::npos) << message;
    EXPECT_EQ(message.find("123456"), std::string::npos) << message;
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
    EXPECT_LT(message.size(), 200u);
    ASSERT_TRUE(e.ErrorResponse().has_value());
    // The parsed error response carries the same masked text, so a caller that logs it instead of
    // what() does not bring the token back.
    EXPECT_EQ(e.ErrorResponse()->message, message);
  }
}

TEST_F(ServerMessageTest, TheServiceLogsTheStatusAndNoToken) {
  LoopbackHttpServer server{"/api/v2/config"};
  server.Script({EchoingServerError(std::string(R"({"ti":")") + kToken + "\"}")});
  auto& service = ForklineService::Instance();
  service.SetClientConfig(LoopbackClient(server.Host()));
  auto init = service.Initialize(kToken);
  Run(init);
  auto fetch = service.FetchConfig("u");
  Run(fetch);
  // The key "ti" stays, its value turns into ***, and the line break before "[Error]" becomes a
  // space. The forged line thus remains part of the entry it came in.
  EXPECT_TRUE(Logged(engine::LogType::Error, R"(Failed to fetch config. Bad request {"ti":"***"} [Error] forged line (status 400))"));
  EXPECT_FALSE(AnyLogContains(kToken));
  for (auto& e : engine::Console::Entries()) EXPECT_EQ(e.text.find("\n[Error] forged"), std::string::npos) << e.text;
}

}  // namespace
