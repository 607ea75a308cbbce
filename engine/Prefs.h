#pragma once
// The game's view of the preference store: static calls that go to the store
// the world put in use, or to a process-wide in-memory store when none is.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/PreferenceStore.h"

namespace engine {

class Prefs {
 public:
  // nullptr goes back to the in-memory store. The caller keeps `store` alive
  // until it is replaced; swap it only while no other thread is using Prefs.
  static void Use(PreferenceStore* store);
  static PreferenceStore& Current();
  // The store used when none is set (cleared by tests through DeleteAll).
  static PreferenceStore& Fallback();

  static std::int32_t GetInt(std::string_view key, std::int32_t def = 0) { return Current().GetInt(key, def); }
  static float GetFloat(std::string_view key, float def = 0.f) { return Current().GetFloat(key, def); }
  static std::string GetString(std::string_view key, std::string_view def = {}) {
    return Current().GetString(key, def);
  }
  static void SetInt(std::string_view key, std::int32_t value) { Current().SetInt(key, value); }
  static void SetFloat(std::string_view key, float value) { Current().SetFloat(key, value); }
  static void SetString(std::string_view key, std::string_view value) { Current().SetString(key, value); }
  static bool HasKey(std::string_view key) { return Current().HasKey(key); }
  static void DeleteKey(std::string_view key) { Current().DeleteKey(key); }
  static void DeleteAll() { Current().DeleteAll(); }
  static bool Save() { return Current().Save(); }
};

}  // namespace engine
