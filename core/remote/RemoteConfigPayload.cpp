/*
 * Reads the remote configuration's JSON text into four typed maps and writes such maps back as
 * JSON. Parse lets the limited reader build a tree, then hands each map to ReadMap, which runs the
 * value reader of that type on every pair. A wrong type or range throws, and the payload is a
 * local until it is returned, so a caller gets all of it or nothing. ToJson goes the other way.
 */
#include "core/remote/RemoteConfigPayload.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Core::RemoteConfig {

namespace {

using nlohmann::ordered_json;

// `where` holds a key of the payload: cut short, so that a huge key cannot flood the log.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  // Counted in bytes: 80 are shown whole, while 81 become the first 80 and three dots.
  constexpr std::size_t kMaxWhere = 80;
  const std::string shown = where.size() > kMaxWhere ? where.substr(0, kMaxWhere) + "..." : where;
  throw RemoteConfigFormatError("Remote config payload: " + shown + " " + what);
}

template <class V, class Read>
void ReadMap(const ordered_json& root, const char* name, PayloadMap<V>& out, Read read) {
  const auto it = root.find(name);
  // A missing map stays empty, so the text {} gives a payload of four empty maps.
  if (it == root.end()) return;
  if (!it->is_object()) Fail(name, "must be an object, not " + std::string(it->type_name()));
  // The reader has already merged repeated keys, so every member is a new pair.
  out.reserve(it->size());
  // The value reader gets a path such as Integers.speed, which its error message names.
  for (auto m = it->begin(); m != it->end(); ++m) out.emplace_back(m.key(), read(std::string(name) + "." + m.key(), *m));
}

int ReadInt(const std::string& where, const ordered_json& v) {
  if (!v.is_number_integer()) Fail(where, "must be an integer, not " + std::string(v.type_name()));
  // Values from 0 up are held as unsigned and are compared as such. Read as int64,
  // 18446744073709551615 would turn into -1 and pass the range test below.
  if (v.is_number_unsigned()) {
    if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      Fail(where, "is outside the 32-bit integer range");
    return static_cast<int>(v.get<std::uint64_t>());
  }
  const auto x = v.get<std::int64_t>();
  if (x < std::numeric_limits<std::int32_t>::min() || x > std::numeric_limits<std::int32_t>::max())
    Fail(where, "is outside the 32-bit integer range");
  return static_cast<int>(x);
}

float ReadFloat(const std::string& where, const ordered_json& v) {
  if (!v.is_number()) Fail(where, "must be a number, not " + std::string(v.type_name()));
  const double d = v.get<double>();
  const float f = static_cast<float>(d);
  // Tested after the narrowing: 1e39 is finite as a double but lies past the largest float, about
  // 3.4e38.
  if (!std::isfinite(f)) Fail(where, "is outside the float range");
  return f;
}

bool ReadBool(const std::string& where, const ordered_json& v) {
  if (!v.is_boolean()) Fail(where, "must be true or false, not " + std::string(v.type_name()));
  return v.get<bool>();
}

std::string ReadString(const std::string& where, const ordered_json& v) {
  if (!v.is_string()) Fail(where, "must be a string, not " + std::string(v.type_name()));
  return v.get<std::string>();
}

}  // namespace

engine::JsonLimits RemoteConfigPayload::DefaultLimits() { return {64, std::size_t{1} << 20, std::size_t{1} << 17}; }

std::optional<RemoteConfigPayload> RemoteConfigPayload::Parse(std::string_view text, const engine::JsonLimits& limits) {
  // The reader's messages never quote the text, which is remote data.
  auto parsed = engine::ReadJson<ordered_json>(text, limits);
  if (!parsed) throw RemoteConfigFormatError("Remote config payload: " + parsed.error);
  ordered_json& root = *parsed;
  // Must come before the object test, which would refuse null.
  if (root.is_null()) return std::nullopt;
  if (!root.is_object()) Fail("top level", "must be an object, not " + std::string(root.type_name()));
  RemoteConfigPayload p;
  ReadMap(root, "Integers", p.Integers, ReadInt);
  ReadMap(root, "Floats", p.Floats, ReadFloat);
  ReadMap(root, "Booleans", p.Booleans, ReadBool);
  ReadMap(root, "Strings", p.Strings, ReadString);
  return p;
}

double JsonNumberOfFloat(float value) {
  // Infinity and NaN have no decimal digits to read back, so they skip the round trip.
  if (!std::isfinite(value)) return static_cast<double>(value);
  char buf[64];
  // Without a precision, to_chars writes the fewest digits that still give back the same float.
  // Reading those digits as a double drops the tail that a plain cast would carry into the JSON.
  const auto written = std::to_chars(buf, buf + sizeof buf, value);
  double out = value;
  std::from_chars(buf, written.ptr, out);
  return out;
}

nlohmann::ordered_json RemoteConfigPayload::ToJson() const {
  ordered_json j = ordered_json::object();
  // ordered_json keeps its members in a vector, so adding the next one can move this one and leave
  // ints dangling. Each map is therefore filled before the next is added. Assigning an object
  // first makes an empty map come out as {}, which Parse accepts, and not as null.
  auto& ints = j["Integers"] = ordered_json::object();
  for (const auto& [k, v] : Integers) ints[k] = v;
  auto& floats = j["Floats"] = ordered_json::object();
  for (const auto& [k, v] : Floats) floats[k] = JsonNumberOfFloat(v);
  auto& bools = j["Booleans"] = ordered_json::object();
  for (const auto& [k, v] : Booleans) bools[k] = v;
  auto& strings = j["Strings"] = ordered_json::object();
  for (const auto& [k, v] : Strings) strings[k] = v;
  return j;
}

}  // namespace Core::RemoteConfig
