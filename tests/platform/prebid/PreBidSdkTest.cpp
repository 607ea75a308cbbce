/*
 * Sends video bid requests through the scripted ad service and reads back what came of them. Both
 * callbacks of a request append a text to one shared list, so that list shows which answers
 * arrived, in what order and with which token. Outcomes are scripted per slot and used up in turn,
 * one for a send. The second test changes the start state and the delivery mode between sends.
 */
#include <gtest/gtest.h>

#include "engine/World.h"
#include "platform/prebid/PreBidSdk.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace platform::prebid;

class PreBidSdkTest : public brio::testing::EngineTest {
 protected:
  std::shared_ptr<BidRequest> Request(const std::string& slot) {
    auto r = BidRequest::CreateVideo(320, 480, slot, kMediationNetworkMarker);
    r->AddSuccessCallback([this](const BidResponse& b) { answers.push_back("ok#" + std::to_string(b.native->id)); });
    r->AddFailureCallback([this](const BidError& e) { answers.push_back(e.message + "#" + std::to_string(e.native->id)); });
    return r;
  }
  std::vector<std::string> answers;
};

TEST_F(PreBidSdkTest, EachSendGetsOneScriptedAnswerWithItsOwnToken) {
  PreBidSdk::Start("app");
  PreBidStandIn::ScriptBids("slot", {BidOutcome::Succeed(), BidOutcome::Fail("none"), BidOutcome::Hang(), BidOutcome::ThrowOnSend()});
  for (int i = 0; i < 3; ++i) Request("slot")->Send();
  EXPECT_THROW(Request("slot")->Send(), PreBidSdkError);
  Request("slot")->Send();  // back to the default: success
  // Five sends give three answers: the hanging and the throwing one take no token, so the default
  // success after them is number 3.
  EXPECT_EQ(answers, (std::vector<std::string>{"ok#1", "none#2", "ok#3"}));
  EXPECT_EQ(PreBidStandIn::Issued().size(), 3u);
  EXPECT_EQ(Request("x")->ClassName(), "VideoBidRequest");
  EXPECT_EQ(BidRequest::CreateBanner(320, 50, "b", kMediationNetworkMarker)->ClassName(), "BannerBidRequest");
}

TEST_F(PreBidSdkTest, BeforeTheStartRequestsAreAnsweredOnlyWhenTheSwitchSaysSo) {
  Request("slot")->Send();
  EXPECT_EQ(answers.size(), 1u);
  PreBidStandIn::SetAnswersWhenNotStarted(false);
  Request("slot")->Send();
  EXPECT_EQ(answers.size(), 1u);
  PreBidSdk::Start("app");
  Request("slot")->Send();
  EXPECT_EQ(answers.size(), 2u);
  PreBidStandIn::SetDelivery(platform::Delivery::Queued);
  Request("slot")->Send();
  EXPECT_EQ(answers.size(), 2u);
  // A queued answer waits here until the test delivers it.
  EXPECT_TRUE(PreBidStandIn::Deliveries().DeliverNext());
  EXPECT_EQ(answers.size(), 3u);
}

}  // namespace
