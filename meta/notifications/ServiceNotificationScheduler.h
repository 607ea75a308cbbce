#pragma once
// ServiceNotificationScheduler: the player's reminders. It keeps two pending
// fire times (local readings in whole seconds, the game's timestamp scale;
// 0 is none), stored at once under "PushTimeDailyOffer" and
// "PushTimePassiveIncome", and whenever one changes it cancels every
// notification and sends again: the next launch 12 hours ahead, then each
// kind whose time lies after now.
//
// Proposals come from several sources (each venue, each daily action). Each
// source keeps one pending proposal, its newest, and a kind's stored time is
// the earliest pending proposal of that kind; passed ones count as none. So a
// collection moves its own venue's reminder later without dropping another
// venue's earlier one. The proposals are kept beside the times (bounded JSON).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/mvvm/ObservableData.h"
#include "core/services/locator/BrioLocator.h"
#include "core/utils/JsonDateTime.h"
#include "engine/Component.h"

namespace Modules::Notifications {

class ServiceNotificationScheduler : public engine::Component {
  BRIO_COMPONENT(ServiceNotificationScheduler, engine::Component)

 public:
  static constexpr const char* kPermission = "android.permission.POST_NOTIFICATIONS";
  static constexpr const char* kChannelId = "default";
  static constexpr const char* kText = "Your Text";
  static constexpr const char* kNextLaunchTitle = "ScheduleNextLaunch";
  static constexpr const char* kDailyOfferTitle = "ScheduleDailyOffer";
  static constexpr const char* kPassiveIncomeTitle = "SchedulePassiveIncome";
  static constexpr const char* kDailyOfferKey = "PushTimeDailyOffer";
  static constexpr const char* kPassiveIncomeKey = "PushTimePassiveIncome";
  static constexpr double kNextLaunchDelay = 12 * 3600.0;
  // Sources kept per kind; beyond it the latest-firing proposals go first.
  static constexpr std::size_t kMaxSources = 256;

  ::Core::MVVM::ObservableData<int> DailyOfferReadyTimestamp{0};
  ::Core::MVVM::ObservableData<int> PassiveIncomeReadyTimestamp{0};

  static ::Core::DependencyManagement::SingleContainer<ServiceNotificationScheduler>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<ServiceNotificationScheduler>();
  }

  void UpdateDailyOfferReadyTime(const ::Core::Utils::LocalDateTime& at, std::string_view source = {});
  void UpdatePassiveIncomeReadyTime(const ::Core::Utils::LocalDateTime& at, std::string_view source = {});
  void RescheduleNotifications();

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  struct Kind {
    const char* key;
    ::Core::MVVM::ObservableData<int>* stored;
    std::map<std::string, int> proposals;
  };
  void Propose(Kind& kind, const ::Core::Utils::LocalDateTime& at, std::string_view source);
  void LoadProposals(Kind& kind);
  void SaveProposals(const Kind& kind) const;
  void OnTimestamp(const int& value);

  Kind _daily{kDailyOfferKey, &DailyOfferReadyTimestamp, {}};
  Kind _passive{kPassiveIncomeKey, &PassiveIncomeReadyTimestamp, {}};
  bool _started = false;
};

}  // namespace Modules::Notifications
