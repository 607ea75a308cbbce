#include "core/mvvm/ObservableUtils.h"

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
    LogDamagedPref(key, typeName, "the key holds a number, not JSON text");
    return std::nullopt;
  }
  return store.GetString(key);
}

void LogDamagedPref(std::string_view key, std::string_view typeName, std::string_view reason) {
  engine::Console::LogError("Preference \"" + std::string(key) + "\" cannot be read as " + std::string(typeName) +
                            "; the default is used and the key rewritten (" + std::string(reason) + ")");
}

engine::JsonLimits& PrefJsonLimits() {
  static engine::JsonLimits limits{64, std::size_t{1} << 20, std::size_t{1} << 17};
  return limits;
}

}  // namespace Core::MVVM::detail
