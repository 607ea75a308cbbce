/*
 * Delivers one record to a snapshot of the registered providers, rechecking each just before its
 * call and logging whatever its Send throws.
 */
#include "core/analytics/ServiceBrioAnalytics.h"

#include <exception>
#include <vector>

#include "engine/Console.h"

namespace Core::Analytics {

void ServiceBrioAnalytics::SendRecord(const AnalyticsRecord& payload) {
  auto& set = Providers();
  const std::vector<AAnalyticsProvider*> providers = set.Items();  // oldest first
  for (auto it = providers.rbegin(); it != providers.rend(); ++it) {
    AAnalyticsProvider* provider = *it;
    // Contains comes first: a pointer that left the set since the copy is then never dereferenced
    // by IsAlive.
    if (!set.Contains(provider) || !provider->IsAlive()) continue;
    try {
      provider->Send(payload);
    } catch (const std::exception& e) {
      engine::Console::LogException(e, provider);
    } catch (...) {
      engine::Console::LogUnknownException(provider);
    }
  }
}

}  // namespace Core::Analytics
