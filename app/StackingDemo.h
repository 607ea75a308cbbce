#pragma once
// The goods part of the demo level: a shelf pile filled by its progression
// spawner and the prewarm, an empty counter pile, a hide area between them, and
// the carried stack of the level's carrier (zones::BuildCarrier), which the run
// walks from the shelf's give area to the counter's take area and back along
// app/DemoRoute.h, with the stack booster started for part of it.

#include <iosfwd>

namespace engine {
class World;
}

namespace brio::app {

// The goods kinds, the booster and the nodes; reports go to `out`.
void CreateStackingContent(engine::World& world, std::ostream& out);
// Inside a level's build function.
void BuildStackingLevel();
// After each frame: walks the carrier once the level is ready and reports.
void ObserveStacking(std::ostream& out);
// At the end of the run: both piles and what the carrier moved.
void SummariseStacking(std::ostream& out);

}  // namespace brio::app
