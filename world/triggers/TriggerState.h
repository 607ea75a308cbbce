/*
 * Names the three phases a trigger area's report can carry.
 */
#pragma once

namespace World::Triggers {

enum class TriggerState { Enter = 0, Stay = 1, Exit = 2 };

const char* ToString(TriggerState state);

}  // namespace World::Triggers
