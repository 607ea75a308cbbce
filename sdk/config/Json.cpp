/*
 * Looks up, compares and merges JSON documents. DeepEquals and MergeInto both recurse through
 * their inputs and match object members by name through FindMember, so neither depends on member
 * order. Nothing here limits the recursion, whose depth follows the nesting of the input.
 */
#include "sdk/config/Json.h"

namespace Zephyr::Sdk::Configuration {

const Json* FindMember(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  for (auto it = object.begin(); it != object.end(); ++it)
    if (it.key() == name) return &it.value();
  return nullptr;
}

Json* FindMember(Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  for (auto it = object.begin(); it != object.end(); ++it)
    if (it.key() == name) return &it.value();
  return nullptr;
}

bool DeepEquals(const Json& a, const Json& b) {
  auto kind = [](const Json& j) {
    // Signed and unsigned integers are one kind; fractional numbers another.
    if (j.is_number_integer()) return 100;
    return static_cast<int>(j.type());
  };
  if (kind(a) != kind(b)) return false;
  switch (a.type()) {
    case Json::value_t::object: {
      // With equal sizes and unique names, finding each member of a in b also proves that b has no
      // extra ones.
      if (a.size() != b.size()) return false;
      for (auto it = a.begin(); it != a.end(); ++it) {
        const Json* other = FindMember(b, it.key());
        if (other == nullptr || !DeepEquals(it.value(), *other)) return false;
      }
      return true;
    }
    case Json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!DeepEquals(a[i], b[i])) return false;
      return true;
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      // The sign is tested before the cast; otherwise -1 would equal 18446744073709551615.
      if (a.is_number_unsigned() != b.is_number_unsigned()) {
        const Json& s = a.is_number_unsigned() ? b : a;
        const Json& u = a.is_number_unsigned() ? a : b;
        auto sv = s.get<std::int64_t>();
        return sv >= 0 && static_cast<std::uint64_t>(sv) == u.get<std::uint64_t>();
      }
      return a == b;
    }
    default: return a == b;
  }
}

// For example, {"a": {"x": 1}, "b": 2} merged with {"a": {"y": 3}, "b": null} gives {"a": {"x": 1,
// "y": 3}, "b": null}.
void MergeInto(Json& target, const Json& content) {
  for (auto it = content.begin(); it != content.end(); ++it) {
    Json* existing = FindMember(target, it.key());
    if (existing == nullptr) {
      target[it.key()] = it.value();
    } else if (existing->is_object() && it.value().is_object()) {
      MergeInto(*existing, it.value());
    } else {
      *existing = it.value();  // arrays are replaced whole, nulls set null
    }
  }
}

}  // namespace Zephyr::Sdk::Configuration
