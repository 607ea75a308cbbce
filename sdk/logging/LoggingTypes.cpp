/*
 * Registers the logging classes once per process, so that outputs can be found by their interface
 * and LoggerConfig can be had through a handle.
 */
#include "sdk/logging/LoggingTypes.h"

#include <mutex>

#include "sdk/config/Config.h"
#include "sdk/config/ConfigIds.h"
#include "sdk/config/ConfigurationTypes.h"
#include "sdk/logging/ConsoleLogOutput.h"
#include "sdk/logging/LoggerConfig.h"

namespace Zephyr::Sdk::Logging {

void RegisterLoggingTypes() {
  static std::once_flag once;
  // If a registration throws, the flag stays unset and the next call runs the whole list again.
  std::call_once(once, [] {
    using Foundation::ReflectionUtility;
    Configuration::RegisterConfigurationTypes();
    ReflectionUtility::RegisterInterface<ILogOutput>("Zephyr.Sdk.Logging.ILogOutput");
    Configuration::RegisterConfig<LoggerConfig>(
        std::string(LoggerConfig::kFullTypeName),
        Configuration::ConfigAttribute(std::string(Configuration::ConfigIds::Logger)).Tab("ZEPHYR/Logging"));
    // CreateLogOutputs can fill this handle parameter because LoggerConfig is registered as a
    // config.
    ReflectionUtility::Register<ConsoleLogOutput, ILogOutput>(std::string(ConsoleLogOutput::kFullTypeName))
        .Constructor<std::shared_ptr<Configuration::IConfigHandle<LoggerConfig>>>();
  });
}

}  // namespace Zephyr::Sdk::Logging
