#pragma once
// The money part of the demo level: a one-time bonus pile, coins scattered on
// the floor once the level is ready and a balance label on the player's route
// (app/DemoRoute.h), and the player's looter with its credit and bubble. Once
// the balance covers the till's next level the run buys it. The inventory and
// a demo analytics provider that prints every loot transaction are global
// services, kept across loads; a second run on the same data folder starts
// from the stored balance, and the bonus pile it collected stays gone.

#include <iosfwd>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine
namespace World::Looting {
class LootableDefinition;
}

namespace brio::app {

// The currency, its nodes and the global service templates (returned in
// spawn order, to follow the analytics service); reports go to `out`.
std::vector<engine::Object*> CreateLootingContent(engine::World& world, std::ostream& out);
// Inside a level's build function.
void BuildLootingLevel();
// The player's looter, credit and bubble, on `player`.
void EquipLooter(engine::Object* player);
// The coins the demo loots and pays with.
World::Looting::LootableDefinition* DemoCoins();
// After each frame: scatters the coins once the level is ready, reports, buys.
void ObserveLooting(std::ostream& out);
// At the end of the run: the balance, the transactions, the till's level.
void SummariseLooting(std::ostream& out);

}  // namespace brio::app
