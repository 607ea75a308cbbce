#pragma once
// GlobalServices: the authored list of the services that live for the whole
// run. Init (once per process; later calls do nothing while Core lives) makes
// the remote configuration ready, then spawns, in this order, the debug
// templates (development builds only), the global templates in list order and
// last the core template, whose copy is kept in Core. Each copy is named
// "~ " + template name + " ~" and kept across scene loads. A copy's services
// register while it is spawned, so the spawn order is the registration order:
// a service must come after every service it resolves during its creation (the
// splash before the scene manager), and the scene manager, which starts the
// first level load, after every service the level needs.
//
// A remote configuration that fails to initialise is logged and start-up goes
// on with the authored values: a bad remote payload must never keep the game
// from starting.

#include <string>
#include <vector>

#include "engine/Asset.h"
#include "engine/Object.h"
#include "engine/Ref.h"

namespace Core::RemoteConfig {
class ServiceRemoteConfig;
}

namespace Core::Services {

class GlobalServices : public engine::Asset {
  BRIO_ASSET(GlobalServices)

 public:
  engine::Ref<engine::Object> core;
  engine::Ref<Core::RemoteConfig::ServiceRemoteConfig> config;
  std::vector<engine::Ref<engine::Object>> global;
  std::vector<engine::Ref<engine::Object>> debug;

  void Init();

  // The spawned copy of `core`: none until Init has run in this process.
  engine::Object* Core() const { return core_.TryGet(); }

  static void SpawnServices(const std::vector<engine::Ref<engine::Object>>& templates);
  // A copy of the template named "~ " + its name + " ~", kept across loads.
  static engine::Object* Spawn(const engine::Ref<engine::Object>& original);

 private:
  void InitConfig();

  engine::Ref<engine::Object> core_;
};

}  // namespace Core::Services
