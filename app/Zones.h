#pragma once
// The demo level's zones: a toggle area, a serve zone, a locked trigger and a
// carrier with a trigger invoker that walks through them once the level is
// ready, and one priced level shown against a partly filled account.

#include <iosfwd>

namespace engine {
class World;
}

namespace brio::app::zones {

// At boot: the currencies, the locked trigger's nodes, where reports go.
void CreateAssets(engine::World& world, std::ostream& out);
// Inside each level scene's build.
void BuildLevel();
// After each frame.
void Observe(std::ostream& out);
// At the end of the run: the reports counted per area.
void Summarise(std::ostream& out);

}  // namespace brio::app::zones
