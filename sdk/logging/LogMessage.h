#pragma once
// One logged message, and the call stack a stream may capture with it.

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/Instance.h"
#include "engine/Ref.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Logging {

struct StackFrame {
  bool HasMethod = true;
  std::string DeclaringType;  // "Unknown" when not known
  std::string Method;
  std::vector<std::string> ParameterTypes;  // without namespaces
  std::string File;
  int Line = 0;
  bool IsLoggerFrame = false;  // a frame of the logging machinery, hidden from the console
};

struct StackTrace {
  std::vector<StackFrame> Frames;  // innermost first
};

class LogMessage {
 public:
  LogMessage(std::string message, LogLevel level, const engine::Instance* context,
             std::shared_ptr<const std::vector<std::string>> sourceCategories, std::exception_ptr exception,
             const CallSite& where = CallSite::Current());

  const std::string& Message() const { return message_; }
  LogLevel Level() const { return level_; }
  const std::vector<std::string>& SourceCategories() const { return *categories_; }
  // The object the message is about; read its liveness on the main thread only.
  const engine::Ref<engine::Instance>& Context() const { return context_; }
  const std::exception_ptr& Exception() const { return exception_; }
  std::chrono::system_clock::time_point Timestamp() const { return timestamp_; }
  const CallSite& Where() const { return where_; }

  const std::shared_ptr<const Logging::StackTrace>& GetStackTrace() const { return stackTrace_; }
  void SetStackTrace(std::shared_ptr<const Logging::StackTrace> trace) { stackTrace_ = std::move(trace); }

 private:
  std::string message_;
  LogLevel level_;
  engine::Ref<engine::Instance> context_;
  std::shared_ptr<const std::vector<std::string>> categories_;
  std::exception_ptr exception_;
  std::chrono::system_clock::time_point timestamp_;
  CallSite where_;
  std::shared_ptr<const Logging::StackTrace> stackTrace_;
};

// The categories of a logger: the category, then each dotted parent ("a.b.c", "a.b", "a").
std::vector<std::string> CategoriesOf(std::string_view category);

}  // namespace Zephyr::Sdk::Logging
