#pragma once
// Network reachability. The default answers from the engine on the main thread
// and remembers the answer for other threads (true until first asked there).

#include <atomic>

namespace Zephyr::Sdk::Foundation {

class INetworkInformation {
 public:
  virtual ~INetworkInformation() = default;
  virtual bool IsNetworkReachable() = 0;
  static INetworkInformation& Default();
};

class DefaultNetworkInformation final : public INetworkInformation {
 public:
  bool IsNetworkReachable() override;

 private:
  std::atomic<bool> remembered_{true};
};

}  // namespace Zephyr::Sdk::Foundation
