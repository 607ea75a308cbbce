#pragma once
// How SDK log messages look on the engine console, and the call-stack capture.

#include <exception>
#include <memory>
#include <string>

#include "engine/Console.h"
#include "sdk/logging/LogMessage.h"

namespace Zephyr::Sdk::Logging {

// Trace and Info are plain messages, Warning a warning, Error an error; any
// other level throws the out-of-range error.
engine::LogType ConsoleLevelOf(LogLevel level);

// The inner exception first, then "Rethrow as " and the outer one: "Type: message".
std::string ExceptionText(const std::exception_ptr& exception);

// One frame per line, innermost first; with logger frames hidden, the leading
// frames of the logging machinery are left out.
std::string StackTraceText(const StackTrace& trace, bool hideLoggerFrames);

// The captured stack of a logging call. There is no symbolised unwinder on this
// platform: the trace is the calling function's frame (its name only), with its
// file and line when `fileInfo` is set.
std::shared_ptr<const StackTrace> CaptureStackTrace(const CallSite& where, bool fileInfo);

// The message, the exception's text and (when the current stack is not usable)
// the captured stack, each on its own line.
std::string ConsoleText(const LogMessage& message, bool currentStackUsable);

// Writes the message to the engine console, as "[{1}] {0}" with the most
// specific category when `withCategoryPrefix` is set.
void WriteToConsole(const LogMessage& message, bool currentStackUsable, bool withCategoryPrefix);

}  // namespace Zephyr::Sdk::Logging
