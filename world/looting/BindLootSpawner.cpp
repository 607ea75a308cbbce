/*
 * Drops `amount` loose items around its own position on each command; an amount of 0 or less drops
 * none.
 */
#include "world/looting/BindLootSpawner.h"

#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Random.h"

namespace World::Looting {

void BindLootSpawner::OnCommand() {
  LootableDefinition* kind = loot.TryGet();
  if (kind == nullptr) {
    engine::Console::LogWarning("BindLootSpawner has no currency to drop", this);
    return;
  }
  const engine::Vector3 at = Tf().Position();
  for (int i = 0; i < amount; ++i) {
    const engine::Vector3 r = engine::Random::InsideUnitSphere();
    // Dropping y and normalising turns (0.3, 0.8, 0.4) into (0.6, 0, 0.8).
    const engine::Vector3 d = engine::Vectors::Normalize(engine::Vector3(r.x, 0.f, r.z));
    kind->Spawn(at, at + d);
  }
}

}  // namespace World::Looting
