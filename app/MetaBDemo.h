#pragma once
// The second meta-game part of the demo: a levels map of two floors and three
// venues (the first owned) built in each level, browsed once per level, and
// the reminder scheduler among the global services. Near the end of a run (in
// frames) on the first venue the next venue is bought: the map reveals it and
// its popup names it; on the run's last frame the popup's button starts the
// load of its level, which the next run on the same data continues from, ten
// minutes later on the wall clock.

#include <iosfwd>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace brio::app {

struct RunReport;

// Before the scenes: the venues' nodes and data; returns the global templates.
std::vector<engine::Object*> CreateMetaBContent(engine::World& world, std::ostream& out);
// Inside a level's build function, before the conveyor's map stand-in.
void BuildMetaBLevel();
// After each frame: the map's start, its browsing and closing, and the purchase near the run's end.
void ObserveMetaB(const RunReport& report, std::ostream& out);
// At the end: venues owned and the reminders scheduled with their fire times.
void SummariseMetaB(std::ostream& out);

}  // namespace brio::app
