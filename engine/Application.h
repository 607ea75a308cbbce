#pragma once
// Application and device facts, the settings that start-up writes, and the
// pause / focus / quit notifications. Facts are process-wide and settable, so a
// test or the headless boot can describe the device it pretends to be.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace engine {

enum class RuntimePlatform { Android, IPhonePlayer, LinuxEditor, WindowsEditor, OSXEditor, LinuxPlayer, WindowsPlayer };
enum class ThreadPriority { Low = 0, BelowNormal = 1, Normal = 2, High = 4 };
enum class NetworkReachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

const char* ToString(RuntimePlatform p);

struct ApplicationFacts {
  bool isEditor = false;
  bool isDevelopmentBuild = false;
  RuntimePlatform platform = RuntimePlatform::Android;
  std::string version = "1.0.0";
  std::string buildNumber = "1";
  std::string identifier = "com.brio.game";
  std::string productName = "Brio";
  std::string companyName = "Brio";
  std::string engineVersion = "headless-1";
  std::string deviceModel = "Headless Device";
  std::string deviceId = "00000000-0000-0000-0000-000000000000";
  std::string operatingSystem = "Android OS 14 / API-34";
  std::string systemLanguage = "English";
  std::string userAgent = "Brio/1.0.0 (Android 14; Headless Device)";
  int screenDpi = 420;
  // The four folders. Empty until Application::UseFolders or a test sets them.
  std::filesystem::path dataFolder;
  std::filesystem::path persistentDataFolder;
  std::filesystem::path readOnlyDataFolder;
  std::filesystem::path cacheFolder;
  // Resources shipped inside the application (text by path).
  std::filesystem::path resourcesFolder;
  NetworkReachability reachability = NetworkReachability::ViaLocalAreaNetwork;
};

class Application {
 public:
  static const ApplicationFacts& Facts();
  static ApplicationFacts& MutableFacts();
  static void ResetFacts();
  // Sets the folders under one root: data/, persistent/, readonly/, cache/, resources/
  // (created when missing).
  static void UseFolders(const std::filesystem::path& root);

  static bool IsEditor() { return Facts().isEditor; }
  static bool IsDevelopmentBuild() { return Facts().isDevelopmentBuild; }
  static RuntimePlatform Platform() { return Facts().platform; }
  static const std::string& Version() { return Facts().version; }
  static const std::filesystem::path& DataPath() { return Facts().dataFolder; }
  static const std::filesystem::path& PersistentDataPath() { return Facts().persistentDataFolder; }
  static const std::filesystem::path& ReadOnlyDataPath() { return Facts().readOnlyDataFolder; }
  static const std::filesystem::path& CachePath() { return Facts().cacheFolder; }
  static const std::filesystem::path& ResourcesPath() { return Facts().resourcesFolder; }
  static NetworkReachability InternetReachability() { return Facts().reachability; }

  // Settings written by start-up; only recorded.
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);
  static int VSyncCount();
  static void SetVSyncCount(int count);
  static ThreadPriority BackgroundLoadingPriority();
  static void SetBackgroundLoadingPriority(ThreadPriority p);
  static int SleepTimeout();  // -1: never sleep
  static void SetSleepTimeout(int value);

  // True from the start of the quit sequence.
  static bool IsQuitting();
  // True while a world runs.
  static bool IsPlaying();

  // Process-wide subscribers; they run after every component's quit callback.
  using ListenerId = std::uint64_t;
  static ListenerId AddQuitListener(std::function<void()> fn);
  static ListenerId AddPauseListener(std::function<void(bool paused)> fn);
  static ListenerId AddFocusListener(std::function<void(bool focused)> fn);
  static void RemoveListener(ListenerId id);

  // Asks the current world to quit (at the end of the current frame when inside one).
  static void Quit();

  // Used by the world.
  static void NotifyQuit();
  static void NotifyPause(bool paused);
  static void NotifyFocus(bool focused);
  static void SetQuitting(bool q);
  static void SetPlaying(bool p);
  static void ResetSettings();
};

}  // namespace engine
