#pragma once
// The VIP lounge of the demo level, beside the counter at the end of the
// player's route (app/DemoRoute.h): one arrival cell at (7.5, 0, 2.4), close
// to where the player ends its route, a door behind it and the cell's money
// pile. The lounge opens once the level is ready and its first guest comes
// half a second later; later guests 8 to 12 s after the one before has gone.
// A guest asks for 1 or 2 cakes glazed (baked twice). Once its route has
// passed the counter, the player takes from the lounge's pantry the glazed
// cakes that a guest near it still misses, and hands them over by standing in
// the guest's area. The very first guest of the data folder is
// filmed by the lounge's camera shot; later runs show none.

#include <iosfwd>

namespace engine {
class World;
}

namespace brio::app {

void CreateVipContent(engine::World& world, std::ostream& out);
void BuildVipLevel();
void ObserveVip(std::ostream& out);
void SummariseVip(std::ostream& out);

}  // namespace brio::app
