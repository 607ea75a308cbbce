/*
 * Plays the phone's notification tray on a record kept per world: requests, channels and sent
 * notifications go in, and copies come out. No timer moves a notification from scheduled to shown.
 * Pump does that by comparing fire instants with the wall clock, and it runs only when something
 * is sent or a list is read.
 */
#include "platform/Notifications.h"

#include <map>

#include "engine/Journal.h"
#include "engine/Time.h"
#include "engine/WorldLocal.h"

namespace platform {
namespace {

struct NotificationRecord {
  explicit NotificationRecord(engine::World&) {}
  std::map<std::string, PermissionState> permissions;
  PermissionState answer = PermissionState::Granted;
  std::vector<std::string> requests;
  std::vector<NotificationChannel> channels;
  std::vector<LocalNotification> notifications;
  std::vector<std::string> calls;
  int nextId = 1;

  void Call(std::string text) { engine::AppendBounded(calls, std::move(text)); }
  // A notification is shown the first time it is looked at after its instant;
  // a clock set back later does not take it back.
  void Pump() {
    // Read once, so one pass judges all notifications against the same instant. A fire time equal
    // to now counts as shown.
    const double now = engine::WallClock::UtcNowSeconds();
    for (auto& n : notifications)
      if (!n.shown && now >= n.fireUtcSeconds) n.shown = true;
  }
};

NotificationRecord* Find() { return engine::WorldLocal<NotificationRecord>::Find(); }
NotificationRecord& Get() { return engine::WorldLocal<NotificationRecord>::Get(); }

// Pumps before filtering, so the flags are current. Scheduled and Shown each pump for themselves:
// a notification falling due between the two calls can appear in both lists.
std::vector<LocalNotification> Select(bool shown) {
  std::vector<LocalNotification> out;
  auto* r = Find();
  if (r == nullptr) return out;
  r->Pump();
  for (const auto& n : r->notifications)
    if (n.shown == shown) out.push_back(n);
  return out;
}

}  // namespace

PermissionState LocalNotifications::Permission(const std::string& permission) {
  auto* r = Find();
  // With no record the question is not logged either.
  if (r == nullptr) return PermissionState::None;
  r->Call("permission? " + permission);
  const auto it = r->permissions.find(permission);
  return it == r->permissions.end() ? PermissionState::None : it->second;
}

void LocalNotifications::RequestPermission(const std::string& permission) {
  auto& r = Get();
  r.Call("request " + permission);
  engine::AppendBounded(r.requests, permission);
  // An answer of None writes nothing, so a state set earlier stays: a granted permission remains
  // granted.
  if (r.answer != PermissionState::None) r.permissions[permission] = r.answer;
}

void LocalNotifications::SetRequestAnswer(PermissionState answer) { Get().answer = answer; }

void LocalNotifications::SetPermission(const std::string& permission, PermissionState state) {
  Get().permissions[permission] = state;
}

std::vector<std::string> LocalNotifications::PermissionRequests() {
  auto* r = Find();
  return r != nullptr ? r->requests : std::vector<std::string>{};
}

void LocalNotifications::RegisterChannel(const NotificationChannel& channel) {
  auto& r = Get();
  r.Call("channel " + channel.id);
  for (auto& c : r.channels)
    if (c.id == channel.id) {
      // Replaces the whole channel but keeps its place in the list.
      c = channel;
      return;
    }
  r.channels.push_back(channel);
}

std::vector<NotificationChannel> LocalNotifications::Channels() {
  auto* r = Find();
  return r != nullptr ? r->channels : std::vector<NotificationChannel>{};
}

int LocalNotifications::Send(const std::string& channelId, const std::string& title, const std::string& text,
                             double fireLocalSeconds) {
  auto& r = Get();
  // Settles what is due by now, so those stay shown even if the clock is set back before the next
  // read.
  r.Pump();
  r.Call("send " + title);
  LocalNotification n;
  n.id = r.nextId++;
  n.channelId = channelId;
  n.title = title;
  n.text = text;
  n.fireLocalSeconds = fireLocalSeconds;
  // Local reading minus offset gives the instant: with an offset of 7200, a reading of 36000 fires
  // at 28800. A later change of offset does not move it.
  n.fireUtcSeconds = fireLocalSeconds - static_cast<double>(engine::WallClock::LocalOffsetSeconds());
  engine::AppendBounded(r.notifications, std::move(n));
  // n has been moved from, so the id is read from the stored entry, which must be the last one.
  return r.notifications.back().id;
}

void LocalNotifications::CancelAll() {
  auto& r = Get();
  r.Call("cancel all");
  // nextId is not reset, so ids from before a cancel are not given out again.
  r.notifications.clear();
}

std::vector<LocalNotification> LocalNotifications::Scheduled() { return Select(false); }
std::vector<LocalNotification> LocalNotifications::Shown() { return Select(true); }

std::vector<std::string> LocalNotifications::Calls() {
  auto* r = Find();
  return r != nullptr ? r->calls : std::vector<std::string>{};
}

void LocalNotifications::ClearCalls() {
  if (auto* r = Find()) r->calls.clear();
}

}  // namespace platform
