#pragma once
// RemoteConfigPayload: the JSON shape of the remote configuration's variable,
// {"Integers": {...}, "Floats": {...}, "Booleans": {...}, "Strings": {...}}, each
// a map from key to value kept in the JSON object's order.
//
// Reading is strict, so that a bad value never half-applies: the top level is an
// object (or the literal null, which reads as none); a map that is present is an
// object (a map sent as null is an error); integers are JSON integers within
// int32 (a fraction is an error), floats any finite number within float,
// booleans true or false, strings JSON strings. Other members are ignored; a
// key given twice keeps its last value. Text past the limits (deeper than 64
// levels or larger than 1 MiB by default) is unreadable; error messages name
// the member and the JSON type, never a value of the text.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/JsonLimits.h"

namespace Core::RemoteConfig {

class RemoteConfigFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class V>
using PayloadMap = std::vector<std::pair<std::string, V>>;

// A dictionary's indexer: the first pair with that key gets the value, else a
// pair is appended.
template <class V>
void SetInMap(PayloadMap<V>& map, const std::string& key, V value) {
  for (auto& [k, v] : map)
    if (k == key) {
      v = std::move(value);
      return;
    }
  map.emplace_back(key, std::move(value));
}

struct RemoteConfigPayload {
  PayloadMap<int> Integers;
  PayloadMap<float> Floats;
  PayloadMap<bool> Booleans;
  PayloadMap<std::string> Strings;

  // None for the JSON literal null; RemoteConfigFormatError for anything unreadable.
  static std::optional<RemoteConfigPayload> Parse(std::string_view text,
                                                  const engine::JsonLimits& limits = DefaultLimits());
  static engine::JsonLimits DefaultLimits();
  // Members in the order Integers, Floats, Booleans, Strings.
  nlohmann::ordered_json ToJson() const;
};

// The float as JSON writes it: its shortest decimal form (0.1f is 0.1, not
// 0.100000001490116).
double JsonNumberOfFloat(float value);

}  // namespace Core::RemoteConfig
