#pragma once
// The meta-game part of the demo level: an ordinary upgrade zone on the oven's
// node, a walker that the run holds still in it until the fill completes, the
// level bar that the oven's experience fills, the celebration whose collect
// press raises the player level and pays its money, a booster with its card
// and state tracker that runs once the oven has risen, a look chooser on a
// bake station with the venue rating, and the roulette window. It starts after
// the money demo's purchase, so its transactions come last; the celebration
// ends after the default 600 frames (./run --frames 1200 shows it whole).

#include <iosfwd>

namespace engine {
class World;
}

namespace brio::app {

// Before the scenes: the currency of the oven's price, the oven's node, the booster.
void CreateMetaAContent(engine::World& world);
// Inside a level's build function.
void BuildMetaALevel();
// After each frame: drives the walker and reports the zone and the booster.
void ObserveMetaA(std::ostream& out);
// At the end: upgrades bought, the oven's level, boosters run.
void SummariseMetaA(std::ostream& out);

}  // namespace brio::app
