#pragma once
// Value providers of the remote configuration: a key and a local fallback,
// read through the registered ServiceRemoteConfig on every use.
//   Value()   the fallback for a blank key (the service is not needed then);
//             else the first entry of the kind's list with exactly that key
//             (case-sensitive), or the fallback when none has it. Reading a
//             keyed provider while no service is registered throws the
//             locator's NotRegisteredError.

#include <string>
#include <utility>
#include <vector>

#include "core/remote/Blank.h"
#include "core/remote/ServiceRemoteConfig.h"

namespace Core::RemoteConfig::ValueProvider {

template <class T>
class RemoteConfigValue {
 public:
  std::string key;
  T fallbackValue{};

  RemoteConfigValue() = default;
  RemoteConfigValue(std::string k, T fallback) : key(std::move(k)), fallbackValue(std::move(fallback)) {}
  virtual ~RemoteConfigValue() = default;

  static ServiceRemoteConfig& Config() { return *Core::DependencyManagement::BrioLocator::Resolve<ServiceRemoteConfig>(); }

  T Value() const { return Core::Remote::IsBlank(key) ? fallbackValue : GetValue(); }
  operator T() const { return Value(); }  // NOLINT: content reads a provider as its value

  virtual T GetValue() const = 0;

 protected:
  RemoteConfigValue(const RemoteConfigValue&) = default;
  RemoteConfigValue& operator=(const RemoteConfigValue&) = default;

  T Find(const std::vector<Core::RemoteConfig::RemoteConfigValue<T>>& list) const {
    for (const auto& e : list)
      if (e.key == key) return e.value;
    return fallbackValue;
  }
};

class RemoteConfigValueBool : public RemoteConfigValue<bool> {
 public:
  using RemoteConfigValue<bool>::RemoteConfigValue;
  bool GetValue() const override { return Find(Config().booleans); }
};

class RemoteConfigValueInt : public RemoteConfigValue<int> {
 public:
  using RemoteConfigValue<int>::RemoteConfigValue;
  int GetValue() const override { return Find(Config().integers); }
};

class RemoteConfigValueFloat : public RemoteConfigValue<float> {
 public:
  using RemoteConfigValue<float>::RemoteConfigValue;
  float GetValue() const override { return Find(Config().floats); }
};

class RemoteConfigValueString : public RemoteConfigValue<std::string> {
 public:
  using RemoteConfigValue<std::string>::RemoteConfigValue;
  std::string GetValue() const override { return Find(Config().strings); }
};

}  // namespace Core::RemoteConfig::ValueProvider
