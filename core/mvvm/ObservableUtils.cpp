#include "core/mvvm/ObservableUtils.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "engine/Console.h"
#include "engine/Prefs.h"

namespace Core::MVVM::detail {

bool ReadPrefBool(std::string_view key, bool def) { return engine::Prefs::GetInt(key, def ? 1 : 0) > 0; }
void WritePrefBool(std::string_view key, bool value) { engine::Prefs::SetInt(key, value ? 1 : 0); }

std::int32_t ReadPrefInt(std::string_view key, std::int32_t def) { return engine::Prefs::GetInt(key, def); }
void WritePrefInt(std::string_view key, std::int32_t value) { engine::Prefs::SetInt(key, value); }

float ReadPrefFloat(std::string_view key, float def) { return engine::Prefs::GetFloat(key, def); }
void WritePrefFloat(std::string_view key, float value) { engine::Prefs::SetFloat(key, value); }

std::string ReadPrefString(std::string_view key, const std::string& def) {
  return engine::Prefs::GetString(key, def);
}
void WritePrefString(std::string_view key, std::string_view value) { engine::Prefs::SetString(key, value); }

std::optional<std::string> ReadPrefJsonText(std::string_view key, std::string_view typeName) {
  auto& store = engine::Prefs::Current();
  const auto type = store.TypeOf(key);
  if (!type) return std::nullopt;
  if (*type != engine::PreferenceStore::Type::String) {
    DamagedPref(key, typeName, "the key holds a number, not JSON text");
    return std::nullopt;
  }
  return store.GetString(key);
}

void DamagedPref(std::string_view key, std::string_view typeName, std::string_view reason) {
  auto& store = engine::Prefs::Current();
  const std::string aside = std::string(key) + ".corrupt";
  // One copy a key: a store file grows by at most what the damaged values held.
  if (const auto type = store.TypeOf(key)) {
    switch (*type) {
      case engine::PreferenceStore::Type::Int: store.SetInt(aside, store.GetInt(key)); break;
      case engine::PreferenceStore::Type::Float: store.SetFloat(aside, store.GetFloat(key)); break;
      case engine::PreferenceStore::Type::String: store.SetString(aside, store.GetString(key)); break;
    }
  }
  engine::Console::LogError("Preference \"" + std::string(key) + "\" cannot be read as " + std::string(typeName) +
                            "; the default is used, the key rewritten and what it held kept as \"" + aside +
                            "\" (" + std::string(reason) + ")");
}

engine::JsonLimits& PrefJsonLimits() {
  static engine::JsonLimits limits{64, std::size_t{1} << 20, std::size_t{1} << 17};
  return limits;
}

namespace {

// Stand-ins for a checked number while its field is looked for: integers, so
// that every field converts them without undefined behaviour, and apart from
// one another (keys of a map of numbers stay apart and in order). Written back,
// the first marker of number i reads 0x01 from 8 bits, 0x0101 from 16, itself
// from 32 or 64 bits or a double, and rounded from a float past the first 128
// numbers. When it matters, Wide(i) tells 32 bits (its low half) from 64, and
// Double(i), odd above 2^24, a double from a float (which rounds it to even).
constexpr std::size_t kDistinct = std::size_t{1} << 13;
std::int64_t Marker(std::size_t i) { return 0x10101 + (static_cast<std::int64_t>(i < kDistinct ? i : 0) << 17); }
std::int64_t WideMarker(std::size_t i) { return (std::int64_t{1} << 32) + Marker(i); }
std::int64_t DoubleMarker(std::size_t i) { return (std::int64_t{1} << 24) + 1 + 2 * static_cast<std::int64_t>(i < kDistinct ? i : 0); }
constexpr std::size_t kIndexFrom = 16;

// Numbers every arithmetic field (bool aside, which reads no number) holds as they are.
template <class Json>
bool Harmless(const Json& v) {
  if (v.is_number_unsigned()) return v.template get<std::uint64_t>() < 128;
  if (v.is_number_integer()) {
    const auto i = v.template get<std::int64_t>();
    return i >= 0 && i < 128;
  }
  const double d = v.template get<double>();
  return d > -1.0 && d < 128.0;
}

// Calls f(number, counterpart) for every number of `a` in document order,
// with the node at the same place in `b` (null where b has none).
template <class Json, class A, class F>
void ForEachNumber(A& a, const Json* b, F&& f) {
  std::vector<std::pair<A*, const Json*>> todo{{&a, b}};
  std::unordered_map<std::string_view, const Json*> index;
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (x->is_object()) {
      if (y && !y->is_object()) y = nullptr;
      // An ordered object's find searches linearly: index a large one.
      const bool indexed = y && y->size() >= kIndexFrom;
      if (indexed) {
        index.clear();
        for (auto it = y->begin(); it != y->end(); ++it) index.emplace(it.key(), &it.value());
      }
      // Pushed last first, so that they come out first first.
      for (auto it = x->rbegin(); it != x->rend(); ++it) {
        const Json* other = nullptr;
        if (indexed) {
          const auto found = index.find(std::string_view(it.key()));
          if (found != index.end()) other = found->second;
        } else if (y) {
          const auto found = y->find(it.key());
          if (found != y->end()) other = &*found;
        }
        todo.emplace_back(&it.value(), other);
      }
    } else if (x->is_array()) {
      if (y && !y->is_array()) y = nullptr;
      for (std::size_t i = x->size(); i-- > 0;) todo.emplace_back(&(*x)[i], y && i < y->size() ? &(*y)[i] : nullptr);
    } else if (x->is_number()) {
      f(*x, y);
    }
  }
}

// Whether the stored number, truncated as a conversion does, lies in an integer field of `bits`.
template <class Json>
bool FitsInteger(const Json& v, int bits, bool isSigned) {
  const std::uint64_t positiveMax =
      isSigned ? (std::uint64_t{1} << (bits - 1)) - 1 : (bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1);
  if (v.is_number_unsigned()) return v.template get<std::uint64_t>() <= positiveMax;
  if (v.is_number_integer()) {
    const auto i = v.template get<std::int64_t>();
    if (i >= 0) return static_cast<std::uint64_t>(i) <= positiveMax;
    return isSigned && (bits == 64 || i >= -(std::int64_t{1} << (bits - 1)));
  }
  const double d = v.template get<double>();
  if (!std::isfinite(d)) return false;
  const double t = std::trunc(d);
  // Powers of two are exact doubles: the bounds compare without rounding.
  const double low = isSigned ? -std::ldexp(1.0, bits - 1) : 0.0;
  const double high = std::ldexp(1.0, isSigned ? bits - 1 : bits);
  return t >= low && t < high;
}

// The stored number is a finite float beyond a float's range.
template <class Json>
bool BeyondFloat(const Json& v) {
  if (!v.is_number_float()) return false;
  const double d = v.template get<double>();
  return std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max();
}

// An integer field's value as its 64 bits.
template <class Json>
std::uint64_t Bits(const Json& w) {
  return w.is_number_unsigned() ? w.template get<std::uint64_t>()
                                : static_cast<std::uint64_t>(w.template get<std::int64_t>());
}

}  // namespace

template <class Json>
PrefNumberCheck<Json>::PrefNumberCheck(const Json& stored) : stored_(stored) {
  ForEachNumber<Json>(stored_, nullptr, [&](const Json& v, const Json*) {
    if (!Harmless(v)) steps_.push_back(Step::Probe);
  });
}

template <class Json>
bool PrefNumberCheck<Json>::NeedsProbe() const {
  if (!error_.empty() || rounds_ >= 2) return false;
  for (Step s : steps_)
    if (s != Step::Fits) return true;
  return false;
}

template <class Json>
Json PrefNumberCheck<Json>::ProbeTree() const {
  Json probe = stored_;
  std::size_t n = 0;
  ForEachNumber<Json>(probe, nullptr, [&](Json& v, const Json*) {
    if (Harmless(v)) return;
    const std::size_t i = n++;
    switch (steps_[i]) {
      case Step::Probe: v = Marker(i); break;
      case Step::Wide: v = WideMarker(i); break;
      case Step::Double: v = DoubleMarker(i); break;
      case Step::Fits: break;
    }
  });
  return probe;
}

template <class Json>
void PrefNumberCheck<Json>::Learn(const Json& written) {
  ++rounds_;
  std::size_t n = 0;
  ForEachNumber<Json>(stored_, &written, [&](const Json& v, const Json* w) {
    if (Harmless(v) || !error_.empty()) return;
    const std::size_t i = n++;
    Step& step = steps_[i];
    const bool integerField = w && w->is_number_integer();
    const double asFloat = w && w->is_number_float() ? w->template get<double>() : -1.0;
    const auto marker = Marker(i);
    switch (step) {
      case Step::Probe:
        if (asFloat == static_cast<double>(marker)) {
          // A double, or a float when the marker is exact in one: only a float beyond float's range cares.
          const bool floatToo = static_cast<double>(static_cast<float>(marker)) == asFloat;
          step = BeyondFloat(v) && floatToo ? Step::Double : Step::Fits;
          return;
        }
        if (asFloat == static_cast<double>(static_cast<float>(marker))) {
          if (!BeyondFloat(v)) {
            step = Step::Fits;
            return;
          }
          break;
        }
        if (integerField) {
          const bool isSigned = !w->is_number_unsigned();
          const std::uint64_t bits = Bits(*w);
          const int width = bits == 0x01 ? 8 : bits == 0x0101 ? 16 : bits == static_cast<std::uint64_t>(marker) ? 32 : 0;
          if (width == 8 || width == 16) {
            if (FitsInteger(v, width, isSigned)) {
              step = Step::Fits;
              return;
            }
          } else if (width == 32) {
            // 32 or 64 bits: WideMarker tells which, when it matters.
            if (FitsInteger(v, 32, isSigned)) {
              step = Step::Fits;
              return;
            }
            if (FitsInteger(v, 64, isSigned)) {
              step = Step::Wide;
              return;
            }
          }
        }
        break;
      case Step::Wide:
        if (integerField && Bits(*w) == static_cast<std::uint64_t>(WideMarker(i))) {
          step = Step::Fits;
          return;
        }
        break;
      case Step::Double:
        if (asFloat == static_cast<double>(DoubleMarker(i))) {
          step = Step::Fits;
          return;
        }
        break;
      case Step::Fits:
        return;
    }
    error_ = "a number does not fit the type of the field that reads it";
  });
}

template class PrefNumberCheck<nlohmann::json>;
template class PrefNumberCheck<nlohmann::ordered_json>;

}  // namespace Core::MVVM::detail
