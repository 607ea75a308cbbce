#include "sdk/core/facades/OnboardingSessionInfo.h"

#include <optional>

#include "engine/Prefs.h"
#include "engine/WorldLocal.h"

namespace ZephyrGames::ZephyrKit {

namespace {
struct OnboardingState {
  std::optional<bool> decided;
};
}  // namespace

bool OnboardingSessionInfo::IsOnboardingSession() {
  auto& decided = engine::WorldLocal<OnboardingState>::Get().decided;
  if (!decided) {
    decided = !engine::Prefs::HasKey(kMarkKey);
    // Saved with the other preferences; a run killed before that counts as first again.
    if (*decided) engine::Prefs::SetInt(kMarkKey, 1);
  }
  return *decided;
}

}  // namespace ZephyrGames::ZephyrKit
