/*
 * Turns remote variables received through the DVR store into config patches. Initialize gathers
 * bindings from two configs into a BindingsRegistry, which drops invalid and duplicate ones and
 * orders the rest. ReadPatchAsync then walks that order and makes one merge operation for each
 * bound variable that has a token in the store. OnConfigUpdated gives the patch a new guid and
 * requests a catalog update when the config hash changes.
 */
#include "sdk/tessera/ForklinePatchSource.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "engine/Console.h"
#include "sdk/config/Config.h"
#include "sdk/config/ConfigIds.h"
#include "sdk/config/ConfigurationTypes.h"
#include "sdk/core/foundation/Format.h"
#include "sdk/core/foundation/Logger.h"
#include "sdk/tessera/Config.h"

namespace Zephyr::Sdk::TesseraConfiguration {

using Configuration::PropertyPath;

namespace {

bool SamePart(const PropertyPath::Part& a, const PropertyPath::Part& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case PropertyPath::Part::Kind::Name: return a.name == b.name;
    case PropertyPath::Part::Kind::Index: return a.index == b.index;
    case PropertyPath::Part::Kind::Key: return a.key == b.key;
  }
  return false;
}

// Compares whole parts, so a.b is a prefix of a.b.c but not of a.bc. Equal paths count as prefixes
// of each other.
bool IsPrefix(const PropertyPath& prefix, const PropertyPath& path) {
  const auto& p = prefix.Parts();
  const auto& q = path.Parts();
  if (p.size() > q.size()) return false;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (!SamePart(p[i], q[i])) return false;
  return true;
}

}  // namespace

// A path that fails to parse counts as invalid instead of throwing, so the registry can call
// PropertyPath() unguarded on bindings that pass.
bool ConfigBinding::IsValid() const {
  if (ForklineVariableName.empty() || ConfigId.empty()) return false;
  try {
    return !PropertyPath::Parse(ConfigPropertyPath).IsEmpty();
  } catch (...) {
    return false;
  }
}

PropertyPath ConfigBinding::PropertyPath() const { return PropertyPath::Parse(ConfigPropertyPath); }

BindingsRegistry::BindingsRegistry(const std::vector<ConfigBinding>& bindings) {
  struct Candidate {
    ConfigBinding binding;
    Configuration::PropertyPath path;
  };
  std::vector<Candidate> valid;
  for (const auto& b : bindings)
    if (b.IsValid()) valid.push_back({b, b.PropertyPath()});
  // Shorter paths go first, so a parent property is patched ahead of its children in the operation
  // list. The sort must be stable: of two bindings with the same property text, the one earlier in
  // the input is kept.
  std::stable_sort(valid.begin(), valid.end(),
                   [](const Candidate& a, const Candidate& b) { return a.path.Parts().size() < b.path.Parts().size(); });

  std::vector<Candidate> accepted;
  std::set<std::string> keys;
  for (auto& c : valid) {
    const std::string key = c.binding.ConfigId + "@" + c.binding.ConfigPropertyPath;
    if (keys.count(key)) {
      // Always finds an entry, because a key enters the set only together with its accepted
      // binding.
      const auto present = std::find_if(accepted.begin(), accepted.end(), [&](const Candidate& a) {
        return a.binding.ConfigId + "@" + a.binding.ConfigPropertyPath == key;
      });
      engine::Console::LogWarning(
          Foundation::Format("Forkline parameter '{0}' and '{1}' are bound to the same config property '{2}.{3}'.",
                             present->binding.ForklineVariableName, c.binding.ForklineVariableName, c.binding.ConfigId,
                             c.binding.ConfigPropertyPath) +
          " The binding '" + c.binding.ForklineVariableName + "' will be ignored.");
      continue;
    }
    // An overlap only warns and both bindings stay. Checking one direction is enough, since an
    // accepted path is never longer than the current one: a.b is already here when a.b.c arrives.
    for (const auto& a : accepted) {
      if (a.binding.ConfigId != c.binding.ConfigId || !IsPrefix(a.path, c.path)) continue;
      engine::Console::LogWarning("Inconsistent property binding detected. Forkline parameter '" +
                                  a.binding.ForklineVariableName + "' and '" + c.binding.ForklineVariableName +
                                  "' modify overlapping config properties:\n'" + a.binding.ConfigPropertyPath +
                                  "' and\n'" + c.binding.ConfigPropertyPath + "'.");
    }
    keys.insert(key);
    accepted.push_back(std::move(c));
  }
  for (auto& a : accepted) _sortedBindings.push_back(std::move(a.binding));
}

void ForklinePatchSource::Initialize() {
  // The callback holds a bare this, so Deinitialize must run before the object is destroyed.
  subscription_ = ZephyrGames::Tessera::Config::ConfigUpdated().Subscribe([this] { OnConfigUpdated(); });
  std::vector<ConfigBinding> all;
  // Each config is read in its own try block, so if one fails it is logged and the other's
  // bindings still apply.
  try {
    auto bindings = Configuration::Config::GetHandle<ForklineBindingsConfig>();
    all = bindings->Config().Bindings;
  } catch (...) {
    Logging::LoggerFactory::Create(kFullTypeName)->LogError(std::current_exception());
  }
  try {
    auto forkline = Configuration::Config::GetHandle<ForklineConfig>();
    const auto& more = forkline->Config().ConfigBindings;
    // Appended last, so a binding from ForklineBindingsConfig wins over one here for the same
    // property.
    all.insert(all.end(), more.begin(), more.end());
  } catch (...) {
    Logging::LoggerFactory::Create(kFullTypeName)->LogError(std::current_exception());
  }
  registry_ = BindingsRegistry(all);
}

void ForklinePatchSource::OnConfigUpdated() {
  const auto& hash = ZephyrGames::Tessera::Config::SegmentationIdentifiers().ConfigHash;
  if (hash == configHash_) return;
  // Hash and guid are both stored before the request, so a patch read that it triggers already
  // carries the new guid.
  configHash_ = hash;
  patchGuid_ = Foundation::Guid::NewGuid();
  Configuration::Config::RequestCatalogUpdate();
}

engine::Task<Configuration::Patch> ForklinePatchSource::ReadPatchAsync() {
  std::vector<std::shared_ptr<const Configuration::IPatchOperation>> operations;
  // Raw keeps objects and arrays as JSON, whereas the typed collections hold them as text.
  auto& raw = ZephyrGames::Tessera::Config::DvrDatabase().Raw;
  for (const auto& b : registry_.SortedBindings()) {
    ZephyrGames::Tessera::DvrCollection<ZephyrGames::Tessera::JsonToken>::Cell cell;
    // A variable not received yet adds no operation, so its property is left out of the patch.
    if (!raw.TryGet(b.ForklineVariableName, cell) || !cell->Value()) continue;
    operations.push_back(std::make_shared<Configuration::MergePatchOperation>(b.ConfigId, b.PropertyPath(),
                                                                              Configuration::Json(*cell->Value())));
  }
  co_return Configuration::Patch(patchGuid_, std::move(operations));
}

// The stored hash and guid survive, so after another Initialize an update with an unchanged hash
// is still ignored.
void ForklinePatchSource::Deinitialize() {
  ZephyrGames::Tessera::Config::ConfigUpdated().Unsubscribe(subscription_);
  subscription_ = 0;
}

void RegisterTesseraConfigurationTypes() {
  static std::once_flag once;
  // Later calls do nothing, but if a registration throws, the flag stays unset and the next call
  // runs them all again.
  std::call_once(once, [] {
    using Foundation::ReflectionUtility;
    Configuration::RegisterConfigurationTypes();
    Configuration::RegisterSerializable<ConfigBinding>(std::string(ConfigBinding::kFullTypeName));
    Configuration::RegisterConfig<ForklineBindingsConfig>(
        std::string(ForklineBindingsConfig::kFullTypeName),
        Configuration::ConfigAttribute(std::string(Configuration::ConfigIds::ForklineBindings))
            .ReadOnly()
            .CreatableManually(false));
    Configuration::RegisterConfig<ForklineConfig>(
        std::string(ForklineConfig::kFullTypeName),
        Configuration::ConfigAttribute(std::string(Configuration::ConfigIds::Forkline)).Tab("ZEPHYR/Forkline/Patch Source"));
    ReflectionUtility::Register<ForklinePatchSource, Configuration::IPatchSource>(
        std::string(ForklinePatchSource::kFullTypeName));
  });
}

}  // namespace Zephyr::Sdk::TesseraConfiguration
