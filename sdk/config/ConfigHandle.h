#pragma once
// Live handles on configs. A handle holds the value its owner adopted; a newer
// value from a catalog update waits in the handle and raises UpdateAvailable
// until the owner calls UpdateConfig. Main thread only.

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Console.h"
#include "sdk/core/foundation/Event.h"
#include "sdk/core/foundation/Exceptions.h"
#include "sdk/core/foundation/ReflectionUtility.h"

namespace Zephyr::Sdk::Configuration {

class INotifyConfigChanged {
 public:
  virtual ~INotifyConfigChanged() = default;
  // `value` points at an object of class `type`.
  virtual void NotifyConfigChange(const std::shared_ptr<const void>& value, std::type_index type) = 0;
};

template <class T>
class IConfigHandle {
 public:
  virtual ~IConfigHandle() = default;
  virtual Foundation::SubscriptionId AddUpdateAvailable(std::function<void()> handler) = 0;
  virtual void RemoveUpdateAvailable(Foundation::SubscriptionId id) = 0;
  // The adopted value. The reference stays valid until the next UpdateConfig.
  virtual const T& Config() const = 0;
  // The adopted value, kept alive by the pointer; every handle notified by one
  // update shares one value object.
  virtual std::shared_ptr<const T> ConfigPtr() const = 0;
  virtual bool IsUpToDate() const = 0;
  virtual void UpdateConfig() = 0;
};

template <class T>
class ConfigHandle final : public IConfigHandle<T>, public INotifyConfigChanged {
 public:
  explicit ConfigHandle(std::shared_ptr<const T> value) : config_(value), latest_(std::move(value)) {}

  Foundation::SubscriptionId AddUpdateAvailable(std::function<void()> handler) override {
    return updateAvailable_.Subscribe(std::move(handler));
  }
  void RemoveUpdateAvailable(Foundation::SubscriptionId id) override { updateAvailable_.Unsubscribe(id); }
  const T& Config() const override { return *config_; }
  std::shared_ptr<const T> ConfigPtr() const override { return config_; }
  bool IsUpToDate() const override { return config_ == latest_; }
  void UpdateConfig() override { config_ = latest_; }

  void NotifyConfigChange(const std::shared_ptr<const void>& value, std::type_index type) override {
    if (!value || type != std::type_index(typeid(T))) {
      engine::Console::LogWarning("Failed to notify config change.\nInvalidCastException: Unable to cast object of type '" +
                                  Foundation::ReflectionUtility::FullNameOf(type) + "' to type '" +
                                  Foundation::ReflectionUtility::FullNameOf(typeid(T)) + "'.");
      return;
    }
    latest_ = std::static_pointer_cast<const T>(value);
    updateAvailable_.InvokeContained([](const std::exception_ptr& e) {
      engine::Console::Write(engine::LogType::Exception, Foundation::ExceptionMessage(e));
    });
  }

 private:
  std::shared_ptr<const T> config_;
  std::shared_ptr<const T> latest_;
  Foundation::Event<> updateAvailable_;
};

// Non-owning references to the live handles of each config class, in creation order.
class WeakHandleStore {
 public:
  void Add(std::type_index type, std::weak_ptr<INotifyConfigChanged> handle) {
    auto& list = handleReferences_[type];
    // Handles taken and dropped without any update would pile up otherwise.
    std::erase_if(list, [](const auto& w) { return w.expired(); });
    list.push_back(std::move(handle));
  }
  bool HasList(std::type_index type) const { return handleReferences_.count(type) != 0; }
  std::size_t ReferenceCount(std::type_index type) const {
    auto it = handleReferences_.find(type);
    return it == handleReferences_.end() ? 0 : it->second.size();
  }
  // Newest first; a reference whose handle is gone is removed. The live handles
  // are collected before any is visited, since a visit may take new handles.
  template <class F>
  void VisitNewestFirst(std::type_index type, F&& visit) {
    auto it = handleReferences_.find(type);
    if (it == handleReferences_.end()) return;
    auto& list = it->second;
    std::vector<std::shared_ptr<INotifyConfigChanged>> live;
    for (std::size_t i = list.size(); i-- > 0;) {
      if (auto handle = list[i].lock()) {
        live.push_back(std::move(handle));
      } else {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    for (auto& handle : live) visit(*handle);
  }

 private:
  std::unordered_map<std::type_index, std::vector<std::weak_ptr<INotifyConfigChanged>>> handleReferences_;
};

class ConfigHandleSource {
 public:
  void Track(std::type_index type, const std::shared_ptr<INotifyConfigChanged>& handle) { store_.Add(type, handle); }

  // The value is computed once, and only when the class has handles; each live
  // handle receives the same value object.
  void NotifyConfigChanged(std::type_index type, const std::function<std::shared_ptr<const void>()>& valueFactory) {
    if (!store_.HasList(type)) return;
    std::shared_ptr<const void> value = valueFactory();
    store_.VisitNewestFirst(type, [&](INotifyConfigChanged& h) { h.NotifyConfigChange(value, type); });
  }

  const WeakHandleStore& Store() const { return store_; }

 private:
  WeakHandleStore store_;
};

}  // namespace Zephyr::Sdk::Configuration
