#pragma once
// The food court of the demo's second level (off to the side at x = 200): a
// store shelf with wait points, an eatery counter with cafe seats, one vending
// machine of each family, a food belt with seats and a restaurant with tables
// and its dish bot. The store, the eatery and the belt pay at one generic
// cashbox with a hired cashier; the machines have hired operators. Stand-ins
// for the workers keep the shelves, the counter, the belt's piles and the
// tables fed and empty the dish bot at its drop point; a host, a stand-in for
// the player, walks over the money piles to collect them.

#include <iosfwd>

namespace engine {
class World;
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

}  // namespace brio::app
