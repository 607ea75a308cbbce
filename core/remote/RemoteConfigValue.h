#pragma once
// Core::RemoteConfig::RemoteConfigValue<T>: one entry of the remote
// configuration's authored lists (key, value).

#include <string>
#include <utility>

namespace Core::RemoteConfig {

template <class T>
struct RemoteConfigValue {
  std::string key;
  T value{};

  RemoteConfigValue() = default;
  RemoteConfigValue(std::string k, T v) : key(std::move(k)), value(std::move(v)) {}
  explicit RemoteConfigValue(std::pair<std::string, T> pair) : key(std::move(pair.first)), value(std::move(pair.second)) {}

  bool operator==(const RemoteConfigValue&) const = default;
};

}  // namespace Core::RemoteConfig
