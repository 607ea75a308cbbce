/*
 * Turns engine value types and class references into compact JSON and back. Writing gives a string
 * for colours, asset references and class references (null for an empty class reference) and an
 * object of named components for the rest. Object forms are read through ReadComponents, which
 * pairs a number reader with an assignment callback, so float, integer and byte types share one
 * loop and one rule for skipping members. Both colour types share ToHtmlRgba and ParseHtmlColor
 * for their string form.
 */
#include "sdk/config/Converters.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace Zephyr::Sdk::Configuration {
namespace {

// The whole text must be one number, with white space allowed around it: " 1.5 " gives 1.5, while
// "1.5x" and "+1" give none, since from_chars takes no leading plus sign.
std::optional<double> ParseNumber(const std::string& s) {
  double v = 0;
  auto begin = s.data(), end = s.data() + s.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  // from_chars ignores the locale, so the decimal separator is a point on each machine. A number
  // beyond the range of double sets an error and gives none.
  auto r = std::from_chars(begin, end, v);
  if (r.ec != std::errc() || r.ptr == begin) return std::nullopt;
  while (r.ptr < end && std::isspace(static_cast<unsigned char>(*r.ptr))) ++r.ptr;
  if (r.ptr != end) return std::nullopt;
  return v;
}

// Booleans, nulls, arrays and objects give none, so a component holding one of them stays
// unchanged.
std::optional<double> NumberOf(const Json& token) {
  if (token.is_number()) return token.get<double>();
  if (token.is_string()) return ParseNumber(token.get<std::string>());
  return std::nullopt;
}

// Visits the object's members: a known name with a number sets its component,
// anything else is skipped. Non-objects leave the value as it is.
template <class Reader, class Assign>
void ReadComponents(const Json& token, Reader read, Assign assign) {
  if (!token.is_object()) return;
  for (auto it = token.begin(); it != token.end(); ++it)
    if (auto v = read(it.value())) assign(it.key(), *v);
}

auto Float = [](const Json& t) { return JsonReaderExtension::ReadAsFloat(t); };
auto Int = [](const Json& t) { return JsonReaderExtension::ReadAsInt32(t); };

}  // namespace

std::optional<float> JsonReaderExtension::ReadAsFloat(const Json& token) {
  auto v = NumberOf(token);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

// JSON integers are range-checked in their own 64-bit type; other tokens go through double, which
// holds each 32-bit integer exactly. 3.0 and "3" give 3; 3.5 and 2147483648 give none.
std::optional<int> JsonReaderExtension::ReadAsInt32(const Json& token) {
  if (token.is_number_integer()) {
    if (token.is_number_unsigned()) {
      auto u = token.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
      return static_cast<int>(u);
    }
    auto s = token.get<std::int64_t>();
    if (s < std::numeric_limits<int>::min() || s > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(s);
  }
  auto v = NumberOf(token);
  // NaN fails the trunc comparison because it differs from itself, and infinity passes it but
  // fails the range test, so the cast below sees only values that fit an int.
  if (!v || std::trunc(*v) != *v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*v);
}

std::optional<std::uint8_t> JsonReaderExtension::ReadAsByte(const Json& token) {
  auto v = ReadAsInt32(token);
  if (!v) return std::nullopt;
  // Values outside 0..255 wrap instead of failing: 256 gives 0, 300 gives 44 and -1 gives 255.
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(*v) & 0xFFu);
}

std::uint8_t ToByte(float channel) {
  // std::clamp would let NaN through, and converting NaN to an integer is undefined, so it becomes
  // 0 first.
  float c = std::isnan(channel) ? 0.f : std::clamp(channel, 0.f, 1.f);
  // In float, as the engine computes it; nearbyint rounds ties to even in the
  // default rounding mode: 127.5 -> 128, 126.5 -> 126.
  return static_cast<std::uint8_t>(std::nearbyint(c * 255.f));
}

// Alpha is written even when opaque: {255, 128, 0, 255} gives "#FF8000FF".
std::string ToHtmlRgba(const Color32& c) {
  static const char* hex = "0123456789ABCDEF";
  std::string s = "#";
  for (std::uint8_t v : {c.r, c.g, c.b, c.a}) {
    s += hex[v >> 4];
    s += hex[v & 0xF];
  }
  return s;
}

// A leading '#' commits the text to the hex forms: a bad digit or another length gives none
// without trying the names. Forms without alpha get 255.
std::optional<Color32> ParseHtmlColor(std::string_view text) {
  auto nib = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  if (!text.empty() && text[0] == '#') {
    std::string_view h = text.substr(1);
    // All digits are checked before decoding, so the helpers below never compute with the -1 that
    // nib returns for a bad character.
    for (char ch : h)
      if (nib(ch) < 0) return std::nullopt;
    // Multiplying by 17 doubles the digit: F gives 255 and 8 gives 136 (0x88), so "#F80" equals
    // "#FF8800".
    auto one = [&](std::size_t i) { return static_cast<std::uint8_t>(nib(h[i]) * 17); };
    auto two = [&](std::size_t i) { return static_cast<std::uint8_t>(nib(h[i]) * 16 + nib(h[i + 1])); };
    switch (h.size()) {
      case 3: return Color32{one(0), one(1), one(2), 255};
      case 4: return Color32{one(0), one(1), one(2), one(3)};
      case 6: return Color32{two(0), two(2), two(4), 255};
      case 8: return Color32{two(0), two(2), two(4), two(6)};
      default: return std::nullopt;
    }
  }
  // Names match in any case, but white space is not trimmed, so " red" gives none.
  std::string lower(text);
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  struct Named {
    const char* name;
    Color32 c;
  };
  // Names are for reading only: "orange" is written back as "#FFA500FF".
  static const Named names[] = {
      {"red", {255, 0, 0, 255}},       {"cyan", {0, 255, 255, 255}},      {"blue", {0, 0, 255, 255}},
      {"darkblue", {0, 0, 160, 255}},  {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
      {"yellow", {255, 255, 0, 255}},  {"lime", {0, 255, 0, 255}},       {"fuchsia", {255, 0, 255, 255}},
      {"white", {255, 255, 255, 255}}, {"silver", {192, 192, 192, 255}}, {"grey", {128, 128, 128, 255}},
      {"gray", {128, 128, 128, 255}},  {"black", {0, 0, 0, 255}},        {"orange", {255, 165, 0, 255}},
      {"brown", {165, 42, 42, 255}},   {"maroon", {128, 0, 0, 255}},     {"green", {0, 128, 0, 255}},
      {"olive", {128, 128, 0, 255}},   {"navy", {0, 0, 128, 255}},       {"teal", {0, 128, 128, 255}},
      {"aqua", {0, 255, 255, 255}},    {"magenta", {255, 0, 255, 255}},
  };
  for (const auto& n : names)
    if (lower == n.name) return n.c;
  return std::nullopt;
}

Json AssetReferenceConverter::WriteValue(const AssetReference& v) const { return v.AssetGuid; }
// A token that is not a string, null included, keeps the reference already held.
void AssetReferenceConverter::ReadValue(const Json& token, AssetReference& v) const {
  if (token.is_string()) v = AssetReference{token.get<std::string>()};
}

// Writing loses precision: channels are clamped to 0..1 and rounded to steps of 1/255, so 0.5 is
// written as 80 hex and reads back as 128/255, about 0.502.
Json ColorConverter::WriteValue(const engine::Color& v) const {
  return ToHtmlRgba({ToByte(v.r), ToByte(v.g), ToByte(v.b), ToByte(v.a)});
}
// A string that does not parse leaves the colour as it was. The object form sets channels without
// clamping, so it can carry values above 1 that the string form cannot.
void ColorConverter::ReadValue(const Json& token, engine::Color& v) const {
  if (token.is_string()) {
    if (auto c = ParseHtmlColor(token.get<std::string>())) v = {c->r / 255.f, c->g / 255.f, c->b / 255.f, c->a / 255.f};
    return;
  }
  ReadComponents(token, Float, [&](const std::string& k, float x) {
    if (k == "r") v.r = x;
    else if (k == "g") v.g = x;
    else if (k == "b") v.b = x;
    else if (k == "a") v.a = x;
  });
}

Json Color32Converter::WriteValue(const Color32& v) const { return ToHtmlRgba(v); }
// Channels here count from 0 to 255, so 1 is the smallest step and not full intensity. In the
// object form a larger number wraps: {"r": 300} sets r to 44.
void Color32Converter::ReadValue(const Json& token, Color32& v) const {
  if (token.is_string()) {
    if (auto c = ParseHtmlColor(token.get<std::string>())) v = *c;
    return;
  }
  ReadComponents(token, [](const Json& t) { return JsonReaderExtension::ReadAsByte(t); },
                 [&](const std::string& k, std::uint8_t x) {
                   if (k == "r") v.r = x;
                   else if (k == "g") v.g = x;
                   else if (k == "b") v.b = x;
                   else if (k == "a") v.a = x;
                 });
}

Json Vector2Converter::WriteValue(const engine::Vector2& v) const { return Json{{"x", v.x}, {"y", v.y}}; }
// Reading {"y": 2} over (1, 5) gives (1, 2).
void Vector2Converter::ReadValue(const Json& token, engine::Vector2& v) const {
  ReadComponents(token, Float, [&](const std::string& k, float x) {
    if (k == "x") v.x = x;
    else if (k == "y") v.y = x;
  });
}

Json Vector3Converter::WriteValue(const engine::Vector3& v) const { return Json{{"x", v.x}, {"y", v.y}, {"z", v.z}}; }
void Vector3Converter::ReadValue(const Json& token, engine::Vector3& v) const {
  ReadComponents(token, Float, [&](const std::string& k, float x) {
    if (k == "x") v.x = x;
    else if (k == "y") v.y = x;
    else if (k == "z") v.z = x;
  });
}

Json Vector4Converter::WriteValue(const engine::Vector4& v) const {
  return Json{{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}};
}
void Vector4Converter::ReadValue(const Json& token, engine::Vector4& v) const {
  ReadComponents(token, Float, [&](const std::string& k, float x) {
    if (k == "x") v.x = x;
    else if (k == "y") v.y = x;
    else if (k == "z") v.z = x;
    else if (k == "w") v.w = x;
  });
}

Json Vector2IntConverter::WriteValue(const engine::Vector2Int& v) const { return Json{{"x", v.x}, {"y", v.y}}; }
// A fractional component such as 1.5 is skipped, not rounded, so the old value stays; 2.0 sets 2.
void Vector2IntConverter::ReadValue(const Json& token, engine::Vector2Int& v) const {
  ReadComponents(token, Int, [&](const std::string& k, int x) {
    if (k == "x") v.x = x;
    else if (k == "y") v.y = x;
  });
}

Json Vector3IntConverter::WriteValue(const engine::Vector3Int& v) const {
  return Json{{"x", v.x}, {"y", v.y}, {"z", v.z}};
}
void Vector3IntConverter::ReadValue(const Json& token, engine::Vector3Int& v) const {
  ReadComponents(token, Int, [&](const std::string& k, int x) {
    if (k == "x") v.x = x;
    else if (k == "y") v.y = x;
    else if (k == "z") v.z = x;
  });
}

// The size goes under w and h instead of the field names, and ReadValue looks for the same short
// names, so a member called "width" is ignored.
Json RectConverter::WriteValue(const Rect& v) const {
  return Json{{"x", v.x}, {"y", v.y}, {"w", v.width}, {"h", v.height}};
}
void RectConverter::ReadValue(const Json& token, Rect& v) const {
  ReadComponents(token, Float, [&](const std::string& k, float x) {
    if (k == "x") v.x = x;
    else if (k == "y") v.y = x;
    else if (k == "w") v.width = x;
    else if (k == "h") v.height = x;
  });
}

Json RectIntConverter::WriteValue(const RectInt& v) const {
  return Json{{"x", v.x}, {"y", v.y}, {"w", v.width}, {"h", v.height}};
}
void RectIntConverter::ReadValue(const Json& token, RectInt& v) const {
  ReadComponents(token, Int, [&](const std::string& k, int x) {
    if (k == "x") v.x = x;
    else if (k == "y") v.y = x;
    else if (k == "w") v.width = x;
    else if (k == "h") v.height = x;
  });
}

Json RectOffsetConverter::WriteValue(const RectOffset& v) const {
  return Json{{"top", v.top}, {"bottom", v.bottom}, {"right", v.right}, {"left", v.left}};
}
void RectOffsetConverter::ReadValue(const Json& token, RectOffset& v) const {
  ReadComponents(token, Int, [&](const std::string& k, int x) {
    if (k == "top") v.top = x;
    else if (k == "bottom") v.bottom = x;
    else if (k == "right") v.right = x;
    else if (k == "left") v.left = x;
  });
}

Json TypeJsonConverter::WriteValue(const TypeReference& v) const {
  return v ? Json(v.Type()->FullName()) : Json(nullptr);
}
// Unlike the component readers, this one does not keep the existing value: a token that is not a
// string clears the reference. Otherwise the name is looked up in the reflection registry.
void TypeJsonConverter::ReadValue(const Json& token, TypeReference& v) const {
  v = token.is_string() ? TypeReference(Foundation::ReflectionUtility::GetType(token.get<std::string>()))
                        : TypeReference();
}

// The order matches All() entry by entry, so a new converter needs an entry at the same place in
// both lists. TypeReference is in neither.
const std::vector<std::type_index>& CustomConverters::SupportedTypes() {
  static const std::vector<std::type_index> types = {
      typeid(AssetReference), typeid(engine::Color), typeid(Color32),    typeid(engine::Vector2),
      typeid(engine::Vector3), typeid(engine::Vector4), typeid(engine::Vector2Int), typeid(engine::Vector3Int),
      typeid(Rect),            typeid(RectInt),       typeid(RectOffset)};
  return types;
}

// Built on the first call and shared afterwards. The converters have no fields, so one instance of
// each serves all callers.
const std::vector<std::shared_ptr<IJsonConverter>>& CustomConverters::All() {
  static const std::vector<std::shared_ptr<IJsonConverter>> all = {
      std::make_shared<AssetReferenceConverter>(), std::make_shared<ColorConverter>(),
      std::make_shared<Color32Converter>(),        std::make_shared<Vector2Converter>(),
      std::make_shared<Vector3Converter>(),        std::make_shared<Vector4Converter>(),
      std::make_shared<Vector2IntConverter>(),     std::make_shared<Vector3IntConverter>(),
      std::make_shared<RectConverter>(),           std::make_shared<RectIntConverter>(),
      std::make_shared<RectOffsetConverter>()};
  return all;
}

}  // namespace Zephyr::Sdk::Configuration
