#pragma once
// Whether this run is the player's first session after installation. The first
// ask in a run decides it from a stored mark and writes the mark, so every later
// run reads false. The start-up asks at once, so a run that asks late still
// answers for itself. Main thread only.

#include <string_view>

namespace ZephyrGames::ZephyrKit {

class OnboardingSessionInfo {
 public:
  static constexpr std::string_view kMarkKey = "com.zephyrgames.zephyrkit.onboarding_session_started";
  static bool IsOnboardingSession();
};

}  // namespace ZephyrGames::ZephyrKit
