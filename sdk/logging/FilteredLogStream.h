#pragma once
// The stream every stream logger writes to. It queues messages until it is
// initialised, then routes each by the logger config's filter to the regular
// outputs or to the outputs for discarded messages, whose workers push them in
// batches. Log may be called from any thread; configuration happens on the main thread.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "sdk/config/ConfigHandle.h"
#include "sdk/logging/AsyncMessageProcessor.h"
#include "sdk/logging/LogMessage.h"
#include "sdk/logging/LogOutput.h"
#include "sdk/logging/LoggerConfig.h"

namespace Zephyr::Sdk::Logging {

class ILogStream {
 public:
  virtual ~ILogStream() = default;
  virtual void Log(LogMessage message) = 0;
};

class FilteredLogStream final : public ILogStream {
 public:
  FilteredLogStream(std::shared_ptr<Configuration::IConfigHandle<LoggerConfig>> configHandle,
                    std::vector<std::shared_ptr<ILogOutput>> outputs);
  ~FilteredLogStream() override;
  FilteredLogStream(const FilteredLogStream&) = delete;

  // Initialises the outputs (an unusable one is dropped), starts the workers and
  // processes the messages queued so far, in order. When an output fails
  // otherwise, the stream falls back to the console (the queue included) and the
  // failure is rethrown.
  void Initialize();
  void Log(LogMessage message) override;
  // Flushes what the workers hold and joins them; later messages go straight to the console.
  void Shutdown();

  bool IsInitialized() const { return _state.load() == State::Running; }
  std::shared_ptr<const LoggerConfig> CurrentConfig() const;
  const LogOutputList& RegularOutputs() const { return *_logOutputs; }
  const LogOutputList& DiscardedOutputs() const { return _discardedLogProcessor->LogOutputs(); }
  ILogger& OwnLogger() { return *_logger; }

 private:
  enum class State { NotInitialized, Running, ConsoleOnly };
  void UpdateConfigAndFilter();
  void DoLog(LogMessage& message, bool currentStackUsable);
  void CaptureStack(LogMessage& message, const LoggerConfig& config) const;
  void ToConsole(const LogMessage& message, bool currentStackUsable) const;
  void DrainTo(bool console);

  std::shared_ptr<Configuration::IConfigHandle<LoggerConfig>> _configHandle;
  std::shared_ptr<LogOutputList> _logOutputs;
  std::atomic<bool> _debugLoggedInfoAboutMessagesBeforeInit{false};
  std::mutex _queueMutex;
  std::deque<LogMessage> _beforeInitializationMessages;
  std::atomic<State> _state{State::NotInitialized};
  mutable std::mutex _configMutex;
  std::shared_ptr<const LoggerConfig> _config;  // filter, stack options and prefix of the adopted config
  std::shared_ptr<ILogger> _logger;             // category "Zephyr.Sdk.Logging.FilteredLogStream", on this stream
  std::unique_ptr<AsyncMessageProcessor> _regularLogProcessor;
  std::unique_ptr<AsyncMessageProcessor> _discardedLogProcessor;
};

}  // namespace Zephyr::Sdk::Logging
