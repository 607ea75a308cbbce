#pragma once
// The bake conveyor of the demo level: raw dough delivered to its pile (once
// the level is ready) turns
// into glazed buns and croissants on two branches, each past its bake stations
// (the glaze station wears the rare look), and lands in the branch's pile. The
// run prints the finished items with their price labels in the venue's money.

#include <iosfwd>

namespace engine {
class World;
}

namespace brio::app {

// Before the scenes: the goods kinds, the nodes, the venue and the belt's
// material (after the looting content, whose coins are the venue's money).
void CreateConveyorContent(engine::World& world, std::ostream& out);
// Inside a level's build function: the levels map's current venue, the piles,
// the paths, the stations, the conveyor and the belt scroller.
void BuildConveyorLevel();
// After each frame: the stations once per level, once it is ready.
void ObserveConveyor(std::ostream& out);
// At the end of the run: what the belt finished and its labels.
void SummariseConveyor(std::ostream& out);

}  // namespace brio::app
