/*
 * Delivers events and ad revenue to the registered back-ends on the main thread, posting the work
 * there when the caller is on another one. The back-end list and the EventTracked handlers are
 * shared per world and touched without a lock, which is why all delivery is moved to one thread. A
 * failure in one receiver is logged and the rest still get the event.
 */
#include "sdk/core/facades/AnalyticsEvent.h"

#include <algorithm>
#include <vector>

#include "engine/Task.h"
#include "engine/WorldLocal.h"
#include "sdk/core/foundation/Exceptions.h"
#include "sdk/core/foundation/Logger.h"
#include "sdk/core/foundation/ThreadInfo.h"
#include "engine/World.h"

namespace ZephyrGames::ZephyrKit {

namespace detail {
void LogHandlerFailure(std::exception_ptr error) {
  Zephyr::Sdk::Logging::LoggerFactory::Create("ZephyrGames.ZephyrKit.Events")->LogError(std::move(error));
}
}  // namespace detail

namespace {

struct TrackerState {
  std::vector<std::shared_ptr<AnalyticsBase>> backends;
  MulticastEvent<const AnalyticsEvent&> tracked;
};

TrackerState& State() { return engine::WorldLocal<TrackerState>::Get(); }

void Track(const std::shared_ptr<const AnalyticsEvent>& event) {
  // A copy, so a back-end may add or remove back-ends while it runs; the copied pointers also keep
  // a removed one alive until the loop ends.
  const auto backends = State().backends;
  for (const auto& b : backends) {
    try {
      b->TrackEvent(*event);
    } catch (...) {
      detail::LogHandlerFailure(std::current_exception());
    }
  }
  State().tracked.Raise(*event);
}

bool OnMainThread() { return Zephyr::Sdk::Foundation::ThreadInfo::IsMainThread(); }

}  // namespace

EventId AnalyticsEventTracker::TrackEvent(std::shared_ptr<const AnalyticsEvent> event) {
  // Thrown in the caller's own thread, before anything is posted.
  if (!event) throw Zephyr::Sdk::Foundation::ArgumentNullException("analyticsEvent");
  const EventId id = event->GetEventId();
  if (OnMainThread()) {
    Track(event);
  } else {
    // The capture shares ownership, keeping the event alive until the main thread gets to it.
    Zephyr::Sdk::Foundation::ThreadInfo::MainThreadSynchronizationContext().Post([event] { Track(event); });
  }
  return id;
}

void AnalyticsEventTracker::TrackAdRevenue(AdRevenueData revenue) {
  // Owns the revenue data, so it can run after this call has returned. Unlike events, revenue does
  // not raise EventTracked.
  auto run = [revenue = std::move(revenue)] {
    const auto backends = State().backends;
    for (const auto& b : backends) {
      try {
        b->TrackAdRevenue(revenue);
      } catch (...) {
        detail::LogHandlerFailure(std::current_exception());
      }
    }
  };
  if (OnMainThread()) {
    run();
  } else {
    Zephyr::Sdk::Foundation::ThreadInfo::MainThreadSynchronizationContext().Post(std::move(run));
  }
}

void AnalyticsEventTracker::AddBackend(std::shared_ptr<AnalyticsBase> backend) {
  // Null is ignored, but duplicates are not filtered: a back-end added twice receives each event
  // twice.
  if (backend) State().backends.push_back(std::move(backend));
}

void AnalyticsEventTracker::RemoveBackend(const std::shared_ptr<AnalyticsBase>& backend) {
  auto& b = State().backends;
  // Drops every entry of this back-end, so one removal undoes repeated adds.
  b.erase(std::remove(b.begin(), b.end(), backend), b.end());
}

MulticastEvent<const AnalyticsEvent&>& AnalyticsEventTracker::EventTracked() {
  return State().tracked;
}

}  // namespace ZephyrGames::ZephyrKit
