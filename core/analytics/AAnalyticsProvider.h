#pragma once
// AAnalyticsProvider: turns the analytics records it knows into calls of an
// analytics back-end. It joins Set() whenever it is enabled and leaves only when
// destroyed: a provider that is merely disabled keeps receiving records.
// A derived class that overrides OnEnable or OnDestroy calls this base's.

#include "core/analytics/AnalyticsRecord.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Component.h"

namespace Core::Analytics {

class AAnalyticsProvider : public engine::Component {
  BRIO_COMPONENT(AAnalyticsProvider, engine::Component)

 public:
  static Core::DependencyManagement::EntitySet<AAnalyticsProvider>& Set() {
    return Core::DependencyManagement::BrioLocator::Set<AAnalyticsProvider>();
  }

  // Every record sent through ServiceBrioAnalytics; dynamic_cast to the types
  // handled. An exception is logged by the service and reaches nobody else.
  virtual void Send(const AnalyticsRecord& payload) = 0;

 protected:
  AAnalyticsProvider() = default;
  void OnEnable() override { Set().Add(this); }
  void OnDestroy() override { Set().Remove(this); }
};

}  // namespace Core::Analytics
