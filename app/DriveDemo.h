#pragma once
// The drive-through lane of the demo level (off to the side at x = 160): an
// entry road along +x to the window, an exit road on from it, two car
// templates, a hired cashier and a window pile that a feeder tops up with
// baked cakes (a stand-in for the workers). Beside it, 10 m along +z, the
// courier lane: two rider templates, a hired cashier, its own fed pile, and
// items priced from the window's node table (two of its three rows unlocked).

#include <iosfwd>

namespace engine {
class World;
}

namespace brio::app {

void CreateDriveContent(engine::World& world, std::ostream& out);
void BuildDriveLevel();
void ObserveDrive(std::ostream& out);
void SummariseDrive(std::ostream& out);

}  // namespace brio::app
