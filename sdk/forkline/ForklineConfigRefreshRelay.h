#pragma once
// Asks for a new experiment fetch when the player triggers a segmentation
// event: every tracked analytics event is checked against the predicates; a
// match (re)starts a RefreshDelay wait on the real-time clock, and a wait that
// runs out raises ConfigRefreshRequested. A burst of matching events gives one
// refresh after the last of them. Main thread only.

#include <memory>
#include <vector>

#include "engine/Cancel.h"
#include "sdk/core/facades/AnalyticsEvent.h"
#include "sdk/core/foundation/Event.h"
#include "sdk/forkline/ForklineTypes.h"

namespace ZephyrGames::Tessera {

class ForklineConfigRefreshRelay : public std::enable_shared_from_this<ForklineConfigRefreshRelay> {
 public:
  static constexpr double kRefreshDelay = 5.0;

  static std::shared_ptr<ForklineConfigRefreshRelay> Create();
  ~ForklineConfigRefreshRelay();

  std::vector<Zephyr::Sdk::Forkline::AnalyticsEventPredicate> EventPredicatesForRefresh;
  Zephyr::Sdk::Foundation::Event<> ConfigRefreshRequested;
  double RefreshDelay = kRefreshDelay;

  void OnEventTracked(const ZephyrKit::AnalyticsEvent& event);

 private:
  ForklineConfigRefreshRelay() = default;
  engine::CancelSource pending_;
  ZephyrKit::Handler<const ZephyrKit::AnalyticsEvent&> handler_;
};

}  // namespace ZephyrGames::Tessera
