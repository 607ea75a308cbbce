#pragma once
// Loggers on a log stream, and the factory the SDK start-up installs once the
// typed configuration runs.

#include <memory>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "sdk/config/ConfigService.h"
#include "sdk/core/foundation/Logger.h"
#include "sdk/logging/FilteredLogStream.h"

namespace Zephyr::Sdk::Logging {

class StreamLogger final : public ILogger {
 public:
  StreamLogger(std::shared_ptr<ILogStream> stream, std::string_view category);
  void Log(LogLevel level, std::string_view message, const engine::Instance* context, std::exception_ptr exception,
           const CallSite& where = CallSite::Current()) override;
  const std::vector<std::string>& SourceCategories() const { return *_sourceCategories; }

 private:
  std::shared_ptr<ILogStream> _logStream;
  std::shared_ptr<const std::vector<std::string>> _sourceCategories;
};

class StreamLoggerFactory final : public ILoggerFactory, public std::enable_shared_from_this<StreamLoggerFactory> {
 public:
  // Takes a handle on LoggerConfig and creates every registered log output;
  // ArgumentNullException for no service.
  explicit StreamLoggerFactory(std::shared_ptr<Configuration::IConfigService> configService);
  ~StreamLoggerFactory() override;

  std::shared_ptr<ILogger> Create(std::string_view category) override;
  // Initialises the stream; the workers stop and are joined at application quit.
  void Initialize();
  void Shutdown();
  const std::shared_ptr<FilteredLogStream>& Stream() const { return _filteredLogStream; }

 private:
  std::shared_ptr<FilteredLogStream> _filteredLogStream;
  std::shared_ptr<Configuration::IConfigService> _configService;
  engine::Application::ListenerId _quitListener = 0;
};

// The outputs a factory makes: per class, a constructor taking the config
// service, else the one with the most config-handle parameters, else none.
std::vector<std::shared_ptr<ILogOutput>> CreateLogOutputs(const std::shared_ptr<Configuration::IConfigService>& configService);

}  // namespace Zephyr::Sdk::Logging
