// The onboarding-session flag across a restart.

#include <gtest/gtest.h>

#include "sdk/core/facades/OnboardingSessionInfo.h"
#include "tests/support/EngineTest.h"

namespace {

class OnboardingTest : public brio::testing::EngineTest {};

TEST_F(OnboardingTest, OnlyTheFirstRunAfterInstallationIsTheOnboardingSession) {
  using ZephyrGames::ZephyrKit::OnboardingSessionInfo;
  EXPECT_TRUE(OnboardingSessionInfo::IsOnboardingSession());
  EXPECT_TRUE(OnboardingSessionInfo::IsOnboardingSession());  // decided once per run
  // The restart drops what the running process remembers but keeps what was stored, so the second
  // run finds the mark of the first and answers false, as does the third.
  RestartWorld();
  EXPECT_FALSE(OnboardingSessionInfo::IsOnboardingSession());
  RestartWorld();
  EXPECT_FALSE(OnboardingSessionInfo::IsOnboardingSession());
}

}  // namespace
