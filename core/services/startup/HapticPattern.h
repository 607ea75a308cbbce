#pragma once
// The seven pulse patterns of the haptic service.

namespace Core::Haptic {

enum class HapticPattern : int { Light = 0, Medium = 1, Heavy = 2, Selection = 3, Success = 4, Warning = 5, Failure = 6 };

}  // namespace Core::Haptic
