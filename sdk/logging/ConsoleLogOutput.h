#pragma once
// The system's log output: writes each message to the engine console, with the
// category prefix when the logger config asks for it.

#include <memory>
#include <mutex>

#include "sdk/config/ConfigHandle.h"
#include "sdk/logging/LogOutput.h"
#include "sdk/logging/LoggerConfig.h"

namespace Zephyr::Sdk::Logging {

class ConsoleLogOutput final : public ILogOutput {
 public:
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Logging.ConsoleLogOutput";

  // Adopts every new logger config as soon as it is available.
  explicit ConsoleLogOutput(std::shared_ptr<Configuration::IConfigHandle<LoggerConfig>> configHandle);

  void Initialize() override {}
  void Push(const std::vector<LogMessage>& messages) override;

 private:
  // Push runs on a worker while updates come on the main thread.
  struct Current {
    std::mutex mutex;
    std::shared_ptr<const LoggerConfig> config;
  };
  std::shared_ptr<Configuration::IConfigHandle<LoggerConfig>> _configHandle;
  std::shared_ptr<Current> _current = std::make_shared<Current>();
};

}  // namespace Zephyr::Sdk::Logging
