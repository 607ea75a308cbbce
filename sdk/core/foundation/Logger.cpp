/*
 * Holds the process-wide logger factory and the fallback logger that writes to the engine console.
 * Callers get loggers through LoggerFactory::Create, which asks whichever factory is installed at
 * that moment; a fallback factory is there from the start. One mutex guards the factory pointer,
 * and is not held while a factory creates a logger.
 */
#include "sdk/core/foundation/Logger.h"

#include <mutex>
#include <utility>

#include "engine/Console.h"
#include "engine/Errors.h"
#include "sdk/core/foundation/Exceptions.h"

namespace Zephyr::Sdk::Logging {

LogLevels ToFlag(LogLevel level) {
  switch (level) {
    case LogLevel::Trace: return LogLevels::Trace;
    case LogLevel::Info: return LogLevels::Info;
    case LogLevel::Warning: return LogLevels::Warning;
    case LogLevel::Error: return LogLevels::Error;
  }
  // Reached only by a value cast from outside the four levels. Includes throws for it too, while
  // ToString gives its number.
  throw engine::ArgumentOutOfRangeError("logLevel");
}

bool Includes(LogLevels levels, LogLevel level) { return (levels & ToFlag(level)) != LogLevels::Nothing; }

std::string ToString(LogLevel level) {
  switch (level) {
    case LogLevel::Trace: return "Trace";
    case LogLevel::Info: return "Info";
    case LogLevel::Warning: return "Warning";
    case LogLevel::Error: return "Error";
  }
  return std::to_string(static_cast<int>(level));
}

// With a message, the level picks the console type, Trace and Info both becoming Log, and an
// exception adds its full text on a new line. Without one, only the exception's own message is
// written, as type Exception whatever the level. With neither, nothing is written.
void FallbackLogger::Log(LogLevel level, std::string_view message, const engine::Instance*,
                         std::exception_ptr exception, const CallSite&) {
  if (!message.empty()) {
    engine::LogType type = level == LogLevel::Error     ? engine::LogType::Error
                           : level == LogLevel::Warning ? engine::LogType::Warning
                                                        : engine::LogType::Log;
    if (exception) {
      engine::Console::Write(type, std::string(message) + "\n" + Foundation::ExceptionFullText(exception));
    } else {
      engine::Console::Write(type, message);
    }
  } else if (exception) {
    engine::Console::Write(engine::LogType::Exception, Foundation::ExceptionMessage(exception));
  }
}

std::shared_ptr<ILogger> FallbackLoggerFactory::Create(std::string_view) { return std::make_shared<FallbackLogger>(); }

namespace {
struct FactoryState {
  std::mutex mutex;
  std::shared_ptr<ILoggerFactory> instance = std::make_shared<FallbackLoggerFactory>();
};
FactoryState& State() {
  static FactoryState* state = new FactoryState();  // outlives every static that logs at exit
  return *state;
}
}  // namespace

// Returns a shared pointer by value, so the factory stays alive for the caller even if SetInstance
// replaces it.
std::shared_ptr<ILoggerFactory> LoggerFactory::Instance() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.instance;
}

void LoggerFactory::SetInstance(std::shared_ptr<ILoggerFactory> factory) {
  if (!factory) factory = std::make_shared<FallbackLoggerFactory>();
  // Declared outside the locked block so that it is destroyed after the mutex is released.
  std::shared_ptr<ILoggerFactory> old;
  auto& s = State();
  {
    std::lock_guard lock(s.mutex);
    old = std::exchange(s.instance, std::move(factory));
  }
  // `old` dies outside the lock: a stream factory joins its workers then.
}

// The temporary from Instance keeps the factory alive during the call, and the lock is already
// free, so a factory may use LoggerFactory itself while creating a logger.
std::shared_ptr<ILogger> LoggerFactory::Create(std::string_view category) { return Instance()->Create(category); }

}  // namespace Zephyr::Sdk::Logging
