#pragma once
// The typed configuration facade. Start it once (the SDK start-up does) and ask
// it for live handles:
//
//   auto handle = Config::GetHandle<LoggerConfig>();
//   handle->AddUpdateAvailable([h = handle.get()] { h->UpdateConfig(); });
//   const LoggerConfig& now = handle->Config();
//
// Config classes are registered with RegisterConfig (in a registration list),
// which gives them their catalog id. Main thread only.

#include <memory>
#include <string>

#include "engine/Task.h"
#include "sdk/config/ConfigHandle.h"
#include "sdk/config/ConfigInfo.h"
#include "sdk/config/ConfigService.h"
#include "sdk/config/Serialization.h"
#include "sdk/core/foundation/Event.h"

namespace Zephyr::Sdk::Configuration {

class Config {
 public:
  // Discovers the patch sources, reads the catalog and runs the first update.
  // Returns at once when already initialised.
  static engine::Task<> Initialize();
  static bool IsInitialized();
  static std::shared_ptr<IConfigService> Service();
  // ConfigNotInitializedException when there is no service.
  template <class T>
  static std::shared_ptr<IConfigHandle<T>> GetHandle() {
    auto service = Service();
    if (!service) throw ConfigNotInitializedException();
    return service->GetHandle<T>();
  }
  // Nothing unless initialised.
  static void RequestCatalogUpdate();
  // Shuts the patch sources down and drops the service (also at application quit).
  static void Deinitialize();
  // Raised once after a successful Initialize.
  static Foundation::Event<>& Initialized();
};

// Registers a config class under its full name with its catalog id.
template <DescribedClass T, class... Bases>
Foundation::TypeBuilder<T> RegisterConfig(std::string fullName, ConfigAttribute attribute) {
  auto builder = RegisterSerializable<T, Bases...>(std::move(fullName));
  builder.Attribute(std::move(attribute));
  ConfigClassFacet facet;
  facet.Read = [](const Json* object) -> std::shared_ptr<const void> {
    auto value = std::make_shared<T>();
    if (object != nullptr) ConfigSerializer::Populate(*object, *value);
    return value;
  };
  facet.MakeHandle = [](std::shared_ptr<const void> value) {
    auto handle = std::make_shared<ConfigHandle<T>>(std::static_pointer_cast<const T>(std::move(value)));
    return std::pair<std::shared_ptr<void>, std::shared_ptr<INotifyConfigChanged>>(
        std::static_pointer_cast<void>(std::static_pointer_cast<IConfigHandle<T>>(handle)), handle);
  };
  facet.HandleParameterType = typeid(std::shared_ptr<IConfigHandle<T>>);
  facet.MakeHandleArgument = [](IConfigService& service) -> std::any { return service.GetHandle<T>(); };
  builder.Facet(std::move(facet));
  return builder;
}

}  // namespace Zephyr::Sdk::Configuration
