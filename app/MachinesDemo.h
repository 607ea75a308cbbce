#pragma once
// The level's machines, clear of the other demos: a flour source fed by a
// delivery truck, a mixer the player works on the way past the workbench
// (flour into dough), a cookie oven that bakes on its own, and a merger where
// a baker drops the cookies: two cookies make a box, two boxes a crate. The
// run prints the goods each machine made, the truck's trips and the merges.

#include <iosfwd>

namespace engine {
class World;
}

namespace brio::app {

// The goods kinds, the nodes and the merge formulas.
void CreateMachinesContent(engine::World& world, std::ostream& out);
// Inside a level's build function.
void BuildMachinesLevel();
// After each frame: reports what the machines made and feeds the merger.
void ObserveMachines(std::ostream& out);
// At the end of the run.
void SummariseMachines(std::ostream& out);

}  // namespace brio::app
