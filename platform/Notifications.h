#pragma once
// The phone's local notifications. Headless, the device keeps what the game
// asked of it so tests can read it back: the runtime permission with a log of
// requests and a scripted answer, the channels, and the notifications sent,
// each shown once the wall clock passes its fire time. Like the haptic record
// it belongs to the current world and starts empty with each world.
//
// A fire time is a local reading (seconds since 1970 read on the local clock,
// counted as if universal); the device fixes the instant it stands for with the
// offset in force when it is sent, as a phone's alarm does.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class PermissionState { None, Granted, Denied };

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  int importance = 3;
  friend bool operator==(const NotificationChannel&, const NotificationChannel&) = default;
};

struct LocalNotification {
  int id = 0;
  std::string channelId;
  std::string title;
  std::string text;
  double fireLocalSeconds = 0;  // as sent
  double fireUtcSeconds = 0;    // the instant it fires at
  bool shown = false;
};

class LocalNotifications {
 public:
  // Permission state of `permission` (None until answered).
  static PermissionState Permission(const std::string& permission);
  static bool HasPermission(const std::string& permission) {
    return Permission(permission) == PermissionState::Granted;
  }
  // Logs the request; the scripted answer (None leaves it unanswered) applies at once.
  static void RequestPermission(const std::string& permission);
  static void SetRequestAnswer(PermissionState answer);
  static void SetPermission(const std::string& permission, PermissionState state);
  static std::vector<std::string> PermissionRequests();

  // The same id updates its channel.
  static void RegisterChannel(const NotificationChannel& channel);
  static std::vector<NotificationChannel> Channels();

  // Returns the notification's id (1, 2, ...); a channel that was never
  // registered still takes it, as the device drops it silently on a phone.
  static int Send(const std::string& channelId, const std::string& title, const std::string& text,
                  double fireLocalSeconds);
  // Cancels all, scheduled and shown.
  static void CancelAll();

  // Not yet shown, in order of sending.
  static std::vector<LocalNotification> Scheduled();
  // Shown so far, in order of sending.
  static std::vector<LocalNotification> Shown();
  // The calls in order: "permission?", "request <p>", "channel <id>", "send <title>", "cancel all".
  static std::vector<std::string> Calls();
  static void ClearCalls();
};

}  // namespace platform
