#pragma once
// Config "sdk-logger": the per-category level filter, stack capture options,
// the outputs that also receive discarded messages, and the category prefix.

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/config/Converters.h"
#include "sdk/config/Serialization.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Configuration {
template <>
struct EnumNames<Logging::LogLevels> {
  static constexpr bool kFlags = true;
  static std::span<const std::pair<std::string_view, Logging::LogLevels>> Values();
};
template <>
struct EnumNames<Logging::LogLevel> {
  static std::span<const std::pair<std::string_view, Logging::LogLevel>> Values();
};
}  // namespace Zephyr::Sdk::Configuration

namespace Zephyr::Sdk::Logging {

class LogMessage;

struct LogFilter {
  LogLevels DefaultAllowedLogLevels = LogLevels::Everything;
  // Category -> the levels it passes; the most specific dotted prefix with a rule decides.
  std::map<std::string, LogLevels, std::less<>> CategorySpecificFilters;

  // Discarded when the deciding rule (or the default) does not include the
  // level; a level outside the four throws the out-of-range error for "logLevel".
  bool IsDiscarded(const LogMessage& message) const;
  bool IsDiscarded(const std::vector<std::string>& categories, LogLevel level) const;

  static void DescribeMembers(Configuration::MemberList<LogFilter>& m) {
    m.Field("DefaultAllowedLogLevels", &LogFilter::DefaultAllowedLogLevels);
    m.Field("CategorySpecificFilters", &LogFilter::CategorySpecificFilters);
  }
};

struct StackTraceOptions {
  LogLevels LogLevelsWithStackTrace = LogLevels::Warning | LogLevels::Error;
  bool EnableFileInfo = true;

  static void DescribeMembers(Configuration::MemberList<StackTraceOptions>& m) {
    m.Field("LogLevelsWithStackTrace", &StackTraceOptions::LogLevelsWithStackTrace);
    m.Field("EnableFileInfo", &StackTraceOptions::EnableFileInfo);
  }
};

struct LoggerConfig {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Logging.LoggerConfig";

  LoggerConfig();

  Logging::LogFilter LogFilter;
  Logging::StackTraceOptions StackTraceOptions;
  // Output classes that also receive the messages the filter discards.
  std::vector<Configuration::TypeReference> OutputsForDiscardedLogs;
  bool PrefixLogMessageWithItsCategory = false;

  static void DescribeMembers(Configuration::MemberList<LoggerConfig>& m) {
    m.Field("LogFilter", &LoggerConfig::LogFilter);
    m.Field("StackTraceOptions", &LoggerConfig::StackTraceOptions);
    m.Field("OutputsForDiscardedLogs", &LoggerConfig::OutputsForDiscardedLogs,
            {Configuration::CollectionHandling::Replace});
    m.Field("PrefixLogMessageWithItsCategory", &LoggerConfig::PrefixLogMessageWithItsCategory);
  }
};

}  // namespace Zephyr::Sdk::Logging
