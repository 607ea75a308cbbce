#pragma once
// Engine value types that configs may hold and the engine stand-in does not
// define (yet): an 8-bit colour, rectangles, margins and an asset reference.
// Vectors and the float colour are the engine's own (engine/Math.h).

#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "engine/Curve.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace Zephyr::Sdk::Configuration {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Color32&, const Color32&) = default;
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct RectInt {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const RectInt&, const RectInt&) = default;
};

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

// A reference to an addressable asset by its GUID.
struct AssetReference {
  std::string AssetGuid;
  friend bool operator==(const AssetReference&, const AssetReference&) = default;
};

// The engine's colour gradient, animation curve and layer mask cannot be part of
// a config's JSON form; their types specialise this to true.
template <class T>
struct IsUnsupportedEngineValue : std::false_type {};
template <>
struct IsUnsupportedEngineValue<engine::Gradient> : std::true_type {};
template <>
struct IsUnsupportedEngineValue<engine::AnimationCurve> : std::true_type {};
template <>
struct IsUnsupportedEngineValue<engine::LayerMask> : std::true_type {};

template <class T>
struct IsEngineObjectType : std::bool_constant<std::is_base_of_v<engine::Instance, std::remove_pointer_t<T>>> {};
template <class T>
struct IsEngineObjectType<engine::Ref<T>> : std::true_type {};

template <class T>
struct IsDictionaryWithNonTextKey : std::false_type {};
template <class K, class V, class C, class A>
struct IsDictionaryWithNonTextKey<std::map<K, V, C, A>> : std::bool_constant<!std::is_same_v<K, std::string>> {};
template <class K, class V, class H, class E, class A>
struct IsDictionaryWithNonTextKey<std::unordered_map<K, V, H, E, A>>
    : std::bool_constant<!std::is_same_v<K, std::string>> {};

}  // namespace Zephyr::Sdk::Configuration
