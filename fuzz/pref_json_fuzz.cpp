// Fuzzes the reader of JSON kept in preferences: the input is the stored text
// of a key bound by ConnectPref to records of each JSON flavour.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/mvvm/ObservableData.h"
#include "core/mvvm/ObservableUtils.h"
#include "engine/Console.h"
#include "engine/PreferenceStore.h"
#include "engine/Prefs.h"

namespace fuzz_records {

struct Offers {
  std::vector<std::string> OfferGuids;
  std::map<std::string, int> Counts;
  double Rate = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Offers, OfferGuids, Counts, Rate)

struct Ordered {
  int Zeta = 0;
  std::string Alpha;
  bool operator==(const Ordered&) const = default;
};
inline void to_json(nlohmann::ordered_json& j, const Ordered& v) { j = {{"Zeta", v.Zeta}, {"Alpha", v.Alpha}}; }
inline void from_json(const nlohmann::ordered_json& j, Ordered& v) {
  j.at("Zeta").get_to(v.Zeta);
  j.at("Alpha").get_to(v.Alpha);
}

// A field of each number type: a stored number out of its field's range must
// read as damaged, never be converted (a float beyond an int is undefined).
struct Numbers {
  int I = 0;
  unsigned U = 0;
  std::int64_t L = 0;
  std::uint64_t UL = 0;
  float F = 0;
  double D = 0;
  std::int16_t S = 0;
  std::vector<float> Fs;
  bool operator==(const Numbers&) const = default;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Numbers, I, U, L, UL, F, D, S, Fs)

}  // namespace fuzz_records

namespace {

using Core::MVVM::ObservableData;
using Core::MVVM::ObservableUtils;

template <class T>
void Bind(const std::string& text, T def) {
  engine::Prefs::SetString("fuzz", text);
  ObservableData<T> value;
  ObservableUtils::ConnectPref(value, "fuzz", std::move(def));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<engine::PreferenceStore> store = [] {
    engine::Console::SetCapacity(64);
    auto s = engine::PreferenceStore::InMemory();
    engine::Prefs::Use(s.get());
    return s;
  }();
  // Preference strings are UTF-8 text; the store refuses anything else.
  const std::string text(reinterpret_cast<const char*>(data), size);
  Bind<std::shared_ptr<fuzz_records::Offers>>(text, nullptr);
  Bind<std::optional<fuzz_records::Ordered>>(text, std::nullopt);
  Bind<std::vector<int>>(text, {1});
  Bind<fuzz_records::Numbers>(text, {});
  Bind<std::optional<std::uint32_t>>(text, std::nullopt);
  Bind<std::map<std::int64_t, float>>(text, {});
  Bind<std::map<std::string, std::string>>(text, {});
  engine::Console::Clear();
  return 0;
}
