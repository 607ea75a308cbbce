/*
 * Fills four typed lists from two inputs: JSON held by dvrSource, and text packets with one key
 * and value per line. Both routes set the first entry with a matching key in place and append an
 * unknown key, so existing entries keep their order. In the edit hook the packets go in before the
 * pull, so a pulled value wins over an imported one for the same key. The key check and the JSON
 * export come last and therefore see the merged lists.
 */
#include "core/remote/ServiceRemoteConfig.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/remote/Blank.h"
#include "engine/Console.h"

namespace Core::RemoteConfig {

namespace {

template <class T>
void Upsert(std::vector<RemoteConfigValue<T>>& list, const std::string& key, T value) {
  for (auto& e : list)
    if (e.key == key) {
      e.value = std::move(value);
      return;
    }
  list.emplace_back(key, std::move(value));
}

// Upsert of every pair, through an index of first entries: a payload may hold
// many keys, and a search per key would cost their square.
template <class T>
void Apply(std::vector<RemoteConfigValue<T>>& list, const PayloadMap<T>& map) {
  // Maps a key to its first position: try_emplace ignores later repeats, so for keys a, b, a the
  // index holds a at 0 and b at 1. Entry 2 is then never updated, just as in Upsert.
  std::unordered_map<std::string, std::size_t> first;
  first.reserve(list.size() + map.size());
  for (std::size_t i = 0; i < list.size(); ++i) first.try_emplace(list[i].key, i);
  for (const auto& [k, v] : map) {
    // The size is taken before the append, so it is the position the new entry will get. If the
    // same key came again in the map, it would overwrite that entry.
    const auto [it, added] = first.try_emplace(k, list.size());
    if (added)
      list.emplace_back(k, v);
    else
      list[it->second].value = v;
  }
}

// The pieces are views into text, which must outlive them. Empty pieces are kept: splitting
// "a\t\tb" at tabs gives "a", "" and "b", and an empty text gives one empty piece.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // Runs one step past the last character, so that the piece after the final separator is emitted
  // too.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// The number parser's white space: tab to carriage return, and space.
std::string_view TrimNumberSpace(std::string_view s) {
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

constexpr const char* kBadNumber = "Input string was not in a correct format.";

bool ParseBool(std::string_view field) {
  auto t = field;
  auto trim = [](char c) { return c == '\0' || c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!t.empty() && trim(t.front())) t.remove_prefix(1);
  while (!t.empty() && trim(t.back())) t.remove_suffix(1);
  // The word must be given in lower case, since only the field's letters are folded, and only A to
  // Z.
  auto equalsIgnoreCase = [&](std::string_view word) {
    if (t.size() != word.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
      char c = t[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != word[i]) return false;
    }
    return true;
  };
  if (equalsIgnoreCase("true")) return true;
  if (equalsIgnoreCase("false")) return false;
  throw PacketFormatError("String '" + std::string(field) + "' was not recognized as a valid Boolean.");
}

int ParseInt(std::string_view field) {
  auto t = TrimNumberSpace(field);
  // from_chars accepts a leading minus but not a plus, so the plus is dropped first.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  int out = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  if (ec == std::errc::result_out_of_range)
    throw PacketFormatError("Value was either too large or too small for an Int32.");
  // Parsing must use up the whole field: "12x" stops at the x, leaves ptr short of the end and is
  // rejected.
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) throw PacketFormatError(kBadNumber);
  return out;
}

float ParseFloat(std::string_view field) {
  auto t = TrimNumberSpace(field);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  float out = 0;
  // from_chars ignores the locale, so the decimal mark is a point on every machine; "1e3" reads as
  // 1000.
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  if (ec == std::errc::result_out_of_range)
    throw PacketFormatError("Value was either too large or too small for a Single.");
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size()) throw PacketFormatError(kBadNumber);
  return out;
}

template <class T, class Parse>
void ImportPacket(const std::string& packet, std::string_view separators, std::vector<RemoteConfigValue<T>>& list,
                  Parse parse) {
  for (std::string_view line : Split(packet, "\n")) {
    const auto fields = Split(line, separators);
    // Skips lines without a separator, including the empty piece after a final newline. Fields
    // after the second are ignored.
    if (fields.size() < 2) continue;
    // The parse runs before Upsert is entered, so a value that throws leaves its own entry
    // unchanged.
    Upsert(list, std::string(fields[0]), parse(fields[1]));
  }
}

template <class T>
void CheckUnique(const std::vector<RemoteConfigValue<T>>& list, const char* listName) {
  std::unordered_set<std::string> seen;
  for (const auto& e : list)
    if (!seen.insert(e.key).second)
      throw DuplicateKeyError(std::string("Remote config entry keys must be unique: ") + listName + " " + e.key);
}

}  // namespace

void ServiceRemoteConfig::Init() {
  // Registration comes before the pull, so providers can resolve the service even when the payload
  // is unreadable.
  Container().Attach(this);
  try {
    PullRemoteValues();
  } catch (const std::exception& e) {
    // The value itself is not logged: it is remote data and may be long.
    engine::Console::LogError("Remote configuration \"" + dvrSource.dvrKey +
                                  "\" cannot be read; the authored values are kept. " + e.what(),
                              this);
  }
}

void ServiceRemoteConfig::PullRemoteValues() {
  const std::string text = dvrSource.Value();
  if (Core::Remote::IsBlank(text)) return;
  // The whole payload is parsed before the first list is touched, which is what keeps a failed
  // pull from applying half of it.
  const auto payload = RemoteConfigPayload::Parse(text, payloadLimits);
  if (!payload) return;
  Apply(booleans, payload->Booleans);
  Apply(integers, payload->Integers);
  Apply(floats, payload->Floats);
  Apply(strings, payload->Strings);
}

void ServiceRemoteConfig::OnValidate() {
  if (run) {
    // When a line throws, the packets and run stay set, so the next call imports again; lines that
    // already went in are set to the same values.
    ExecutePacketImport();
    packetBooleans.clear();
    packetIntegers.clear();
    packetFloats.clear();
    packetStrings.clear();
    run = false;
  }
  if (pullValues) {
    PullRemoteValues();
    pullValues = false;
  }
  ValidateKeys();
  GenerateJson();
}

void ServiceRemoteConfig::ExecutePacketImport() {
  // Booleans also split at spaces, so "sound true" works but a boolean key cannot contain a space.
  // The other lists split at tabs alone and keep spaces inside keys.
  ImportPacket(packetBooleans, "\t ", booleans, ParseBool);
  ImportPacket(packetIntegers, "\t", integers, ParseInt);
  ImportPacket(packetFloats, "\t", floats, ParseFloat);
  ImportPacket(packetStrings, "\t", strings, [](std::string_view s) { return std::string(s); });
}

void ServiceRemoteConfig::ValidateKeys() const {
  CheckUnique(booleans, "Boolean");
  CheckUnique(integers, "Integer");
  CheckUnique(floats, "Float");
  CheckUnique(strings, "String");
}

void ServiceRemoteConfig::GenerateJson() {
  RemoteConfigPayload p;
  for (const auto& e : booleans) SetInMap(p.Booleans, e.key, e.value);
  for (const auto& e : integers) SetInMap(p.Integers, e.key, e.value);
  for (const auto& e : floats) SetInMap(p.Floats, e.key, e.value);
  for (const auto& e : strings) SetInMap(p.Strings, e.key, e.value);
  jsonExport = jsonFormatting == Formatting::Indented ? p.ToJson().dump(2) : p.ToJson().dump();
}

}  // namespace Core::RemoteConfig
