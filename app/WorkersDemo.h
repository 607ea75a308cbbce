#pragma once
// The hired workers' part of the demo level, clear of the other demos: a cake
// oven fills a tray, a worker spawner hires two workers at scene start who
// haul the cakes to a showcase pile and a bin (a third is hired when the run
// upgrades the spawner and emits its feedback command), a courier takes cakes from the
// showcase to a buyer, who pays for them into a money pile, and a looter (the
// player's stand-in here) collects that pile. The run prints the workers'
// trips, what the buyer paid and what the looter collected.

#include <iosfwd>

namespace engine {
class World;
}

namespace brio::app {

// The goods kind, the currency, the nodes and the worker template.
void CreateWorkersContent(engine::World& world, std::ostream& out);
// Inside a level's build function.
void BuildWorkersLevel();
// After each frame: reports the trips and payments, walks the courier and the looter.
void ObserveWorkers(std::ostream& out);
// At the end of the run.
void SummariseWorkers(std::ostream& out);

}  // namespace brio::app
