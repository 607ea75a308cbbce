#pragma once
// ServiceConveyorTextureScroller: moves the main texture offset of every listed
// material by dir per second of scaled time, so belts seem to run. The
// materials are shared assets: when the application quits every offset goes
// back to (0, 0), so nothing of the scrolling stays in them.

#include <vector>

#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"

namespace World::Conveyor {

class ServiceConveyorTextureScroller : public engine::Component {
  BRIO_COMPONENT(ServiceConveyorTextureScroller, engine::Component)

 public:
  std::vector<engine::Ref<engine::Material>> scrollable;
  engine::Vector2 dir{0.f, 0.f};
  BRIO_FIELDS(scrollable, dir)

  void Scroll(float deltaTime);

 protected:
  void OnUpdate() override;
  void OnApplicationQuit() override;
};

}  // namespace World::Conveyor
