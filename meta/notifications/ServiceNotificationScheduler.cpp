/*
 * Keeps the device's local notifications in step with two ready times, one for the daily offer and
 * one for passive income. Callers propose a time under a source name; Propose keeps one time per
 * source and stores the earliest. Once started, a change of a stored time cancels and rebuilds the
 * whole schedule. Proposals made before the start go to the preferences, where OnStart picks them
 * up.
 */
#include "meta/notifications/ServiceNotificationScheduler.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/mvvm/Listener.h"
#include "core/mvvm/ObservableUtils.h"
#include "core/utils/Helper.h"
#include "engine/Console.h"
#include "engine/JsonLimits.h"
#include "engine/Prefs.h"
#include "engine/Time.h"
#include "platform/Notifications.h"

namespace Modules::Notifications {
namespace {

using ::Core::Utils::Helper;
using ::Core::Utils::LocalDateTime;

// The per-source times sit beside the single ready time, under its key with a suffix, so the two
// are saved and read independently.
std::string ProposalsKey(const char* key) { return std::string(key) + ".sources"; }

int ToTimestamp(const LocalDateTime& at) { return Helper::ToIntegerTimestamp(at.Local()); }

}  // namespace

void ServiceNotificationScheduler::OnCreate() {
  Component::OnCreate();
  Container().Attach(this);
}

void ServiceNotificationScheduler::OnStart() {
  Component::OnStart();
  using platform::LocalNotifications;
  if (!LocalNotifications::HasPermission(kPermission)) LocalNotifications::RequestPermission(kPermission);
  LocalNotifications::RegisterChannel({kChannelId, "Default", "Generic notifications", 3});
  ::Core::MVVM::ObservableUtils::ConnectPref(DailyOfferReadyTimestamp, kDailyOfferKey, 0);
  ::Core::MVVM::ObservableUtils::ConnectPref(PassiveIncomeReadyTimestamp, kPassiveIncomeKey, 0);
  // Needs the preferences connected first, because LoadProposals compares the sources with the
  // stored time already read into the observable.
  LoadProposals(_daily);
  LoadProposals(_passive);
  _started = true;
  const auto listener = ::Core::MVVM::MakeListener<&ServiceNotificationScheduler::OnTimestamp>(this);
  DailyOfferReadyTimestamp.AddListener(listener);
  PassiveIncomeReadyTimestamp.AddListener(listener);
  // The next-launch reminder depends on neither timestamp, so it is renewed here at each start
  // even if both times are 0.
  RescheduleNotifications();
}

void ServiceNotificationScheduler::OnDestroy() {
  // Removal relies on a listener built from the same method and object matching the one added in
  // OnStart.
  const auto listener = ::Core::MVVM::MakeListener<&ServiceNotificationScheduler::OnTimestamp>(this);
  DailyOfferReadyTimestamp.RemoveListener(listener);
  PassiveIncomeReadyTimestamp.RemoveListener(listener);
  Container().Detach(this);
  Component::OnDestroy();
}

void ServiceNotificationScheduler::OnTimestamp(const int& /*value*/) { RescheduleNotifications(); }

void ServiceNotificationScheduler::RescheduleNotifications() {
  using platform::LocalNotifications;
  const double now = engine::WallClock::LocalNowSeconds();
  // Everything is sent again below, so without this each timestamp change would leave duplicates
  // of the earlier reminders.
  LocalNotifications::CancelAll();
  LocalNotifications::Send(kChannelId, kNextLaunchTitle, kText, now + kNextLaunchDelay);
  // The stored times are local readings, turned back on the same scale.
  const auto sendIfAhead = [now](const char* title, int stamp) {
    // A stamp of 0, meaning no time is set, fails this test just like a time already passed.
    if (static_cast<double>(stamp) > now) LocalNotifications::Send(kChannelId, title, kText, stamp);
  };
  sendIfAhead(kDailyOfferTitle, DailyOfferReadyTimestamp.Value());
  sendIfAhead(kPassiveIncomeTitle, PassiveIncomeReadyTimestamp.Value());
}

void ServiceNotificationScheduler::UpdateDailyOfferReadyTime(const LocalDateTime& at, std::string_view source) {
  Propose(_daily, at, source);
}

void ServiceNotificationScheduler::UpdatePassiveIncomeReadyTime(const LocalDateTime& at, std::string_view source) {
  Propose(_passive, at, source);
}

void ServiceNotificationScheduler::Propose(Kind& kind, const LocalDateTime& at, std::string_view source) {
  // Compared in UTC ticks, so a difference in local offset cannot distort the order. A time that
  // is not ahead leaves the proposals and the stored value untouched.
  if (at.UtcTicks() <= LocalDateTime::Now().UtcTicks()) return;
  const int now = Helper::ComputeIntegerTimestamp();
  // A source has one slot, so a new time replaces its old one even if it is later: with A at 100
  // and B at 200, moving A to 300 makes B the earliest.
  kind.proposals[std::string(source)] = ToTimestamp(at);
  // An expired entry would otherwise win the minimum below and hold the stored time in the past.
  std::erase_if(kind.proposals, [now](const auto& p) { return p.second <= now; });
  // Over the limit, the furthest time goes first, since it does not affect the minimum while
  // nearer ones remain.
  while (kind.proposals.size() > kMaxSources) {
    auto latest = std::max_element(kind.proposals.begin(), kind.proposals.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; });
    kind.proposals.erase(latest);
  }
  // Here 0 means nothing found yet: stamps 500, 300 and 400 leave 500, then 300, then 300.
  int earliest = 0;
  for (const auto& [name, stamp] : kind.proposals)
    if (earliest == 0 || stamp < earliest) earliest = stamp;
  SaveProposals(kind);
  // Before start the value is not bound yet; the start reads the stored one.
  if (!_started) {
    engine::Prefs::SetInt(kind.key, earliest);
    return;
  }
  kind.stored->SetValue(earliest);
}

void ServiceNotificationScheduler::LoadProposals(Kind& kind) {
  kind.proposals.clear();
  const std::string text = engine::Prefs::GetString(ProposalsKey(kind.key));
  const int stored = kind.stored->Value();
  if (!text.empty()) {
    engine::JsonLimits limits;
    limits.maxDepth = 2;
    limits.maxBytes = 64 * 1024;
    auto r = engine::ReadJson<nlohmann::json>(text, limits);
    if (r && r->is_object()) {
      // Values that are not integers, and entries beyond the source limit, are skipped. The rest
      // are clamped before narrowing to int, so 5000000000 becomes 2147483647 and -5 becomes 0.
      for (const auto& [name, stamp] : r->items())
        if (stamp.is_number_integer() && kind.proposals.size() < kMaxSources)
          kind.proposals[name] = static_cast<int>(std::clamp<std::int64_t>(stamp.get<std::int64_t>(), 0, INT32_MAX));
    } else {
      engine::Console::LogError(std::string("ServiceNotificationScheduler: the stored reminders of ") + kind.key +
                                " are damaged; only the stored time is kept");
    }
  }
  // A stored time whose source is unknown (an older save) stays pending as its own source.
  const bool known = std::any_of(kind.proposals.begin(), kind.proposals.end(),
                                 [stored](const auto& p) { return p.second == stored; });
  if (stored != 0 && !known) kind.proposals[""] = stored;
}

void ServiceNotificationScheduler::SaveProposals(const Kind& kind) const {
  // Starts as an explicit object so that an empty list is written as {} and not null, which
  // LoadProposals would report as damaged.
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [name, stamp] : kind.proposals) j[name] = stamp;
  engine::Prefs::SetString(ProposalsKey(kind.key), j.dump());
}

}  // namespace Modules::Notifications
