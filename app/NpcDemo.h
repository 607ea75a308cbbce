#pragma once
// The decorative NPCs of the demo level (off to the side at x = 200): two
// spawn points, a dialogue point, a chair, an idle point and a route, the four
// requests, and the settings chosen by a rating node.

#include <iosfwd>

namespace engine {
class World;
}

namespace brio::app {

void CreateNpcContent(engine::World& world, std::ostream& out);
void BuildNpcLevel();
void ObserveNpc(std::ostream& out);
void SummariseNpc(std::ostream& out);

}  // namespace brio::app
