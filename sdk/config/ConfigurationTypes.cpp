/*
 * Enters the configuration module's interfaces, its built-in implementations and the remote
 * patching config in the reflection registry under their full names, once per process.
 */
#include "sdk/config/ConfigurationTypes.h"

#include <mutex>

#include "sdk/config/Config.h"
#include "sdk/config/ConfigIds.h"
#include "sdk/config/Patching.h"
#include "sdk/config/Serialization.h"

namespace Zephyr::Sdk::Configuration {

void RegisterConfigurationTypes() {
  static std::once_flag once;
  // call_once also makes a concurrent second caller wait until the first has finished, so each
  // caller returns with the list complete. If a registration throws, the flag stays unset and the
  // next call runs the list again from the top.
  std::call_once(once, [] {
    using Foundation::ReflectionUtility;
    ReflectionUtility::RegisterInterface<IConfigSerializationExtension>(
        "Zephyr.Sdk.Configuration.IConfigSerializationExtension");
    ReflectionUtility::RegisterInterface<IPatchSource>("Zephyr.Sdk.Configuration.IPatchSource");
    ReflectionUtility::RegisterInterface<IPatchOperation>("Zephyr.Sdk.Configuration.IPatchOperation");
    ReflectionUtility::Register<BuiltInSerializationRules, IConfigSerializationExtension>(
        "Zephyr.Sdk.Configuration.BuiltInSerializationRules");
    ReflectionUtility::Register<MergePatchOperation, IPatchOperation>("Zephyr.Sdk.Configuration.MergePatchOperation");
    RegisterConfig<PatchingConfig>(std::string(PatchingConfig::kFullTypeName),
                                   ConfigAttribute(std::string(ConfigIds::Patching))
                                       .CreatableManually(false)
                                       .Tab("ZEPHYR/Configuration/Remote Patching"));
  });
}

}  // namespace Zephyr::Sdk::Configuration
