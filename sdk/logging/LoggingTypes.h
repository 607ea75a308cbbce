#pragma once
// The registration list of the logging module (after the configuration's).

namespace Zephyr::Sdk::Logging {

void RegisterLoggingTypes();

}  // namespace Zephyr::Sdk::Logging
