/*
 * Push writes batches with the latest logger config, which a subscription on the config handle
 * replaces under a shared mutex.
 */
#include "sdk/logging/ConsoleLogOutput.h"

#include "sdk/logging/ConsoleFormatting.h"

namespace Zephyr::Sdk::Logging {

ConsoleLogOutput::ConsoleLogOutput(std::shared_ptr<Configuration::IConfigHandle<LoggerConfig>> configHandle)
    : _configHandle(std::move(configHandle)) {
  if (!_configHandle) throw Foundation::ArgumentNullException("configHandle");
  _current->config = _configHandle->ConfigPtr();
  // The handle owns this subscription and lives as long as the output.
  auto* handle = _configHandle.get();
  // Held weakly, so a handle that outlives this output finds nothing to update.
  std::weak_ptr<Current> current = _current;
  _configHandle->AddUpdateAvailable([handle, current] {
    handle->UpdateConfig();
    if (auto c = current.lock()) {
      std::lock_guard lock(c->mutex);
      c->config = handle->ConfigPtr();
    }
  });
}

void ConsoleLogOutput::Push(const std::vector<LogMessage>& messages) {
  // Taken once per batch: all its messages share one config, and the lock is free during console
  // writes.
  std::shared_ptr<const LoggerConfig> config;
  {
    std::lock_guard lock(_current->mutex);
    config = _current->config;
  }
  for (const LogMessage& m : messages) WriteToConsole(m, false, config->PrefixLogMessageWithItsCategory);
}

}  // namespace Zephyr::Sdk::Logging
