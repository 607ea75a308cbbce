#pragma once
// The cafe of the demo level (off to the side at x = 100): a cashbox whose
// goods pile a small oven tops up and the host tops up by hand, a queue along
// +z, four seats with their garbage and tips piles, two spawn points, a hired
// cashier, the happiness service and bar, and the cleaner bot with its
// booster started for part of the run. The host, a stand-in for the player,
// serves at the counter, rides a walkway and collects the money piles. A
// walkway also lies on the player's route (app/DemoRoute.h), which the player
// rides once the player demo has built it.

#include <iosfwd>

namespace engine {
class World;
}

namespace brio::app {

// Goods kinds, the customer template, nodes, boosters and the coin kind.
void CreateCafeContent(engine::World& world, std::ostream& out);
// Inside a level's build function.
void BuildCafeLevel();
// After each frame: the host's script and the customers' visits.
void ObserveCafe(std::ostream& out);
// At the end of the run.
void SummariseCafe(std::ostream& out);

}  // namespace brio::app
