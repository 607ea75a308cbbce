#pragma once
// The drive-through lane of the demo level (off to the side at x = 160): an
// entry road along +x to the window, an exit road on from it, two car
// templates, a hired cashier and a window pile that the workers stock from
// the bake line (app/StockingDemo.h). Beside it, 10 m along +z, the courier
// lane: two rider templates, a hired cashier, a pile of cakes the workers
// stock from their own branch of the line, and items priced from the window's
// node table (two of its three rows unlocked).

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

void CreateDriveContent(engine::World& world, std::ostream& out);
void BuildDriveLevel();
void ObserveDrive(std::ostream& out);
void SummariseDrive(std::ostream& out);
// What the workers stock the window with, and its pile (none outside a level).
Customers::Common::GoodsDefinition* DriveGoods();
World::Stacking::ModelStackableBatch* DriveWindowPile();
// Likewise for the courier lane's window.
Customers::Common::GoodsDefinition* CourierGoods();
World::Stacking::ModelStackableBatch* CourierWindowPile();

}  // namespace brio::app
