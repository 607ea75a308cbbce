#pragma once
// How every provider raises its events: with no subscribers nothing happens; a
// subscriber's exception is logged as an error and not passed on, and the
// subscribers after it are skipped for that raise.

#include <exception>
#include <memory>

#include "sdk/core/foundation/Event.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Ads {

class EventSafeInvoker {
 public:
  template <class... Args>
  static void SafeInvoke(const Foundation::Event<Args...>& event, Logging::ILogger* logger, Args... args) {
    if (event.Count() == 0) return;
    try {
      event.Invoke(args...);
    } catch (...) {
      if (logger != nullptr) logger->LogError(std::current_exception());
    }
  }
  template <class... Args>
  static void SafeInvoke(const Foundation::Event<Args...>& event, const std::shared_ptr<Logging::ILogger>& logger,
                         Args... args) {
    SafeInvoke<Args...>(event, logger.get(), args...);
  }
};

}  // namespace Zephyr::Sdk::Ads
