#pragma once
// Whether this run is the player's first session after installation: decided
// once per run from a stored mark (absent: first session, and the mark is
// written for the runs after it). Main thread only.

#include <string_view>

namespace ZephyrGames::ZephyrKit {

class OnboardingSessionInfo {
 public:
  static constexpr std::string_view kMarkKey = "com.zephyrgames.zephyrkit.onboarding_session_mark";
  static bool IsOnboardingSession();
};

}  // namespace ZephyrGames::ZephyrKit
