/*
 * Asks the engine only on the main thread and publishes the answer through an atomic, so other
 * threads may read a stale value until the main thread asks again.
 */
#include "sdk/core/foundation/NetworkInformation.h"

#include "engine/Application.h"
#include "sdk/core/foundation/ThreadInfo.h"

namespace Zephyr::Sdk::Foundation {

INetworkInformation& INetworkInformation::Default() {
  static DefaultNetworkInformation* instance = new DefaultNetworkInformation();
  return *instance;
}

bool DefaultNetworkInformation::IsNetworkReachable() {
  if (!ThreadInfo::IsMainThread()) return remembered_.load();
  bool reachable = engine::Application::InternetReachability() != engine::NetworkReachability::NotReachable;
  remembered_.store(reachable);
  return reachable;
}

}  // namespace Zephyr::Sdk::Foundation
