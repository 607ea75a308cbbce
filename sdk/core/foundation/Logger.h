#pragma once
// The SDK's category loggers: the interface every SDK module logs through, the
// factory that makes them, and the fallback loggers that write straight to the
// engine console until the SDK start-up installs its stream logger factory.
// A logger keeps the factory that made it for its whole life.

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "sdk/core/foundation/ReflectionUtility.h"

namespace engine {
class Instance;
}

namespace Zephyr::Sdk::Logging {

// Where a logging call was made. Built from the compiler's builtins, which follow
// default arguments to the caller (clang 14 with this standard library has no
// std::source_location): the convenience forms below record their caller's position.
struct CallSite {
  const char* File = "";
  unsigned Line = 0;
  const char* Function = "";
  static constexpr CallSite Current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                    const char* function = __builtin_FUNCTION()) {
    return CallSite{file, line, function};
  }
};

enum class LogLevel : int { Trace = 0, Info = 1000, Warning = 2000, Error = 3000 };

enum class LogLevels : int { Nothing = 0, Trace = 1, Info = 2, Warning = 4, Error = 8, Everything = -1 };

constexpr LogLevels operator|(LogLevels a, LogLevels b) {
  return static_cast<LogLevels>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr LogLevels operator&(LogLevels a, LogLevels b) {
  return static_cast<LogLevels>(static_cast<int>(a) & static_cast<int>(b));
}

// The flag of a level; any other level value throws the out-of-range error for "logLevel".
LogLevels ToFlag(LogLevel level);
bool Includes(LogLevels levels, LogLevel level);
// "Trace", "Info", ...; the number for a value outside the four.
std::string ToString(LogLevel level);

class ILogger {
 public:
  virtual ~ILogger() = default;

  // `where` is the caller's position; the convenience forms below pass theirs.
  virtual void Log(LogLevel level, std::string_view message, const engine::Instance* context,
                   std::exception_ptr exception,
                   const CallSite& where = CallSite::Current()) = 0;

  void LogTrace(std::string_view message, const CallSite& where = CallSite::Current()) {
    Log(LogLevel::Trace, message, nullptr, nullptr, where);
  }
  void LogInfo(std::string_view message, const CallSite& where = CallSite::Current()) {
    Log(LogLevel::Info, message, nullptr, nullptr, where);
  }
  void LogWarning(std::string_view message, const CallSite& where = CallSite::Current()) {
    Log(LogLevel::Warning, message, nullptr, nullptr, where);
  }
  void LogError(std::string_view message, const CallSite& where = CallSite::Current()) {
    Log(LogLevel::Error, message, nullptr, nullptr, where);
  }
  void LogError(std::exception_ptr exception, const engine::Instance* context = nullptr,
                const CallSite& where = CallSite::Current()) {
    Log(LogLevel::Error, {}, context, std::move(exception), where);
  }
  void LogError(std::string_view message, std::exception_ptr exception,
                const CallSite& where = CallSite::Current()) {
    Log(LogLevel::Error, message, nullptr, std::move(exception), where);
  }
};

// The category of a class: its kFullTypeName when it declares one, else its
// registered full name, else its C++ name with "::" written as ".".
template <class T>
std::string CategoryOf() {
  if constexpr (requires { T::kFullTypeName; }) {
    return std::string(T::kFullTypeName);
  } else {
    return Foundation::ReflectionUtility::FullNameOf(typeid(T));
  }
}

class ILoggerFactory {
 public:
  virtual ~ILoggerFactory() = default;
  virtual std::shared_ptr<ILogger> Create(std::string_view category) = 0;
  template <class T>
  std::shared_ptr<ILogger> Create() {
    return Create(CategoryOf<T>());
  }
  // By an object: the category of its class (the dynamic one when it is polymorphic).
  template <class T>
  std::shared_ptr<ILogger> CreateFor(const T& object) {
    if constexpr (std::is_polymorphic_v<T>) {
      return Create(Foundation::ReflectionUtility::FullNameOf(typeid(object)));
    } else {
      return Create(CategoryOf<T>());
    }
  }
};

// Writes to the engine console at once, unfiltered; the category is not kept.
class FallbackLogger final : public ILogger {
 public:
  void Log(LogLevel level, std::string_view message, const engine::Instance* context, std::exception_ptr exception,
           const CallSite& where = CallSite::Current()) override;
};

class FallbackLoggerFactory final : public ILoggerFactory {
 public:
  std::shared_ptr<ILogger> Create(std::string_view category) override;
};

// Loggers by category (the owning class's full name, "Zephyr.Sdk.Configuration.Config").
// Safe from any thread.
class LoggerFactory {
 public:
  static std::shared_ptr<ILoggerFactory> Instance();
  // None installs a new FallbackLoggerFactory.
  static void SetInstance(std::shared_ptr<ILoggerFactory> factory);
  static std::shared_ptr<ILogger> Create(std::string_view category);
  template <class T>
  static std::shared_ptr<ILogger> Create() {
    return Create(CategoryOf<T>());
  }
  template <class T>
  static std::shared_ptr<ILogger> CreateFor(const T& object) {
    return Instance()->CreateFor(object);
  }
};

}  // namespace Zephyr::Sdk::Logging
