#pragma once
// ObservableUtils::ConnectPref<T>(self, key, def): binds an observable to a
// preference key. The stored value (or def when the key is missing) becomes the
// observable's value, then a writer listener stores every value it holds from
// then on: at once (so the key exists right after binding), on every change and
// on every Touch. The writer is never removed; binding twice adds a second one.
//
// Stored formats by T:
//   bool                 int 1 / 0; read back true when the stored int is > 0
//   int, float, string   natively
//   anything else        JSON text, read only when the key exists. Records give
//                        to_json / from_json for nlohmann::ordered_json (member
//                        order as declared) or nlohmann::json. shared_ptr and
//                        optional write an empty value as null and read null back
//                        as empty.
// A JSON key whose text cannot be read as T, passes the limits of
// PrefJsonLimits (depth 64, 1 MiB by default), or holds a number that does not
// fit the field reading it (4e38 for an int, -1 for an unsigned, 1e39 for a
// float) is logged as an error (naming the key, never quoting the text) and
// the default kept; the damaged value is copied to the key + ".corrupt" (one
// copy a key, the latest) before the writer replaces it.
//
// Numbers are checked without knowing the record: every number outside
// [0, 128) is first replaced by a harmless marker (integers from 65793 up,
// rising in document order), the record read from that and written back, and
// the marker found again at the same place tells the field's type (8 to 64
// bits, signed or not, float or double). So a record whose to_json does not
// write a number back where from_json read it (other key, reordered, scaled:
// a map keyed by negative numbers, whose markers sort after the other keys)
// reads such a number as damaged, and so does one whose from_json refuses the
// markers (up to 2^32 + 2^30 for a number outside 32 bits).
//
// Only the store's values are set; committing the store to disk is its own
// business (it autosaves). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/mvvm/ObservableData.h"
#include "core/mvvm/ObservableTypeName.h"
#include "engine/JsonLimits.h"

namespace Core::MVVM {

namespace detail {

// Native preference formats.
bool ReadPrefBool(std::string_view key, bool def);
void WritePrefBool(std::string_view key, bool value);
std::int32_t ReadPrefInt(std::string_view key, std::int32_t def);
void WritePrefInt(std::string_view key, std::int32_t value);
float ReadPrefFloat(std::string_view key, float def);
void WritePrefFloat(std::string_view key, float value);
std::string ReadPrefString(std::string_view key, const std::string& def);
void WritePrefString(std::string_view key, std::string_view value);

// The JSON text under key when it holds a string; none when the key is missing.
// A key of another type is logged as damaged and reads as none.
std::optional<std::string> ReadPrefJsonText(std::string_view key, std::string_view typeName);
// Logs the key as damaged and copies what it holds to key + ".corrupt".
void DamagedPref(std::string_view key, std::string_view typeName, std::string_view reason);
engine::JsonLimits& PrefJsonLimits();

// Finds, for every number of a stored tree that not every arithmetic field
// reads safely, the type of the field that reads it, by reading probe trees
// (markers in place of those numbers) as the record and writing them back.
// A float converted to an integer or float field it does not fit is undefined
// behaviour, so the stored tree itself is read only once Error() is empty.
template <class Json>
class PrefNumberCheck {
 public:
  explicit PrefNumberCheck(const Json& stored);
  // While true, read ProbeTree() as the record, write it back and Learn from that.
  bool NeedsProbe() const;
  Json ProbeTree() const;
  void Learn(const Json& written);
  // Empty when every number fits its field.
  const std::string& Error() const { return error_; }

  enum class Step : std::uint8_t { Probe, Wide, Double, Fits };

 private:
  const Json& stored_;
  std::vector<Step> steps_;  // one a checked number, in walk order
  int rounds_ = 0;
  std::string error_;
};

extern template class PrefNumberCheck<nlohmann::json>;
extern template class PrefNumberCheck<nlohmann::ordered_json>;

template <class T>
constexpr bool kOrderedJson =
    std::is_constructible_v<nlohmann::ordered_json, const T&> &&
    requires(const nlohmann::ordered_json& j) { j.template get<T>(); };

template <class T>
struct PrefJson {
  using Json = std::conditional_t<kOrderedJson<T>, nlohmann::ordered_json, nlohmann::json>;
  static Json ToJson(const T& v) { return Json(v); }
  static T FromJson(const Json& j) { return j.template get<T>(); }
};

template <class R>
struct PrefJson<std::shared_ptr<R>> {
  using Json = typename PrefJson<R>::Json;
  static Json ToJson(const std::shared_ptr<R>& v) { return v ? PrefJson<R>::ToJson(*v) : Json(nullptr); }
  static std::shared_ptr<R> FromJson(const Json& j) {
    if (j.is_null()) return nullptr;
    return std::make_shared<R>(PrefJson<R>::FromJson(j));
  }
};

template <class R>
struct PrefJson<std::optional<R>> {
  using Json = typename PrefJson<R>::Json;
  static Json ToJson(const std::optional<R>& v) { return v ? PrefJson<R>::ToJson(*v) : Json(nullptr); }
  static std::optional<R> FromJson(const Json& j) {
    if (j.is_null()) return std::nullopt;
    return PrefJson<R>::FromJson(j);
  }
};

// Empty when every number of `stored` fits the field of T that reads it.
template <class T, class Json>
std::string PrefNumbersMisfit(const Json& stored) {
  PrefNumberCheck<Json> check(stored);
  while (check.NeedsProbe()) check.Learn(PrefJson<T>::ToJson(PrefJson<T>::FromJson(check.ProbeTree())));
  return check.Error();
}

template <class T>
T ReadPref(const std::string& key, const T& def) {
  if constexpr (std::is_same_v<T, bool>) {
    return ReadPrefBool(key, def);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return ReadPrefInt(key, def);
  } else if constexpr (std::is_same_v<T, float>) {
    return ReadPrefFloat(key, def);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return ReadPrefString(key, def);
  } else {
    const std::string typeName = ObservableTypeName<T>();
    auto text = ReadPrefJsonText(key, typeName);
    if (!text) return def;
    using Json = typename PrefJson<T>::Json;
    // Bounded: the parser's own messages quote the text, and a deep tree would
    // recurse in every later copy and conversion.
    auto parsed = engine::ReadJson<Json>(*text, PrefJsonLimits());
    if (!parsed) {
      DamagedPref(key, typeName, parsed.error);
      return def;
    }
    try {
      if (auto misfit = PrefNumbersMisfit<T>(*parsed); !misfit.empty()) {
        DamagedPref(key, typeName, misfit);
        return def;
      }
      return PrefJson<T>::FromJson(*parsed);
    } catch (const std::exception& e) {
      DamagedPref(key, typeName, e.what());
      return def;
    }
  }
}

template <class T>
void WritePref(const std::string& key, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    WritePrefBool(key, value);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    WritePrefInt(key, value);
  } else if constexpr (std::is_same_v<T, float>) {
    WritePrefFloat(key, value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    WritePrefString(key, value);
  } else {
    WritePrefString(key, PrefJson<T>::ToJson(value).dump());
  }
}

}  // namespace detail

class ObservableUtils {
 public:
  // Depth, size and value count of the JSON text ConnectPref reads; main thread only.
  static engine::JsonLimits& PrefJsonLimits() { return detail::PrefJsonLimits(); }

  template <class T>
  static void ConnectPref(ObservableData<T>& self, const std::string& name, T def) {
    self.SetValue(detail::ReadPref<T>(name, def));
    self.AddListener(Listener<T>([key = name](const T& value) { detail::WritePref<T>(key, value); }));
  }
};

}  // namespace Core::MVVM
