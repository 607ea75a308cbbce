/*
 * How a venue stands for the player: closed, open, or open and current.
 */
#pragma once

namespace Modules::LevelsMap {

enum class CafeStatus : int { Locked = 0, Unlocked = 1, UnlockedAndSelected = 2 };

}  // namespace Modules::LevelsMap
