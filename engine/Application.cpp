/*
 * Keeps one process-wide record of device facts, start-up settings, run flags and subscribers,
 * which the static Application methods read and write. Quit, pause and focus subscribers share a
 * single list; adding one returns the id that later removes it. A notification copies the entries
 * of its kind, then calls the copies in the order they were added. Quit itself runs no subscriber:
 * it only passes the request to the current world.
 */
#include "engine/Application.h"

#include <mutex>
#include <utility>
#include <vector>

#include "engine/Console.h"
#include "engine/World.h"

namespace engine {
namespace {

// kind decides which function is used: quit for 0, flag for 1 and 2. The other stays empty.
struct Listener {
  Application::ListenerId id;
  int kind;  // 0 quit, 1 pause, 2 focus
  std::function<void()> quit;
  std::function<void(bool)> flag;
};

struct AppState {
  // Taken wherever listeners or nextId is touched, and never held while a callback runs.
  std::mutex mutex;
  ApplicationFacts facts;
  int targetFrameRate = -1;
  int vSyncCount = 1;
  ThreadPriority loadingPriority = ThreadPriority::BelowNormal;
  int sleepTimeout = -2;  // system setting
  bool quitting = false;
  bool playing = false;
  Application::ListenerId nextId = 1;
  std::vector<Listener> listeners;
};

// Created on first use and never deleted, so destructors of other statics can still reach it while
// the process exits.
AppState& State() {
  static AppState* s = new AppState();
  return *s;
}

// Copying lets callbacks run unlocked: one that adds or removes a listener would otherwise lock a
// non-recursive mutex twice and change the vector being walked. A listener added during a
// notification therefore first hears the next one, and one removed during it may still be called.
std::vector<Listener> Snapshot(int kind) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::vector<Listener> out;
  for (auto& l : s.listeners)
    if (l.kind == kind) out.push_back(l);
  return out;
}

Application::ListenerId Add(Listener l) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Replaces the placeholder 0 passed by the callers. Ids start at 1 and are not reused after a
  // removal.
  l.id = s.nextId++;
  s.listeners.push_back(std::move(l));
  return s.listeners.back().id;
}

}  // namespace

const char* ToString(RuntimePlatform p) {
  switch (p) {
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::LinuxEditor: return "LinuxEditor";
    case RuntimePlatform::WindowsEditor: return "WindowsEditor";
    case RuntimePlatform::OSXEditor: return "OSXEditor";
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
  }
  return "Unknown";
}

const ApplicationFacts& Application::Facts() { return State().facts; }
ApplicationFacts& Application::MutableFacts() { return State().facts; }
// Assigns in place, so references from Facts() stay valid but now show the defaults, with empty
// folders.
void Application::ResetFacts() { State().facts = ApplicationFacts{}; }

void Application::UseFolders(const std::filesystem::path& root) {
  auto& f = State().facts;
  f.dataFolder = root / "data";
  f.persistentDataFolder = root / "persistent";
  f.readOnlyDataFolder = root / "readonly";
  f.cacheFolder = root / "cache";
  f.resourcesFolder = root / "resources";
  for (auto* p : {&f.dataFolder, &f.persistentDataFolder, &f.readOnlyDataFolder, &f.cacheFolder, &f.resourcesFolder}) {
    // The error_code overload reports failure without throwing; the path stays set even when its
    // folder could not be created.
    std::error_code ec;
    std::filesystem::create_directories(*p, ec);
  }
}

int Application::TargetFrameRate() { return State().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { State().targetFrameRate = fps; }
int Application::VSyncCount() { return State().vSyncCount; }
void Application::SetVSyncCount(int count) { State().vSyncCount = count; }
ThreadPriority Application::BackgroundLoadingPriority() { return State().loadingPriority; }
void Application::SetBackgroundLoadingPriority(ThreadPriority p) { State().loadingPriority = p; }
int Application::SleepTimeout() { return State().sleepTimeout; }
void Application::SetSleepTimeout(int value) { State().sleepTimeout = value; }

bool Application::IsQuitting() { return State().quitting; }
bool Application::IsPlaying() { return State().playing; }
void Application::SetQuitting(bool q) { State().quitting = q; }
void Application::SetPlaying(bool p) { State().playing = p; }

// Leaves playing, the facts and the listeners alone. The values repeat the initialisers in
// AppState, so change both together.
void Application::ResetSettings() {
  auto& s = State();
  s.targetFrameRate = -1;
  s.vSyncCount = 1;
  s.loadingPriority = ThreadPriority::BelowNormal;
  s.sleepTimeout = -2;
  s.quitting = false;
}

Application::ListenerId Application::AddQuitListener(std::function<void()> fn) {
  return Add(Listener{0, 0, std::move(fn), {}});
}
Application::ListenerId Application::AddPauseListener(std::function<void(bool)> fn) {
  return Add(Listener{0, 1, {}, std::move(fn)});
}
Application::ListenerId Application::AddFocusListener(std::function<void(bool)> fn) {
  return Add(Listener{0, 2, {}, std::move(fn)});
}

// An unknown or already removed id changes nothing.
void Application::RemoveListener(ListenerId id) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.listeners, [id](const Listener& l) { return l.id == id; });
}

void Application::Quit() {
  if (auto* w = World::Current()) w->RequestQuit();
}

void Application::NotifyQuit() {
  for (auto& l : Snapshot(0)) {
    // The try sits inside the loop so that one listener's std::exception is logged and the later
    // ones still run.
    try {
      if (l.quit) l.quit();
    } catch (const std::exception& e) {
      Console::LogException(e);
    }
  }
}

void Application::NotifyPause(bool paused) {
  for (auto& l : Snapshot(1)) {
    try {
      if (l.flag) l.flag(paused);
    } catch (const std::exception& e) {
      Console::LogException(e);
    }
  }
}

void Application::NotifyFocus(bool focused) {
  for (auto& l : Snapshot(2)) {
    try {
      if (l.flag) l.flag(focused);
    } catch (const std::exception& e) {
      Console::LogException(e);
    }
  }
}

}  // namespace engine
