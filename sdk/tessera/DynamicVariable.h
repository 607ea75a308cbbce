#pragma once
// The older accessor of remote variables, kept up to date by DvrDatabase under
// the upper-cased parameter name. Get before Tessera::Config is initialised (while
// the application plays) warns and gives the default; TryGet then gives false.

#include <string>
#include <string_view>

#include "engine/WorldLocal.h"
#include "sdk/tessera/DvrCollection.h"

namespace ZephyrGames::Tessera {

namespace detail {
bool DynamicVariablesReadable();
void WarnEarlyDynamicRead(std::string_view key);
std::string UpperInvariant(std::string_view key);
}  // namespace detail

template <class T>
class DynamicVariable {
 public:
  static T Get(std::string_view key, T defaultValue) {
    if (!detail::DynamicVariablesReadable()) {
      detail::WarnEarlyDynamicRead(key);
      return defaultValue;
    }
    typename DvrCollection<T>::Cell cell;
    return Values().TryGet(detail::UpperInvariant(key), cell) ? cell->Value() : defaultValue;
  }
  static bool TryGet(std::string_view key, T& value) {
    if (!detail::DynamicVariablesReadable()) return false;
    typename DvrCollection<T>::Cell cell;
    if (!Values().TryGet(detail::UpperInvariant(key), cell)) return false;
    value = cell->Value();
    return true;
  }
  static void Set(std::string_view key, T value) { Values().AddOrSet(detail::UpperInvariant(key), std::move(value)); }
  // `upperKey`: DvrKey::Of(detail::UpperInvariant(key)), worked out ahead.
  static void Set(const DvrKey& upperKey, T value) { Values().AddOrSet(upperKey, std::move(value)); }
  static void Warm(const DvrKey& upperKey, int step) { Values().Warm(upperKey, step); }
  static void Clear() { Values().Clear(); }

 private:
  struct Store {
    DvrCollection<T> values;
  };
  static DvrCollection<T>& Values() { return engine::WorldLocal<Store>::Get().values; }
};

}  // namespace ZephyrGames::Tessera
