#pragma once
// The money part of the demo level: a one-time bonus pile, coins scattered on
// the floor once the level is ready, a balance label, and a small looter that
// the run walks over the pile and through the coins. The inventory and a demo
// analytics provider that prints every loot transaction are global services,
// kept across loads; a second run on the same data folder starts from the
// stored balance, and the bonus pile it collected stays gone.

#include <iosfwd>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace brio::app {

// The currency, its nodes and the global service templates (returned in
// spawn order, to follow the analytics service); reports go to `out`.
std::vector<engine::Object*> CreateLootingContent(engine::World& world, std::ostream& out);
// Inside a level's build function.
void BuildLootingLevel();
// After each frame: scatters the coins and walks the looter once the level is ready.
void ObserveLooting(std::ostream& out);

}  // namespace brio::app
