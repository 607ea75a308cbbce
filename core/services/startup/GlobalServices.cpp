/*
 * Brings up the long-lived services by cloning templates, after the remote configuration has had
 * its chance to change the authored values. Configuration trouble is logged and passed over,
 * whereas an empty template reference throws out of Init and stops the spawning there. Since core_
 * is assigned last, it also serves as the mark that start-up has completed.
 */
#include "core/services/startup/GlobalServices.h"

#include <exception>

#include "core/remote/ServiceRemoteConfig.h"
#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/Errors.h"
#include "engine/World.h"

namespace Core::Services {

void GlobalServices::Init() {
  if (core_) return;
  InitConfig();
  if (engine::Application::IsDevelopmentBuild()) SpawnServices(debug);
  SpawnServices(global);
  core_ = Spawn(core);
}

void GlobalServices::InitConfig() {
  ::Core::RemoteConfig::ServiceRemoteConfig* remote = config.TryGet();
  if (remote == nullptr) {
    engine::Console::LogError("GlobalServices has no remote configuration; the authored values apply", this);
    return;
  }
  // The remote values only refine the authored ones: the game starts without them.
  try {
    // Init logs a failed pull itself; the catch here covers what escapes it, such as an exception
    // thrown during registration.
    remote->Init();
  } catch (const std::exception& e) {
    engine::Console::LogException(e, remote);
  }
}

void GlobalServices::SpawnServices(const std::vector<engine::Ref<engine::Object>>& templates) {
  for (const auto& t : templates) Spawn(t);
}

engine::Object* GlobalServices::Spawn(const engine::Ref<engine::Object>& original) {
  engine::Object* source = original.Get();
  if (source == nullptr) throw engine::InvalidOperationError("GlobalServices: a service template is none");
  engine::World& world = engine::World::Get();
  engine::Object* copy = world.Instantiate(source);
  copy->SetName("~ " + source->Name() + " ~");
  world.KeepAcrossLoads(copy);
  return copy;
}

}  // namespace Core::Services
