#pragma once
// The food court of the demo's second level (off to the side at x = 200): a
// store shelf with wait points, an eatery counter with cafe seats, one vending
// machine of each family, a food belt with seats and a restaurant with tables
// and its dish bot. The store, the eatery and the belt pay at one generic
// cashbox with a hired cashier; the machines have hired operators. Workers
// stock the shelf, the counter, the belt's piles and the restaurant's tables
// from the bake line (app/StockingDemo.h); the dish bot unloads at the dish
// wash. The player walks round the court's money piles and loots them: at
// once when it came from another level in this run (it starts at the
// court's door), after the cafe's route when the run starts in this level.

#include <iosfwd>
#include <utility>
#include <vector>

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

// Goods kinds, customer templates, nodes, boosters and the coin kind.
void CreateFoodCourtContent(engine::World& world, std::ostream& out);
// Inside a level's build function; builds only in the level named "Bakery".
void BuildFoodCourtLevel(const char* scene);
// After each frame.
void ObserveFoodCourt(std::ostream& out);
// At the end of the run.
void SummariseFoodCourt(std::ostream& out);
// True in the court's level when the run came there from another level: the
// court walks the player, not the cafe's route.
bool FoodCourtWalksThePlayer();
// The kinds the workers stock the court with, and the piles they stock with
// each (none outside the court's level).
std::vector<Customers::Common::GoodsDefinition*> FoodCourtGoods();
std::vector<std::pair<World::Stacking::ModelStackableBatch*, Customers::Common::GoodsDefinition*>> FoodCourtShelves();

}  // namespace brio::app
