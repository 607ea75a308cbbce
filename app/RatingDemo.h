#pragma once
// The venue rating of the demo level, over the bake stations (the skinnable
// machines), with the customer counter of every venue present.

#include <iosfwd>

namespace engine {
class World;
}

namespace brio::app {

void CreateRatingContent(engine::World& world, std::ostream& out);
void BuildRatingLevel();
void ObserveRating(std::ostream& out);
void SummariseRating(std::ostream& out);

}  // namespace brio::app
