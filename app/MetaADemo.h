#pragma once
// The meta-game part of the demo level: an ordinary upgrade zone on the oven's
// node round the shelf, where the player's second wait there fills it, the
// level bar that the oven's experience fills over the player's own level, the
// celebration whose collect press raises the player level and pays the
// player's level reward, a booster with its card and state tracker that runs
// once the oven has risen, a look chooser on a bake station with the venue
// rating, and the roulette window. Its gems come after the money demo's
// purchase, so its transactions come last; the celebration plays whole within
// the first 600 frames.

#include <iosfwd>

namespace engine {
class World;
}

namespace World::Looting {
class LootableDefinition;
}

namespace brio::app {

// Before the scenes: the currency of the oven's price, the oven's node, the booster.
void CreateMetaAContent(engine::World& world);
// Inside a level's build function.
void BuildMetaALevel();
// The gems the oven's price and the player's later level rewards are in.
World::Looting::LootableDefinition* DemoGems();
// After each frame: grants the gems before the player's visit and reports the zone and the booster.
void ObserveMetaA(std::ostream& out);
// At the end: upgrades bought, the oven's level, boosters run.
void SummariseMetaA(std::ostream& out);

}  // namespace brio::app
