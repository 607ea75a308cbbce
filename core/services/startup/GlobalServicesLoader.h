#pragma once
// GlobalServicesLoader: sits in the first scene and, on creation, brings up the
// global services of its asset. Loaders in later scenes find them up already.

#include "core/services/startup/GlobalServices.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace Core::Services {

class GlobalServicesLoader : public engine::Component {
  BRIO_COMPONENT(GlobalServicesLoader, engine::Component)

 public:
  engine::Ref<GlobalServices> services;
  BRIO_FIELDS(services)

 protected:
  void OnCreate() override { services->Init(); }
};

}  // namespace Core::Services
