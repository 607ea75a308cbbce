#include <gtest/gtest.h>

#include "sdk/ads/mediation/MediationProviders.h"
#include "sdk/core/facades/Privacy.h"
#include "tests/sdk/ads/mediation/MediationFixture.h"

namespace {

using namespace brio::testing::mediation;
namespace P = ZephyrGames::ZephyrKit::Privacy;

struct Consent final : P::IConsentProvider {
  // Changing this sends nothing by itself; a test has to call NotifyConsentStatusChanged
  // afterwards.
  P::ConsentStatus status = P::ConsentStatus::NotDetermined;
  bool Supports(P::ConsentKind kind) const override { return kind == P::ConsentKind::AdsTailoring; }
  bool IsApplicable(P::ConsentKind) const override { return true; }
  P::ConsentStatus GetStatus(P::ConsentKind) const override { return status; }
  engine::Task<> RequestConsentAsync() override { co_return; }
};

class InitializerTest : public MediationTest {
 protected:
  std::shared_ptr<MediationInitializer> Make(std::shared_ptr<Zephyr::Sdk::Configuration::ConfigService> service) {
    // The provider is registered before the initializer exists, so the first consent it reports
    // can already come from this object.
    P::PrivacyService::Instance().AddProvider(consent);
    return std::make_shared<MediationInitializer>(analytics, std::move(service), &P::PrivacyService::Instance());
  }
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<Consent> consent = std::make_shared<Consent>();
};

TEST_F(InitializerTest, EveryUnitTheUserIdAndTheConsentGoOutBeforeTheStart) {
  struct Case {
    std::vector<std::string> is, rv, bn;
    // The expected id list in the order interstitial, rewarded, banner. The extra parameter and
    // the Initialize call both have to carry it.
    std::string joined;
  } cases[] = {
      {{"is-1", "is-2"}, {"rv-1"}, {"bn-1"}, "is-1,is-2,rv-1,bn-1"},
      {{}, {}, {}, ""},
      {{"shared"}, {"shared"}, {}, "shared,shared"},  // duplicates are kept
  };
  for (const auto& c : cases) {
    // Each case needs an empty call list, since exactly four calls are expected. The main thread
    // is pinned again after the restart, as in SetUp.
    RestartWorld();
    Zephyr::Sdk::Foundation::ThreadInfo::PinMainThread();
    auto init = Make(Service(c.is, c.rv, c.bn));
    auto start = init->Initialize();
    RunUntilDone(start);
    ASSERT_TRUE(start.IsCompletedSuccessfully());
    const auto calls = Sdk::MediationStandIn::Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "SetHasUserConsent(false)");
    EXPECT_EQ(calls[1], "SetExtraParameter(disable_b2b_ad_unit_ids," + c.joined + ")");
    EXPECT_EQ(calls[2], "SetUserId(player-7)");
    EXPECT_EQ(calls[3], "Initialize(" + c.joined + ")");
  }
}

TEST_F(InitializerTest, OnlyAGrantedConsentIsReportedAsGivenAndChangesFollowAtOnce) {
  auto init = Make(Service());
  auto start = init->Initialize();
  RunUntilDone(start);
  EXPECT_EQ(Sdk::MediationStandIn::Consent(), false);  // NotDetermined
  // Granted comes back before Restricted, so that the false after it has to come from the change
  // and not from the earlier Denied.
  const std::pair<P::ConsentStatus, bool> changes[] = {
      {P::ConsentStatus::Granted, true},     {P::ConsentStatus::Denied, false},
      {P::ConsentStatus::Granted, true},     {P::ConsentStatus::Restricted, false},
      {P::ConsentStatus::NotDetermined, false},
  };
  for (auto [status, given] : changes) {
    consent->status = status;
    P::PrivacyService::Instance().NotifyConsentStatusChanged(P::ConsentKind::AdsTailoring);
    // No frame runs after the notification, so the new value has to reach the SDK within the call.
    EXPECT_EQ(Sdk::MediationStandIn::Consent(), given);
  }
  // Other kinds are ignored.
  consent->status = P::ConsentStatus::Granted;
  // The status is Granted by now, so handling this kind by mistake would turn the SDK's value to
  // true.
  P::PrivacyService::Instance().NotifyConsentStatusChanged(P::ConsentKind::Tracking);
  EXPECT_EQ(Sdk::MediationStandIn::Consent(), false);
}

TEST_F(InitializerTest, ASecondCallerWaitsForTheSameStartAndTheSdkStartsOnce) {
  // Queued delivery holds the SDK's answer back until DeliverAll(), which keeps the start open
  // while the second caller arrives.
  Sdk::MediationStandIn::SetDelivery(platform::Delivery::Queued);
  auto init = Make(Service());
  auto first = init->Initialize();
  auto second = init->Initialize();
  World().Frames(5, 0.01);
  // No time-out: both wait as long as the mediation SDK does not answer.
  EXPECT_FALSE(first.IsCompleted());
  EXPECT_FALSE(second.IsCompleted());
  // One delivery for two callers: the second call did not ask the SDK again.
  EXPECT_EQ(Sdk::MediationStandIn::Deliveries().DeliverAll(), 1u);
  RunUntilDone(second);
  EXPECT_TRUE(first.IsCompletedSuccessfully());
  EXPECT_TRUE(second.IsCompletedSuccessfully());
  // A call after the start has ended completes too, and adds no start to the count below.
  auto third = init->Initialize();
  RunUntilDone(third);
  EXPECT_TRUE(third.IsCompletedSuccessfully());
  std::size_t starts = 0;
  for (const auto& c : CallNames()) starts += c == "Initialize";
  EXPECT_EQ(starts, 1u);
  EXPECT_EQ(analytics->initializeCalls, 1);
}

TEST_F(InitializerTest, AFailedStartIsNeverReportedAsDone) {
  Sdk::MediationStandIn::SetInitializeOutcome(Sdk::InitializeOutcome::Throw);
  auto init = Make(Service());
  auto first = init->Initialize();
  RunUntilDone(first);
  // The SDK's exception reaches the caller as a faulted task.
  EXPECT_TRUE(first.IsFaulted());
  EXPECT_FALSE(init->IsStarted());
  // The next call starts again instead of completing at once.
  Sdk::MediationStandIn::SetInitializeOutcome(Sdk::InitializeOutcome::Answer);
  auto second = init->Initialize();
  RunUntilDone(second);
  EXPECT_TRUE(second.IsCompletedSuccessfully());
  EXPECT_TRUE(init->IsStarted());
}

TEST_F(InitializerTest, TheStartWaitsForTheExternalAnalytics) {
  analytics->gate = engine::Completion<>();
  auto init = Make(Service());
  auto start = init->Initialize();
  World().Frames(3, 0.01);
  // Nothing goes out before the analytics are ready, not even the consent or the user id.
  EXPECT_TRUE(Sdk::MediationStandIn::Calls().empty());
  analytics->gate->TrySetResult();
  RunUntilDone(start);
  EXPECT_TRUE(start.IsCompletedSuccessfully());
  EXPECT_EQ(CallNames().back(), "Initialize");
}

}  // namespace
