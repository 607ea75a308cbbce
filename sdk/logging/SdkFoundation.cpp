/*
 * Brings up the typed configuration and then the stream logger, which is built on the config
 * service; a failure on the way is logged and rethrown.
 */
#include "sdk/logging/SdkFoundation.h"

#include "sdk/config/Config.h"
#include "sdk/core/foundation/ApplicationInfo.h"
#include "sdk/core/foundation/ThreadInfo.h"
#include "sdk/logging/LoggingTypes.h"

namespace Zephyr::Sdk {

std::shared_ptr<Logging::StreamLoggerFactory> InstallStreamLoggerFactory(
    std::shared_ptr<Configuration::IConfigService> configService) {
  auto factory = std::make_shared<Logging::StreamLoggerFactory>(std::move(configService));
  // Set before Initialize, so loggers made while it runs already come from this factory; the catch
  // takes it out again.
  Logging::LoggerFactory::SetInstance(factory);
  try {
    factory->Initialize();
  } catch (...) {
    Logging::LoggerFactory::SetInstance(nullptr);
    throw;
  }
  return factory;
}

engine::Task<> StartFoundationAsync() {
  Foundation::ThreadInfo::PinMainThread();
  Foundation::ApplicationInfo::Refresh();  // a new start may run on other folders
  Logging::RegisterLoggingTypes();
  try {
    auto init = Configuration::Config::Initialize();
    co_await init;
    InstallStreamLoggerFactory(Configuration::Config::Service());
  } catch (...) {
    // A failed install has already put the fallback factory back by now, so this message does not
    // depend on the stream.
    Logging::LoggerFactory::Create("Zephyr.Sdk.Foundation")
        ->LogError("The SDK foundation failed to start.", std::current_exception());
    throw;
  }
  Logging::LoggerFactory::Create("Zephyr.Sdk.Foundation")->LogInfo("SDK foundation started.");
}

}  // namespace Zephyr::Sdk
