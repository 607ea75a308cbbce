#pragma once
// The demo level's zones: a toggle area, the till's serve zone and a locked
// trigger along the player's route (app/DemoRoute.h), the player's invoker
// side, and one priced level shown against a partly filled account.

#include <iosfwd>

namespace engine {
class Object;
class World;
}

namespace brio::app::zones {

// At boot: the currencies, the locked trigger's nodes, where reports go.
void CreateAssets(engine::World& world, std::ostream& out);
// Inside each level scene's build.
void BuildLevel();
// The player's part in the zones: its toggle binding and trigger invoker, and
// a report of its working pose. The player's view model must be on `player`.
void EquipPlayer(engine::Object* player);
// After each frame.
void Observe(std::ostream& out);
// At the end of the run: the reports counted per area.
void Summarise(std::ostream& out);

}  // namespace brio::app::zones
