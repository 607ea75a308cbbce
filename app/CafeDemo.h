#pragma once
// The cafe of the demo level (off to the side at x = 100): a cashbox whose
// goods pile the workers stock from the bake line (app/StockingDemo.h) and
// the player tops up with cakes from the line's tray (app/PlayerDemo.h), a
// queue along +z, four seats with their garbage and tips piles, two spawn
// points, a hired cashier, the happiness service and bar, and the cleaner bot
// with its booster started for part of the run. The money stays in its piles
// for the player. A walkway lies on the player's route (app/DemoRoute.h),
// which the player rides once the player demo has built it.

#include <iosfwd>

namespace engine {
class World;
}
namespace Customers::Common {
class GoodsDefinition;
}
namespace World::Stacking {
class ModelStackableBatch;
}

namespace brio::app {

// Goods kinds, the customer template, nodes, boosters and the coin kind.
void CreateCafeContent(engine::World& world, std::ostream& out);
// Inside a level's build function.
void BuildCafeLevel();
// After each frame: the customers' visits and the booster.
void ObserveCafe(std::ostream& out);
// At the end of the run.
void SummariseCafe(std::ostream& out);
// Cafe customers who paid at the till so far.
int CafeServed();
// What the workers stock the cafe with, and its goods pile (none outside a level).
Customers::Common::GoodsDefinition* CafeGoods();
World::Stacking::ModelStackableBatch* CafeGoodsPile();

}  // namespace brio::app
