#pragma once
// DvrDatabase: the remote-variable store, one typed collection per JSON kind.
// One key may live in several collections at once (a game default in Ints, a
// received fraction in Doubles); they are independent.
//
// Update(parameters) applies experiment parameters (a JSON object, in its
// member order): a parameter whose token is deep-equal to the one last received
// under its name is skipped; otherwise Raw gets the token and the typed
// collection of its kind the value (integer -> Ints as int32, fraction ->
// Doubles, string -> Strings, boolean -> Booleans, object or array -> Strings as
// indented JSON text, compact when indenting would more than double it). Null
// (and other kinds) are skipped with a warning, a parameter nested deeper than
// MaxParameterDepth with an error. A change listener that throws is logged and
// the update goes on (the other cells of that parameter and the later
// parameters still change). The first failure of the update itself (an integer
// outside int32) ends it with an error; parameters before it keep their new
// values.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/forkline/ForklineTypes.h"
#include "sdk/tessera/DvrCollection.h"

namespace ZephyrGames::Tessera {

// A parameter as received; cells of Raw compare these by identity.
using JsonToken = std::shared_ptr<const nlohmann::ordered_json>;

// Same structure and values: object members in any order, an integer and a
// fraction never equal.
bool DeepEquals(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);
// The same for deep-equal values, so different ones mean not deep-equal.
std::uint64_t TokenFingerprint(const nlohmann::ordered_json& value);

class DvrDatabase {
 public:
  static constexpr std::string_view kFullTypeName = "ZephyrGames.Tessera.DvrDatabase";

  DvrCollection<bool> Booleans;
  DvrCollection<int> Ints;
  DvrCollection<double> Doubles;
  DvrCollection<std::string> Strings;
  DvrCollection<JsonToken> Raw;
  // Deeper parameters are refused (comparing, copying and writing out a value
  // each go one call deeper per level).
  int MaxParameterDepth = 64;

  DvrDatabase() = default;
  DvrDatabase(const DvrDatabase&) = delete;
  DvrDatabase& operator=(const DvrDatabase&) = delete;

  // Cells of the four typed collections (Raw not counted).
  int Count() const { return Booleans.Count() + Ints.Count() + Doubles.Count() + Strings.Count(); }

  // An update worked out ahead, off the cells: the tokens, typed values and
  // texts of the parameters, in their order.
  struct PreparedUpdate final : Zephyr::Sdk::Forkline::PreparedParameters {
    enum class Kind { Int, Double, Bool, String, Text, Unsupported, OutOfRange, TooDeep };
    struct Entry {
      std::string Name;
      DvrKey Key;       // of Name, for the store's collections
      DvrKey UpperKey;  // of Name upper-cased, for DynamicVariable
      Kind What = Kind::Unsupported;
      JsonToken Token;                          // none for TooDeep
      std::uint64_t Fingerprint = 0;            // of Token: see TokenFingerprint
      std::variant<int, double, bool> Value;    // Int, Double, Bool
      std::string Text;                         // String, Text (JSON text), Unsupported (kind), OutOfRange (error)
    };
    std::vector<Entry> Entries;
    int MaxParameterDepth = 64;
  };

  // A null value does nothing (as does anything that is not an object).
  void Update(const nlohmann::ordered_json& parameters);
  // Any thread: touches no cell. Apply(*Prepare(p, MaxParameterDepth)) does
  // what Update(p) does.
  static std::shared_ptr<const PreparedUpdate> Prepare(const nlohmann::ordered_json& parameters,
                                                       int maxParameterDepth = 64);
  // Main thread, as Update.
  void Apply(const PreparedUpdate& update);

  void Clear();

 private:
  // DvrCollection::Warm for every cell `entry` writes.
  void Warm(const PreparedUpdate::Entry& entry, int step) const;
  static void LogTooDeep(const std::string& name, int maxDepth);
  // `rawCell`: the parameter's cell in Raw, when it has one.
  void SetParameter(const PreparedUpdate::Entry& entry, Observable<JsonToken>* rawCell);
};

}  // namespace ZephyrGames::Tessera
