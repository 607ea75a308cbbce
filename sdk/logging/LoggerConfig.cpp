/*
 * Supplies the names under which log levels appear in the configuration and decides whether the
 * level filter drops a message. A fresh config starts with rules for two categories. The filter
 * walks a message's categories, takes the first one that has a rule and falls back to the default
 * levels when none has.
 */
#include "sdk/logging/LoggerConfig.h"

#include "sdk/logging/LogMessage.h"

namespace Zephyr::Sdk::Configuration {

std::span<const std::pair<std::string_view, Logging::LogLevels>> EnumNames<Logging::LogLevels>::Values() {
  using L = Logging::LogLevels;
  // Static because the returned span only views the array, which must outlive the call.
  static constexpr std::array<std::pair<std::string_view, L>, 6> values = {{{"Nothing", L::Nothing},
                                                                             {"Trace", L::Trace},
                                                                             {"Info", L::Info},
                                                                             {"Warning", L::Warning},
                                                                             {"Error", L::Error},
                                                                             {"Everything", L::Everything}}};
  return values;
}

std::span<const std::pair<std::string_view, Logging::LogLevel>> EnumNames<Logging::LogLevel>::Values() {
  using L = Logging::LogLevel;
  static constexpr std::array<std::pair<std::string_view, L>, 4> values = {
      {{"Trace", L::Trace}, {"Info", L::Info}, {"Warning", L::Warning}, {"Error", L::Error}}};
  return values;
}

}  // namespace Zephyr::Sdk::Configuration

namespace Zephyr::Sdk::Logging {

LoggerConfig::LoggerConfig() {
  // The SDK's own trace messages are off by default; every other category passes everything.
  LogFilter.CategorySpecificFilters.emplace("Zephyr.Sdk", LogLevels::Info | LogLevels::Warning | LogLevels::Error);
  // Trace is left out here as well, so a Trace message decided by this rule is discarded.
  LogFilter.CategorySpecificFilters.emplace("ZephyrGames", LogLevels::Info | LogLevels::Warning | LogLevels::Error);
}

bool LogFilter::IsDiscarded(const LogMessage& message) const {
  return IsDiscarded(message.SourceCategories(), message.Level());
}

// The order of the list decides. With the constructor's rules, {"Zephyr.Sdk.Foundation",
// "Zephyr.Sdk"} finds nothing for the first entry, then the second's rule, which discards Trace
// and passes Info.
bool LogFilter::IsDiscarded(const std::vector<std::string>& categories, LogLevel level) const {
  for (const std::string& category : categories) {
    auto it = CategorySpecificFilters.find(category);
    if (it != CategorySpecificFilters.end()) return !Includes(it->second, level);
  }
  return !Includes(DefaultAllowedLogLevels, level);
}

}  // namespace Zephyr::Sdk::Logging
