#pragma once
// ServiceBrioAnalytics: hands every analytics record to every registered
// provider, newest registered first. A provider that throws is logged and
// skipped for that record; the others and the sender go on. Records sent while
// no provider is registered are lost. Main thread only, synchronous.
//
// The fan-out walks a copy of the provider list: a provider whose Send leads to
// another Send (a node upgraded from inside a provider) gets a complete nested
// fan-out, and the outer one still reaches every older provider. A provider that
// leaves during the fan-out is not called any more.

#include <type_traits>

#include "core/analytics/AAnalyticsProvider.h"
#include "core/analytics/AnalyticsRecord.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Component.h"

namespace Core::Analytics {

class ServiceBrioAnalytics : public engine::Component {
  BRIO_COMPONENT(ServiceBrioAnalytics, engine::Component)

 public:
  static Core::DependencyManagement::SingleContainer<ServiceBrioAnalytics>& Container() {
    return Core::DependencyManagement::BrioLocator::Single<ServiceBrioAnalytics>();
  }
  // The same set as AAnalyticsProvider::Set().
  static Core::DependencyManagement::EntitySet<AAnalyticsProvider>& Providers() { return AAnalyticsProvider::Set(); }

  template <class T>
    requires std::is_base_of_v<AnalyticsRecord, T>
  void Send(const T& payload) {
    SendRecord(payload);
  }

  void SendRecord(const AnalyticsRecord& payload);

 protected:
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override { Container().Detach(this); }
};

}  // namespace Core::Analytics
