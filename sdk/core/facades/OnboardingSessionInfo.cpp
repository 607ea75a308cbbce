#include "sdk/core/facades/OnboardingSessionInfo.h"

#include "engine/Prefs.h"
#include "engine/WorldLocal.h"

namespace ZephyrGames::ZephyrKit {

namespace {
struct OnboardingState {
  // The world autosaves the store soon after and at quit; no disk write here.
  explicit OnboardingState(engine::World&) : onboarding(!engine::Prefs::HasKey(OnboardingSessionInfo::kMarkKey)) {
    if (onboarding) engine::Prefs::SetInt(OnboardingSessionInfo::kMarkKey, 1);
  }
  bool onboarding;
};
}  // namespace

bool OnboardingSessionInfo::IsOnboardingSession() { return engine::WorldLocal<OnboardingState>::Get().onboarding; }

}  // namespace ZephyrGames::ZephyrKit
