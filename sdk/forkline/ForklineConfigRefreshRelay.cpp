/*
 * Turns bursts of matching analytics events into one delayed refresh request. Create hooks the
 * relay to the event tracker, OnEventTracked replaces the pending wait on a match, and
 * WaitAndRaise raises the request if its wait is not cancelled.
 */
#include "sdk/forkline/ForklineConfigRefreshRelay.h"

#include "engine/Task.h"
#include "sdk/core/foundation/Logger.h"

namespace ZephyrGames::Tessera {

namespace {
engine::Task<> WaitAndRaise(std::weak_ptr<ForklineConfigRefreshRelay> relay, double delay, engine::CancelToken token) {
  auto wait = engine::Delay(delay, engine::TimeKind::Real, token);
  try {
    co_await wait;
  } catch (const engine::OperationCancelledError&) {
    co_return;
  }
  if (auto r = relay.lock())
    r->ConfigRefreshRequested.InvokeContained([](std::exception_ptr e) {
      Zephyr::Sdk::Logging::LoggerFactory::Create("ZephyrGames.Tessera.ForklineConfigRefreshRelay")->LogError(e);
    });
}
}  // namespace

std::shared_ptr<ForklineConfigRefreshRelay> ForklineConfigRefreshRelay::Create() {
  std::shared_ptr<ForklineConfigRefreshRelay> relay(new ForklineConfigRefreshRelay());
  std::weak_ptr<ForklineConfigRefreshRelay> weak = relay;
  // A strong capture would make the relay own itself through handler_, and the destructor that
  // removes the handler would never run.
  relay->handler_ = ZephyrKit::Handler<const ZephyrKit::AnalyticsEvent&>([weak](const ZephyrKit::AnalyticsEvent& e) {
    if (auto r = weak.lock()) r->OnEventTracked(e);
  });
  ZephyrKit::AnalyticsEventTracker::EventTracked().Add(relay->handler_);
  return relay;
}

ForklineConfigRefreshRelay::~ForklineConfigRefreshRelay() {
  pending_.Cancel();
  ZephyrKit::AnalyticsEventTracker::EventTracked().Remove(handler_);
}

void ForklineConfigRefreshRelay::OnEventTracked(const ZephyrKit::AnalyticsEvent& event) {
  const std::string name = event.EventName();
  bool match = false;
  for (const auto& p : EventPredicatesForRefresh)
    if (p.Match(name, event.EventCategory)) {
      match = true;
      break;
    }
  if (!match) return;
  // With a delay of 5, matches at 0 s and 3 s give one request at 8 s. The new source is needed
  // because the old one stays cancelled.
  pending_.Cancel();
  pending_ = engine::CancelSource();
  auto wait = WaitAndRaise(weak_from_this(), RefreshDelay, pending_.Token());
  (void)wait;  // runs on by itself; a later match cancels it
}

}  // namespace ZephyrGames::Tessera
