/*
 * Keeps a mutex-guarded table from module id to version text, seeded with the core module before
 * its first use. Modules add themselves at run time, and readers receive copies, so nothing they
 * hold changes with later registrations.
 */
#include "sdk/core/foundation/SdkInfo.h"

#include <mutex>

namespace Zephyr::Sdk::Foundation {
namespace {

// The foundation's own module; the others register theirs when they start.
constexpr const char* kCoreModuleId = "com.zephyrgames.sdk-core";
constexpr int kCoreVersion[3] = {1, 4, 0};

struct Table {
  std::mutex mutex;
  std::map<std::string, std::string, std::less<>> versions;
};

// The seeding runs inside the static's initializer, so it happens once and before any other
// registration can claim the core id.
Table& T() {
  static Table* t = [] {
    auto* table = new Table();
    table->versions.emplace(kCoreModuleId, std::to_string(kCoreVersion[0]) + "." + std::to_string(kCoreVersion[1]) +
                                               "." + std::to_string(kCoreVersion[2]));
    return table;
  }();
  return *t;
}

}  // namespace

std::map<std::string, std::string, std::less<>> SdkInfo::Versions() {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  return t.versions;
}

std::optional<std::string> SdkInfo::GetModuleVersionString(std::string_view moduleId) {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  auto it = t.versions.find(moduleId);
  if (it == t.versions.end()) return std::nullopt;
  return it->second;
}

// Parts are joined as plain decimals: 2, 0, 13 becomes "2.0.13".
void SdkInfo::RegisterModule(std::string moduleId, int major, int minor, int patch) {
  auto& t = T();
  std::lock_guard lock(t.mutex);
  t.versions.emplace(std::move(moduleId),
                     std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch));
}

}  // namespace Zephyr::Sdk::Foundation
