/*
 * Answers questions about the running application and device from one immutable snapshot of the
 * engine's facts. The first getter that needs a fact fills a shared slot through Get, and later
 * getters read that snapshot until Refresh swaps in a newer one. The slot is touched only under
 * the mutex, while strings are copied out after the lock is released, from a pointer that keeps
 * the snapshot alive.
 */
#include "sdk/core/foundation/ApplicationInfo.h"

#include <memory>
#include <mutex>

#include "engine/Application.h"

namespace Zephyr::Sdk::Foundation {
namespace {

struct Facts {
  bool developmentBuild = false;
  std::string dataPath, persistentPath, readOnlyPath, cachePath;
  std::string engineVersion, version, buildNumber, identifier, os, model, deviceId;
  TargetRuntimePlatform platform = TargetRuntimePlatform::Unsupported;
};

// A function-local static is built on the first call, so a getter also works when another file's
// static initialiser calls it.
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<const Facts>& Slot() {
  static std::shared_ptr<const Facts> facts;
  return facts;
}

// Copies the fields into a new object, so a published snapshot stays as it was when the engine's
// facts change. It takes no lock itself: Get calls it with the mutex held, Refresh without.
std::shared_ptr<const Facts> Take() {
  const engine::ApplicationFacts& e = engine::Application::Facts();
  auto f = std::make_shared<Facts>();
  f->developmentBuild = e.isDevelopmentBuild;
  f->dataPath = e.dataFolder.string();
  f->persistentPath = e.persistentDataFolder.string();
  f->readOnlyPath = e.readOnlyDataFolder.string();
  f->cachePath = e.cacheFolder.string();
  f->engineVersion = e.engineVersion;
  f->version = e.version;
  f->buildNumber = e.buildNumber;
  f->identifier = e.identifier;
  f->os = e.operatingSystem;
  f->model = e.deviceModel;
  f->deviceId = e.deviceId;
  f->platform = e.platform == engine::RuntimePlatform::Android        ? TargetRuntimePlatform::Android
                : e.platform == engine::RuntimePlatform::IPhonePlayer ? TargetRuntimePlatform::IOs
                                                                      : TargetRuntimePlatform::Unsupported;
  return f;
}

// Test and fill share one lock, so two first callers cannot each take a snapshot. The pointer is
// returned by value: a caller still reading keeps its snapshot even if Refresh replaces the slot
// meanwhile. Two getter calls in a row may therefore see different snapshots.
std::shared_ptr<const Facts> Get() {
  std::lock_guard lock(Mutex());
  if (!Slot()) Slot() = Take();
  return Slot();
}

}  // namespace

// The new snapshot is complete before the lock is taken, so other threads wait only for the
// pointer swap and cannot see half-filled facts.
void ApplicationInfo::Refresh() {
  auto f = Take();
  std::lock_guard lock(Mutex());
  Slot() = std::move(f);
}

bool ApplicationInfo::IsDevelopmentBuild() { return Get()->developmentBuild; }
std::string ApplicationInfo::DataPath() { return Get()->dataPath; }
std::string ApplicationInfo::PersistentDataPath() { return Get()->persistentPath; }
std::string ApplicationInfo::StreamingAssetsPath() { return Get()->readOnlyPath; }
std::string ApplicationInfo::TemporaryCachePath() { return Get()->cachePath; }
bool ApplicationInfo::IsBatchMode() { return true; }
std::string ApplicationInfo::EngineVersion() { return Get()->engineVersion; }
std::string ApplicationInfo::ApplicationVersion() { return Get()->version; }
std::string ApplicationInfo::ApplicationBuildNumber() { return Get()->buildNumber; }
std::string ApplicationInfo::ApplicationIdentifier() { return Get()->identifier; }
std::string ApplicationInfo::DeviceOs() { return Get()->os; }
TargetRuntimePlatform ApplicationInfo::GetTargetRuntimePlatform() { return Get()->platform; }
std::string ApplicationInfo::RuntimePlatformName() {
  switch (Get()->platform) {
    case TargetRuntimePlatform::Android: return "android";
    case TargetRuntimePlatform::IOs: return "ios";
    default: return "unsupported";
  }
}
std::string ApplicationInfo::UserAgent() {
  switch (Get()->platform) {
    case TargetRuntimePlatform::Android: return "ANDROID";
    case TargetRuntimePlatform::IOs: return "IOS";
    default: return "UNSUPPORTED";
  }
}
std::string ApplicationInfo::DeviceModel() { return Get()->model; }
std::string ApplicationInfo::DeviceUniqueIdentifier() { return Get()->deviceId; }

}  // namespace Zephyr::Sdk::Foundation
