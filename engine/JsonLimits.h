#pragma once
// Bounded JSON reading for input from outside the process (network, disk,
// stored preferences). A document deeper, larger or with more values than its
// limits is refused as damaged before a tree of it exists, so nothing
// downstream (copy, dump, destroy, conversion) can recurse without bound.
// Objects are built with a cost linear in their number of members, also for
// `ordered_json`, whose own inserts search linearly.
//
//   engine::JsonReadResult<nlohmann::ordered_json> r = engine::ReadJson<nlohmann::ordered_json>(text);
//   if (!r) Console::LogError("... " + r.error);   // error never quotes the input

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

struct JsonLimits {
  // Containers nested deeper than this are refused (the root container is depth 1).
  int maxDepth = 64;
  // Text longer than this is refused before parsing.
  std::size_t maxBytes = std::size_t{8} << 20;
  // Values of any kind (scalars, containers, members) across the document.
  std::size_t maxValues = std::size_t{1} << 21;
};

template <class Json>
struct JsonReadResult {
  std::optional<Json> value;
  // Empty on success; otherwise a fixed description that never quotes the input.
  std::string error;

  explicit operator bool() const { return value.has_value(); }
  Json& operator*() { return *value; }
  const Json& operator*() const { return *value; }
  Json* operator->() { return &*value; }
  const Json* operator->() const { return &*value; }
};

// Parses `text` within `limits`. Duplicate object keys keep the last value, as
// the library's own parser does.
template <class Json>
JsonReadResult<Json> ReadJson(std::string_view text, const JsonLimits& limits = {});

extern template JsonReadResult<nlohmann::json> ReadJson<nlohmann::json>(std::string_view, const JsonLimits&);
extern template JsonReadResult<nlohmann::ordered_json> ReadJson<nlohmann::ordered_json>(std::string_view,
                                                                                         const JsonLimits&);

// The depth of a tree (a scalar is 0, `[]` is 1), measured without recursion.
template <class Json>
int JsonDepth(const Json& value);

extern template int JsonDepth<nlohmann::json>(const nlohmann::json&);
extern template int JsonDepth<nlohmann::ordered_json>(const nlohmann::ordered_json&);

}  // namespace engine
