#include "sdk/tessera/DvrDatabase.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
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

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::uint64_t Combine(std::uint64_t a, std::uint64_t b) { return Mix(a ^ (Mix(b) + 0x9e3779b97f4a7c15ULL)); }

// The tokens Prepare makes carry their fingerprint here, so an unchanged
// parameter is told from a changed one without walking the old (cold) token.
struct FingerprintedToken {
  std::uint64_t fingerprint;
  void operator()(const nlohmann::ordered_json* p) const noexcept { delete p; }
};

}  // namespace

// A sum over every value in the tree of (its path, its own content): the sum
// ignores object member order, the path keeps array order. Each kind mirrors
// the equality DeepEquals uses; kinds it compares otherwise get one value per
// type, which only sends the comparison to DeepEquals.
std::uint64_t TokenFingerprint(const nlohmann::ordered_json& root) {
  using V = nlohmann::ordered_json::value_t;
  std::uint64_t sum = 0;
  std::vector<std::pair<const nlohmann::ordered_json*, std::uint64_t>> pending{{&root, 0x243f6a8885a308d3ULL}};
  while (!pending.empty()) {
    const auto [value, path] = pending.back();
    pending.pop_back();
    std::uint64_t own = 0;
    switch (value->type()) {
      case V::object:
        own = Combine(1, value->size());
        for (auto it = value->begin(); it != value->end(); ++it)
          pending.emplace_back(&*it, Combine(path, Combine(11, std::hash<std::string>{}(it.key()))));
        break;
      case V::array:
        own = Combine(2, value->size());
        for (std::size_t i = 0; i < value->size(); ++i) pending.emplace_back(&(*value)[i], Combine(path, Combine(12, i)));
        break;
      case V::string:
        own = Combine(3, std::hash<std::string>{}(value->get_ref<const std::string&>()));
        break;
      case V::boolean:
        own = Combine(4, value->get<bool>() ? 1 : 0);
        break;
      case V::number_integer: {
        // A non-negative signed integer equals the unsigned one of its value.
        const auto v = value->get<std::int64_t>();
        own = Combine(v < 0 ? 5 : 6, static_cast<std::uint64_t>(v));
        break;
      }
      case V::number_unsigned:
        own = Combine(6, value->get<std::uint64_t>());
        break;
      case V::number_float: {
        double v = value->get<double>();
        if (std::isnan(v)) {
          own = Combine(7, 0);
        } else {
          if (v == 0) v = 0.0;  // -0 equals 0
          own = Combine(8, std::bit_cast<std::uint64_t>(v));
        }
        break;
      }
      default:
        own = Combine(9, static_cast<std::uint64_t>(value->type()));
        break;
    }
    sum += Combine(path, own);
  }
  return sum;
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
  e.Key = DvrKey::Of(name);
  e.UpperKey = DvrKey::Of(detail::UpperInvariant(name));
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
  e.Fingerprint = TokenFingerprint(token);
  e.Token = JsonToken(new nlohmann::ordered_json(token), FingerprintedToken{e.Fingerprint});
  return e;
}

}  // namespace

namespace {

// False only when the tokens differ for sure.
bool MaybeEqual(const JsonToken& last, const DvrDatabase::PreparedUpdate::Entry& e) {
  const auto* known = std::get_deleter<FingerprintedToken>(last);
  return known == nullptr || known->fingerprint == e.Fingerprint;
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
      SetParameter(MakeEntry(it.key(), *it), last.get());
    }
  } catch (...) {
    Logger()->LogError("There was an error trying to update DVR database", std::current_exception());
  }
}

void DvrDatabase::Apply(const PreparedUpdate& update) {
  using Kind = PreparedUpdate::Kind;
  try {
    // The store's memory is mostly cold by now: the cells of the entries a
    // few places ahead are fetched while this one is written.
    constexpr std::size_t kAhead = 4;
    const auto& entries = update.Entries;
    const std::size_t n = entries.size();
    for (std::size_t i = 0; i < n; ++i) {
      // The entries too: the worker wrote them, another core's cache holds them.
      if (i + 5 * kAhead < n) {
        const char* next = reinterpret_cast<const char*>(&entries[i + 5 * kAhead]);
        for (std::size_t line = 0; line < sizeof(PreparedUpdate::Entry); line += 64) detail::PrefetchLine(next + line);
      }
      if (i + 4 * kAhead < n) Warm(entries[i + 4 * kAhead], 0);
      if (i + 3 * kAhead < n) Warm(entries[i + 3 * kAhead], 1);
      if (i + 2 * kAhead < n) Warm(entries[i + 2 * kAhead], 2);
      if (i + kAhead < n) Warm(entries[i + kAhead], 3);
      const auto& e = entries[i];
      if (e.What == Kind::TooDeep) {
        LogTooDeep(e.Name, update.MaxParameterDepth);
        continue;
      }
      const DvrCollection<JsonToken>::Cell* last = e.Token ? Raw.Peek(e.Key) : nullptr;
      if (last && (*last)->Value() && MaybeEqual((*last)->Value(), e) && DeepEquals(*(*last)->Value(), *e.Token)) continue;
      // A listener of the cell may take it out of the store while it runs.
      const DvrCollection<JsonToken>::Cell pinned =
          last && (*last)->ValueChanged.Count() > 0 ? *last : DvrCollection<JsonToken>::Cell();
      SetParameter(e, last ? last->get() : nullptr);
    }
  } catch (...) {
    Logger()->LogError("There was an error trying to update DVR database", std::current_exception());
  }
}

void DvrDatabase::Warm(const PreparedUpdate::Entry& e, int step) const {
  using Kind = PreparedUpdate::Kind;
  if (step == 3) {
    // The old token and, usually allocated right after it, its shared count:
    // the comparison and the release read both.
    if (!e.Token) return;
    const DvrCollection<JsonToken>::Cell* cell = Raw.Peek(e.Key);
    if (cell == nullptr || !(*cell)->Value()) return;
    const char* token = reinterpret_cast<const char*>((*cell)->Value().get());
    detail::PrefetchLine(token);
    detail::PrefetchLine(token + 64);
    return;
  }
  switch (e.What) {
    case Kind::Int:
      Ints.Warm(e.Key, step);
      DynamicVariable<int>::Warm(e.UpperKey, step);
      break;
    case Kind::Double:
      Doubles.Warm(e.Key, step);
      DynamicVariable<double>::Warm(e.UpperKey, step);
      break;
    case Kind::Bool:
      Booleans.Warm(e.Key, step);
      DynamicVariable<bool>::Warm(e.UpperKey, step);
      break;
    case Kind::String:
    case Kind::Text:
      Strings.Warm(e.Key, step);
      DynamicVariable<std::string>::Warm(e.UpperKey, step);
      break;
    default:
      return;
  }
  Raw.Warm(e.Key, step);
}

void DvrDatabase::SetParameter(const PreparedUpdate::Entry& e, Observable<JsonToken>* rawCell) {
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
      Raw.AddOrSet(e.Key, e.Token);
  });
  switch (e.What) {
    case Kind::Int: {
      const int value = std::get<int>(e.Value);
      Contained(name, [&] { Ints.AddOrSet(e.Key, value); });
      Contained(name, [&] { DynamicVariable<int>::Set(e.UpperKey, value); });
      break;
    }
    case Kind::Double: {
      const double value = std::get<double>(e.Value);
      Contained(name, [&] { Doubles.AddOrSet(e.Key, value); });
      Contained(name, [&] { DynamicVariable<double>::Set(e.UpperKey, value); });
      break;
    }
    case Kind::Bool: {
      const bool value = std::get<bool>(e.Value);
      Contained(name, [&] { Booleans.AddOrSet(e.Key, value); });
      Contained(name, [&] { DynamicVariable<bool>::Set(e.UpperKey, value); });
      break;
    }
    case Kind::String:
      Contained(name, [&] { Strings.AddOrSet(e.Key, e.Text); });
      Contained(name, [&] { DynamicVariable<std::string>::Set(e.UpperKey, e.Text); });
      break;
    default:
      Contained(name, [&] { DynamicVariable<std::string>::Set(e.UpperKey, e.Text); });
      Contained(name, [&] { Strings.AddOrSet(e.Key, e.Text); });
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
