#pragma once
// Change counters the workers' shared answers are keyed on (main thread only).
// Each changes whenever something a choice reads about the piles could turn:
// a worker source's pile gets goods, a target's pile gains or loses its room,
// a target joins or leaves the set, a source is claimed or let go. Never 0.

#include <cstdint>

namespace World::Workers::detail {

inline std::uint64_t g_pilesVersion = 1;
inline std::uint64_t g_targetsVersion = 1;
inline std::uint64_t g_claimsVersion = 1;

}  // namespace World::Workers::detail
