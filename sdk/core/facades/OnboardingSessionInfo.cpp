#include "sdk/core/facades/OnboardingSessionInfo.h"

#include <optional>

#include "engine/Prefs.h"
#include "engine/World.h"

namespace ZephyrGames::ZephyrKit {

namespace {
std::optional<bool>& Decided() {
  static auto* decided = new std::optional<bool>();
  return *decided;
}
const bool registered = [] {
  engine::World::AddResetHook([] { Decided().reset(); });
  return true;
}();
}  // namespace

bool OnboardingSessionInfo::IsOnboardingSession() {
  (void)registered;
  auto& decided = Decided();
  if (!decided) {
    decided = !engine::Prefs::HasKey(kMarkKey);
    // Saved with the other preferences; a run killed before that counts as first again.
    if (*decided) engine::Prefs::SetInt(kMarkKey, 1);
  }
  return *decided;
}

}  // namespace ZephyrGames::ZephyrKit
