#pragma once
// Value converters of the config serializer: engine value types as compact JSON
// forms, and class references as class names. Reading starts from the existing
// value: a missing or non-numeric component keeps what was there.

#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/Math.h"
#include "sdk/config/EngineValueTypes.h"
#include "sdk/config/Json.h"
#include "sdk/core/foundation/ReflectionUtility.h"

namespace Zephyr::Sdk::Configuration {

class IJsonConverter {
 public:
  virtual ~IJsonConverter() = default;
  virtual bool CanConvert(std::type_index type) const = 0;
  virtual Json Write(const void* value) const = 0;
  // `existingValue` is updated in place.
  virtual void Read(const Json& token, void* existingValue) const = 0;
};

template <class V>
class JsonConverter : public IJsonConverter {
 public:
  bool CanConvert(std::type_index type) const override { return type == std::type_index(typeid(V)); }
  Json Write(const void* value) const override { return WriteValue(*static_cast<const V*>(value)); }
  void Read(const Json& token, void* existingValue) const override { ReadValue(token, *static_cast<V*>(existingValue)); }

 protected:
  virtual Json WriteValue(const V& value) const = 0;
  virtual void ReadValue(const Json& token, V& existing) const = 0;
};

// A class reference, written as the class's full name. Only registered classes
// can be named, and naming one creates nothing.
class TypeReference {
 public:
  TypeReference() = default;
  explicit TypeReference(const Foundation::TypeInfo* type) : type_(type) {}
  template <class T>
  static TypeReference Of() {
    return TypeReference(Foundation::ReflectionUtility::GetType<T>());
  }
  const Foundation::TypeInfo* Type() const { return type_; }
  explicit operator bool() const { return type_ != nullptr; }
  friend bool operator==(const TypeReference&, const TypeReference&) = default;

 private:
  const Foundation::TypeInfo* type_ = nullptr;
};

// The number readers of the converters.
struct JsonReaderExtension {
  // The token's number narrowed to a float (a numeric string counts); none otherwise.
  static std::optional<float> ReadAsFloat(const Json& token);
  // A 32-bit integer (a whole number, or a numeric string of one); none otherwise.
  static std::optional<int> ReadAsInt32(const Json& token);
  // ReadAsInt32, keeping the low 8 bits.
  static std::optional<std::uint8_t> ReadAsByte(const Json& token);
};

// 0..1 to 0..255: clamped, times 255, rounded to the nearest with ties to even.
std::uint8_t ToByte(float channel);
// "#RRGGBBAA", upper-case hex.
std::string ToHtmlRgba(const Color32& c);
// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a colour name; none when it does not parse.
std::optional<Color32> ParseHtmlColor(std::string_view text);

class AssetReferenceConverter final : public JsonConverter<AssetReference> {
 protected:
  Json WriteValue(const AssetReference& v) const override;
  void ReadValue(const Json& token, AssetReference& v) const override;
};
class ColorConverter final : public JsonConverter<engine::Color> {
 protected:
  Json WriteValue(const engine::Color& v) const override;
  void ReadValue(const Json& token, engine::Color& v) const override;
};
class Color32Converter final : public JsonConverter<Color32> {
 protected:
  Json WriteValue(const Color32& v) const override;
  void ReadValue(const Json& token, Color32& v) const override;
};
class Vector2Converter final : public JsonConverter<engine::Vector2> {
 protected:
  Json WriteValue(const engine::Vector2& v) const override;
  void ReadValue(const Json& token, engine::Vector2& v) const override;
};
class Vector3Converter final : public JsonConverter<engine::Vector3> {
 protected:
  Json WriteValue(const engine::Vector3& v) const override;
  void ReadValue(const Json& token, engine::Vector3& v) const override;
};
class Vector4Converter final : public JsonConverter<engine::Vector4> {
 protected:
  Json WriteValue(const engine::Vector4& v) const override;
  void ReadValue(const Json& token, engine::Vector4& v) const override;
};
class Vector2IntConverter final : public JsonConverter<engine::Vector2Int> {
 protected:
  Json WriteValue(const engine::Vector2Int& v) const override;
  void ReadValue(const Json& token, engine::Vector2Int& v) const override;
};
class Vector3IntConverter final : public JsonConverter<engine::Vector3Int> {
 protected:
  Json WriteValue(const engine::Vector3Int& v) const override;
  void ReadValue(const Json& token, engine::Vector3Int& v) const override;
};
class RectConverter final : public JsonConverter<Rect> {
 protected:
  Json WriteValue(const Rect& v) const override;
  void ReadValue(const Json& token, Rect& v) const override;
};
class RectIntConverter final : public JsonConverter<RectInt> {
 protected:
  Json WriteValue(const RectInt& v) const override;
  void ReadValue(const Json& token, RectInt& v) const override;
};
class RectOffsetConverter final : public JsonConverter<RectOffset> {
 protected:
  Json WriteValue(const RectOffset& v) const override;
  void ReadValue(const Json& token, RectOffset& v) const override;
};

class TypeJsonConverter final : public JsonConverter<TypeReference> {
 protected:
  Json WriteValue(const TypeReference& v) const override;
  void ReadValue(const Json& token, TypeReference& v) const override;
};

struct CustomConverters {
  // The eleven value types, in converter order.
  static const std::vector<std::type_index>& SupportedTypes();
  static const std::vector<std::shared_ptr<IJsonConverter>>& All();
};

}  // namespace Zephyr::Sdk::Configuration
