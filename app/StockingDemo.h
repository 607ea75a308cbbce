#pragma once
// Stocking the venues: a mixer machine makes dough into the raw pile of a bake
// line beside the cafe, whose branches bake the cafe's cakes, the
// drive-through's, the courier window's and, in the food court's level, the
// store's milk, the eatery's buns, the belt's sushi and the tables' steak, each into a result
// pile beside the venue; hired workers, a crew per kind, carry them from
// there to the venues' piles. Money stays in the venues' piles for the
// player. The line and its workers come up when the prewarm begins, like the
// workers' corner. The run prints the workers' first deliveries to each venue
// and a summary.

#include <iosfwd>

namespace engine {
class World;
}

namespace brio::app {

// The dough and the worker templates, the nodes.
void CreateStockingContent(engine::World& world, std::ostream& out);
// Inside a level's build function, after the cafe's and the drive-through's.
void BuildStockingLevel();
// After each frame: the workers' deliveries.
void ObserveStocking(std::ostream& out);
// At the end of the run.
void SummariseStocking(std::ostream& out);

}  // namespace brio::app
