#include "sdk/logging/FilteredLogStream.h"

#include "engine/Console.h"
#include "sdk/core/foundation/Format.h"
#include "sdk/core/foundation/ReflectionUtility.h"
#include "sdk/logging/ConsoleFormatting.h"
#include "sdk/logging/StreamLogger.h"

namespace Zephyr::Sdk::Logging {

FilteredLogStream::FilteredLogStream(std::shared_ptr<Configuration::IConfigHandle<LoggerConfig>> configHandle,
                                     std::vector<std::shared_ptr<ILogOutput>> outputs)
    : _configHandle(std::move(configHandle)), _logOutputs(std::make_shared<LogOutputList>(std::move(outputs))) {
  // The stream's own logger must not keep the stream alive.
  _logger = std::make_shared<StreamLogger>(std::shared_ptr<ILogStream>(std::shared_ptr<void>(), this),
                                           "Zephyr.Sdk.Logging.FilteredLogStream");
  _regularLogProcessor = std::make_unique<AsyncMessageProcessor>(_logOutputs, _logger.get());
  _discardedLogProcessor = std::make_unique<AsyncMessageProcessor>(nullptr, _logger.get());
  _configHandle->AddUpdateAvailable([this] { UpdateConfigAndFilter(); });
  UpdateConfigAndFilter();
}

FilteredLogStream::~FilteredLogStream() { Shutdown(); }

std::shared_ptr<const LoggerConfig> FilteredLogStream::CurrentConfig() const {
  std::lock_guard lock(_configMutex);
  return _config;
}

void FilteredLogStream::UpdateConfigAndFilter() {
  _configHandle->UpdateConfig();
  std::shared_ptr<const LoggerConfig> config = _configHandle->ConfigPtr();
  LogOutputList::List discarded;
  for (const auto& output : *_logOutputs->Snapshot()) {
    const Foundation::TypeInfo* exact = Foundation::ReflectionUtility::GetTypeOf(*output);
    for (const auto& listed : config->OutputsForDiscardedLogs)
      if (exact != nullptr && listed.Type() == exact) {
        discarded.push_back(output);
        break;
      }
  }
  _discardedLogProcessor->LogOutputs().Replace(std::move(discarded));
  std::lock_guard lock(_configMutex);
  _config = std::move(config);
}

void FilteredLogStream::CaptureStack(LogMessage& message, const LoggerConfig& config) const {
  if (Includes(config.StackTraceOptions.LogLevelsWithStackTrace, message.Level()))
    message.SetStackTrace(CaptureStackTrace(message.Where(), config.StackTraceOptions.EnableFileInfo));
}

void FilteredLogStream::ToConsole(const LogMessage& message, bool currentStackUsable) const {
  auto config = CurrentConfig();
  WriteToConsole(message, currentStackUsable, config->PrefixLogMessageWithItsCategory);
}

void FilteredLogStream::DoLog(LogMessage& message, bool currentStackUsable) {
  if (_logOutputs->Empty()) {
    ToConsole(message, currentStackUsable);
    return;
  }
  auto config = CurrentConfig();
  bool discarded = config->LogFilter.IsDiscarded(message);
  AsyncMessageProcessor& processor = discarded ? *_discardedLogProcessor : *_regularLogProcessor;
  if (!processor.HasOutputs()) return;
  if (currentStackUsable) CaptureStack(message, *config);
  // A processor that has stopped (the application is quitting) no longer takes
  // messages; they are written at once instead.
  if (!processor.Add(std::move(message))) ToConsole(message, false);
}

void FilteredLogStream::Log(LogMessage message) {
  State state = _state.load();
  if (state == State::Running) {
    DoLog(message, true);
    return;
  }
  if (state == State::ConsoleOnly) {
    ToConsole(message, true);
    return;
  }
  std::unique_lock lock(_queueMutex);
  state = _state.load();
  if (state != State::NotInitialized) {
    // The queue was drained meanwhile; this message comes after all of it.
    lock.unlock();
    Log(std::move(message));
    return;
  }
  // Invalid levels fail here, in the caller's Log, like the filter would.
  (void)ToFlag(message.Level());
  if (!_debugLoggedInfoAboutMessagesBeforeInit.exchange(true))
    engine::Console::Log("Logging before initialization, the logs will be processed after the log factory is initialized.");
  CaptureStack(message, *CurrentConfig());
  _beforeInitializationMessages.push_back(std::move(message));
}

// Processes the queue in order and switches state with the queue's lock held, so
// that no message can be left behind in it.
void FilteredLogStream::DrainTo(bool console) {
  std::lock_guard lock(_queueMutex);
  while (!_beforeInitializationMessages.empty()) {
    LogMessage& next = _beforeInitializationMessages.front();
    try {
      if (console) ToConsole(next, false);
      else DoLog(next, false);
    } catch (const std::exception& e) {
      engine::Console::LogException(e);  // this message is lost, the rest still goes
    }
    _beforeInitializationMessages.pop_front();
  }
  _state.store(console ? State::ConsoleOnly : State::Running);
}

void FilteredLogStream::Initialize() {
  if (_state.load() != State::NotInitialized) return;
  try {
    auto outputs = _logOutputs->Snapshot();
    for (std::size_t i = outputs->size(); i-- > 0;) {
      const auto& output = (*outputs)[i];
      const ILogOutput& target = *output;
      try {
        output->Initialize();
      } catch (const LogOutputUnusableException&) {
        _logger->LogError("Cannot initialize log output of type " +
                              Foundation::ReflectionUtility::FullNameOf(typeid(target)),
                          std::current_exception());
        _logOutputs->Remove(output.get());
      }
    }
  } catch (...) {
    DrainTo(true);
    throw;
  }
  UpdateConfigAndFilter();  // outputs may have been removed
  _regularLogProcessor->StartProcessing();
  _discardedLogProcessor->StartProcessing();
  DrainTo(false);
}

void FilteredLogStream::Shutdown() {
  if (_state.load() == State::NotInitialized) DrainTo(true);
  _state.store(State::ConsoleOnly);
  // Messages added before this point are flushed by Stop; later ones are refused
  // by the processors and written at once.
  _regularLogProcessor->Stop();
  _discardedLogProcessor->Stop();
}

}  // namespace Zephyr::Sdk::Logging
