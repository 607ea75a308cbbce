#include "sdk/tessera/DvrDatabase.h"

#include <cstdint>
#include <limits>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/JsonLimits.h"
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

// Indented text, unless indenting would more than double it: indented text
// grows with depth times size, so a deep or long value is kept compact, which
// every reader of the value takes alike.
std::string ValueText(const nlohmann::ordered_json& token) {
  std::string compact = token.dump();
  const std::size_t budget = compact.size() + 4096;
  // Each value at depth d gains at most 2d + 3 characters when indented.
  std::size_t extra = 0;
  std::vector<std::pair<const nlohmann::ordered_json*, std::size_t>> pending{{&token, 0}};
  while (!pending.empty() && extra <= budget) {
    const auto [value, depth] = pending.back();
    pending.pop_back();
    extra += 2 * depth + 3;
    if (value->is_structured())
      for (const auto& child : *value) pending.emplace_back(&child, depth + 1);
  }
  return extra <= budget ? token.dump(2) : compact;
}

// A listener's failure on one cell is logged; the other cells still update.
template <class F>
void Contained(const std::string& name, F&& set) {
  try {
    set();
  } catch (...) {
    Logger()->LogError("A change listener of the remote variable '" + name + "' failed", std::current_exception());
  }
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

namespace {

bool TooDeep(const nlohmann::ordered_json& token, int maxDepth) {
  // Compared, copied and written out below: all of it recurses per level.
  return token.is_structured() && engine::JsonDepth(token) > maxDepth;
}

// Everything but the depth check, which comes before the comparison.
DvrDatabase::PreparedUpdate::Entry MakeEntry(const std::string& name, const nlohmann::ordered_json& token) {
  using Kind = DvrDatabase::PreparedUpdate::Kind;
  DvrDatabase::PreparedUpdate::Entry e;
  e.Name = name;
  if (!(token.is_structured() || token.is_number() || token.is_string() || token.is_boolean())) {
    e.What = Kind::Unsupported;
    e.Text = KindName(token);
  } else if (token.is_number_integer()) {
    try {
      e.Value = ToInt32(token);
      e.What = Kind::Int;
    } catch (const std::overflow_error& overflow) {
      e.What = Kind::OutOfRange;
      e.Text = overflow.what();
    }
  } else if (token.is_number_float()) {
    e.What = Kind::Double;
    e.Value = token.get<double>();
  } else if (token.is_boolean()) {
    e.What = Kind::Bool;
    e.Value = token.get<bool>();
  } else if (token.is_string()) {
    e.What = Kind::String;
    e.Text = token.get<std::string>();
  } else {
    e.What = Kind::Text;
    e.Text = ValueText(token);
  }
  e.Token = std::make_shared<const nlohmann::ordered_json>(token);
  return e;
}

}  // namespace

std::shared_ptr<const DvrDatabase::PreparedUpdate> DvrDatabase::Prepare(const nlohmann::ordered_json& parameters,
                                                                        int maxParameterDepth) {
  auto update = std::make_shared<PreparedUpdate>();
  update->MaxParameterDepth = maxParameterDepth;
  if (!parameters.is_object()) return update;
  update->Entries.reserve(parameters.size());
  for (auto it = parameters.begin(); it != parameters.end(); ++it) {
    if (TooDeep(*it, maxParameterDepth)) {
      PreparedUpdate::Entry e;
      e.Name = it.key();
      e.What = PreparedUpdate::Kind::TooDeep;
      update->Entries.push_back(std::move(e));
    } else {
      update->Entries.push_back(MakeEntry(it.key(), *it));
    }
  }
  return update;
}

void DvrDatabase::LogTooDeep(const std::string& name, int maxDepth) {
  Logger()->LogError("The parameter '" + name + "' is nested deeper than " + std::to_string(maxDepth) +
                     " levels; it is ignored.");
}

// The same steps as Apply(*Prepare(parameters)), but an unchanged parameter is
// never copied or converted.
void DvrDatabase::Update(const nlohmann::ordered_json& parameters) {
  if (!parameters.is_object()) return;
  try {
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
      if (TooDeep(*it, MaxParameterDepth)) {
        LogTooDeep(it.key(), MaxParameterDepth);
        continue;
      }
      DvrCollection<JsonToken>::Cell last;
      if (Raw.TryGet(it.key(), last) && last->Value() && DeepEquals(*last->Value(), *it)) continue;
      SetParameter(MakeEntry(it.key(), *it), last);
    }
  } catch (...) {
    Logger()->LogError("There was an error trying to update DVR database", std::current_exception());
  }
}

void DvrDatabase::Apply(const PreparedUpdate& update) {
  using Kind = PreparedUpdate::Kind;
  try {
    for (const auto& e : update.Entries) {
      if (e.What == Kind::TooDeep) {
        LogTooDeep(e.Name, update.MaxParameterDepth);
        continue;
      }
      DvrCollection<JsonToken>::Cell last;
      if (e.Token && Raw.TryGet(e.Name, last) && last->Value() && DeepEquals(*last->Value(), *e.Token)) continue;
      SetParameter(e, last);
    }
  } catch (...) {
    Logger()->LogError("There was an error trying to update DVR database", std::current_exception());
  }
}

void DvrDatabase::SetParameter(const PreparedUpdate::Entry& e, const DvrCollection<JsonToken>::Cell& rawCell) {
  using Kind = PreparedUpdate::Kind;
  const std::string& name = e.Name;
  if (e.What == Kind::Unsupported) {
    Logger()->LogWarning("Cannot recognize standard type " + e.Text +
                         " : please get in touch with your publishing manager.");
    return;
  }
  // Before any cell changes: an integer outside int32 changes nothing and ends the update.
  if (e.What == Kind::OutOfRange) throw std::overflow_error(e.Text);
  Contained(name, [&] {
    if (rawCell)
      rawCell->SetValue(e.Token);  // found by the caller: no second lookup
    else
      Raw.AddOrSet(name, e.Token);
  });
  switch (e.What) {
    case Kind::Int: {
      const int value = std::get<int>(e.Value);
      Contained(name, [&] { Ints.AddOrSet(name, value); });
      Contained(name, [&] { DynamicVariable<int>::Set(name, value); });
      break;
    }
    case Kind::Double: {
      const double value = std::get<double>(e.Value);
      Contained(name, [&] { Doubles.AddOrSet(name, value); });
      Contained(name, [&] { DynamicVariable<double>::Set(name, value); });
      break;
    }
    case Kind::Bool: {
      const bool value = std::get<bool>(e.Value);
      Contained(name, [&] { Booleans.AddOrSet(name, value); });
      Contained(name, [&] { DynamicVariable<bool>::Set(name, value); });
      break;
    }
    case Kind::String:
      Contained(name, [&] { Strings.AddOrSet(name, e.Text); });
      Contained(name, [&] { DynamicVariable<std::string>::Set(name, e.Text); });
      break;
    default:
      Contained(name, [&] { DynamicVariable<std::string>::Set(name, e.Text); });
      Contained(name, [&] { Strings.AddOrSet(name, e.Text); });
      break;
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
