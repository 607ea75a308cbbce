/*
 * Shifts the texture offset of each live listed material every frame and sets it to zero on quit.
 */
#include "world/conveyor/ServiceConveyorTextureScroller.h"

#include "engine/Time.h"

namespace World::Conveyor {

void ServiceConveyorTextureScroller::OnUpdate() { Scroll(engine::Time::DeltaTime()); }

void ServiceConveyorTextureScroller::Scroll(float deltaTime) {
  // dir is a rate per second: (0, 0.5) at deltaTime 0.1 adds (0, 0.05).
  const engine::Vector2 step = dir * deltaTime;
  for (const auto& ref : scrollable)
    if (engine::Material* m = ref.TryGet()) m->SetMainTextureOffset(m->MainTextureOffset() + step);
}

void ServiceConveyorTextureScroller::OnApplicationQuit() {
  for (const auto& ref : scrollable)
    if (engine::Material* m = ref.TryGet()) m->SetMainTextureOffset({0.f, 0.f});
}

}  // namespace World::Conveyor
