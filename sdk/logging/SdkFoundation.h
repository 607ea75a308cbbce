#pragma once
// The foundation's share of the SDK start: what the start-up runs before
// anything else of the SDK, and what ./run uses to start the typed
// configuration and the SDK logger.

#include <memory>

#include "engine/Task.h"
#include "sdk/config/ConfigService.h"
#include "sdk/logging/StreamLogger.h"

namespace Zephyr::Sdk {

// Installs a stream logger factory over the service and initialises it; loggers
// made from then on are stream loggers. When that fails the fallback factory is
// put back and the failure rethrown.
std::shared_ptr<Logging::StreamLoggerFactory> InstallStreamLoggerFactory(
    std::shared_ptr<Configuration::IConfigService> configService);

// Pins the main thread, takes the application facts afresh, registers the
// foundation's classes, initialises the typed configuration and installs the
// stream logger. A failure is logged and
// rethrown; logging then stays on the console.
engine::Task<> StartFoundationAsync();

}  // namespace Zephyr::Sdk
