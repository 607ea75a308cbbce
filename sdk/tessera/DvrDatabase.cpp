#include "sdk/tessera/DvrDatabase.h"

#include <cstdint>
#include <limits>
#include <exception>
#include <memory>
#include <stdexcept>

#include "sdk/core/foundation/Logger.h"
#include "sdk/tessera/DynamicVariable.h"

namespace ZephyrGames::Tessera {

namespace detail {

std::string_view NormalizeDvrKey(std::string_view key) {
  if (key.size() >= 2 && key[1] == '_') {
    switch (key[0]) {
      case 'B': case 'b': case 'I': case 'i': case 'F': case 'f': case 'S': case 's':
        return key.substr(2);
      default:
        break;
    }
  }
  return key;
}

std::string FoldDvrKey(std::string_view normalized) {
  std::string out(normalized);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace detail

namespace {

// Made at each use: the store exists before the SDK start installs its logger
// factory, and a logger keeps the factory that made it.
std::shared_ptr<Zephyr::Sdk::Logging::ILogger> Logger() {
  return Zephyr::Sdk::Logging::LoggerFactory::Create(DvrDatabase::kFullTypeName);
}

std::string_view KindName(const nlohmann::ordered_json& token) {
  using V = nlohmann::ordered_json::value_t;
  switch (token.type()) {
    case V::null: return "Null";
    case V::binary: return "Bytes";
    case V::discarded: return "Undefined";
    case V::object: return "Object";
    case V::array: return "Array";
    case V::string: return "String";
    case V::boolean: return "Boolean";
    case V::number_integer:
    case V::number_unsigned: return "Integer";
    case V::number_float: return "Float";
  }
  return "Undefined";
}

int ToInt32(const nlohmann::ordered_json& token) {
  constexpr auto lo = std::numeric_limits<std::int32_t>::min();
  constexpr auto hi = std::numeric_limits<std::int32_t>::max();
  if (token.is_number_unsigned()) {
    const auto v = token.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(hi)) throw std::overflow_error("Value was either too large or too small for an Int32.");
    return static_cast<int>(v);
  }
  const auto v = token.get<std::int64_t>();
  if (v < lo || v > hi) throw std::overflow_error("Value was either too large or too small for an Int32.");
  return static_cast<int>(v);
}

}  // namespace

bool DeepEquals(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
  const bool aInt = a.is_number_integer(), bInt = b.is_number_integer();
  if (aInt || bInt) {
    if (!(aInt && bInt)) return false;
    if (a.is_number_unsigned() == b.is_number_unsigned()) return a == b;
    // One signed, one unsigned: equal only when both are the same non-negative number.
    const auto& s = a.is_number_unsigned() ? b : a;
    const auto& u = a.is_number_unsigned() ? a : b;
    return s.get<std::int64_t>() >= 0 && static_cast<std::uint64_t>(s.get<std::int64_t>()) == u.get<std::uint64_t>();
  }
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      const auto other = b.find(it.key());
      if (other == b.end() || !DeepEquals(*it, *other)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!DeepEquals(a[i], b[i])) return false;
    return true;
  }
  if (a.is_number_float()) {
    const double x = a.get<double>(), y = b.get<double>();
    return CellEquals(x, y);
  }
  return a == b;
}

void DvrDatabase::Update(const nlohmann::ordered_json& parameters) {
  if (!parameters.is_object()) return;
  try {
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
      DvrCollection<JsonToken>::Cell last;
      if (Raw.TryGet(it.key(), last) && last->Value() && DeepEquals(*last->Value(), *it)) continue;
      SetParameter(it.key(), *it);
    }
  } catch (...) {
    Logger()->LogError("There was an error trying to update DVR database", std::current_exception());
  }
}

void DvrDatabase::SetParameter(const std::string& name, const nlohmann::ordered_json& token) {
  if (!(token.is_object() || token.is_array() || token.is_number() || token.is_string() || token.is_boolean())) {
    Logger()->LogWarning("Cannot recognize standard type " + std::string(KindName(token)) +
               " : please get in touch with your publishing manager.");
    return;
  }
  // The typed value is worked out first, so an integer outside int32 changes nothing.
  if (token.is_number_integer()) {
    const int value = ToInt32(token);
    Raw.AddOrSet(name, std::make_shared<const nlohmann::ordered_json>(token));
    Ints.AddOrSet(name, value);
    DynamicVariable<int>::Set(name, value);
  } else if (token.is_number_float()) {
    Raw.AddOrSet(name, std::make_shared<const nlohmann::ordered_json>(token));
    Doubles.AddOrSet(name, token.get<double>());
    DynamicVariable<double>::Set(name, token.get<double>());
  } else if (token.is_string()) {
    Raw.AddOrSet(name, std::make_shared<const nlohmann::ordered_json>(token));
    Strings.AddOrSet(name, token.get<std::string>());
    DynamicVariable<std::string>::Set(name, token.get<std::string>());
  } else if (token.is_boolean()) {
    Raw.AddOrSet(name, std::make_shared<const nlohmann::ordered_json>(token));
    Booleans.AddOrSet(name, token.get<bool>());
    DynamicVariable<bool>::Set(name, token.get<bool>());
  } else {
    std::string text = token.dump(2);
    Raw.AddOrSet(name, std::make_shared<const nlohmann::ordered_json>(token));
    DynamicVariable<std::string>::Set(name, text);
    Strings.AddOrSet(name, std::move(text));
  }
}

void DvrDatabase::Clear() {
  Booleans.Clear();
  Ints.Clear();
  Doubles.Clear();
  Strings.Clear();
  Raw.Clear();
}

}  // namespace ZephyrGames::Tessera
