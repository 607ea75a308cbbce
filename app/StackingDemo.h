#pragma once
// The goods part of the demo level: a shelf pile filled by its progression
// spawner and the prewarm, an empty counter pile, a hide area between them, and
// the player's carried stack, which the player's route (app/PlayerDemo.h)
// takes from the shelf's give area to the counter's take area and back along
// app/DemoRoute.h, with the stack booster started for part of it.

#include <iosfwd>

namespace engine {
class Object;
class World;
}

namespace brio::app {

// The goods kinds, the booster and the nodes; reports go to `out`.
void CreateStackingContent(engine::World& world, std::ostream& out);
// Inside a level's build function.
void BuildStackingLevel();
// The player's carried stack, on `player`.
void EquipCarriedStack(engine::Object* player);
// After each frame: reports the goods as the player's route goes on.
void ObserveStacking(std::ostream& out);
// At the end of the run: both piles and what the player carried.
void SummariseStacking(std::ostream& out);

}  // namespace brio::app
