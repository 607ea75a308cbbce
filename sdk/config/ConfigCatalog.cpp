/*
 * Loads the catalog text, parses it into one JSON tree and lets patches change that tree.
 * ReadCatalog must succeed before GetConfig or UpdateAsync has anything to work on. An update
 * collects the patches of all sources, ranks them with the patching config found in the tree,
 * applies them and remembers their guids, which the service later compares with what the sources
 * offer.
 */
#include "sdk/config/ConfigCatalog.h"

#include "sdk/config/ConfigurationTypes.h"

namespace Zephyr::Sdk::Configuration {

RuntimeCatalogProvider::RuntimeCatalogProvider(std::shared_ptr<Logging::ILogger> logger,
                                               std::shared_ptr<Foundation::IFileSystem> fileSystem)
    : _logger(std::move(logger)), _fileSystem(std::move(fileSystem)) {}

std::optional<std::string> RuntimeCatalogProvider::GetCatalog() {
  if (_fileSystem->FileExists(_configCatalogFilePath, _targetDirectory))
    return _fileSystem->ReadTextFile(_configCatalogFilePath, _targetDirectory);
  _logger->LogWarning("ConfigCatalog.json not found.");
  return std::nullopt;
}

ConfigCatalog::ConfigCatalog(std::shared_ptr<ICatalogProvider> provider,
                             std::vector<std::shared_ptr<IPatchSource>> sources)
    : _catalogProvider(std::move(provider)), _patchSources(std::move(sources)) {
  RegisterConfigurationTypes();
}

void ConfigCatalog::ReadCatalog() {
  std::optional<std::string> text = _catalogProvider->GetCatalog();
  // Empty text is not valid JSON, so it is treated like a missing catalog: an empty object, with
  // which GetConfig finds nothing.
  if (!text || text->empty()) text = "{}";
  // Bounded, so that no later copy, merge or destruction of the tree recurses without bound.
  engine::JsonReadResult<Json> parsed = engine::ReadJson<Json>(*text, _readLimits);
  if (!parsed)
    throw JsonSerializationException("The configuration catalog is not valid JSON: " + parsed.error + ".");
  if (!parsed->is_object())
    throw JsonSerializationException(std::string("The configuration catalog must be a JSON object, not ") +
                                     parsed->type_name() + ".");
  // Assigned only after each check has passed, so a throw above leaves an earlier catalog
  // untouched.
  _catalogJson = std::move(*parsed);
}

std::shared_ptr<const void> ConfigCatalog::GetConfig(const Foundation::TypeInfo& type) const {
  if (!_catalogJson) return nullptr;
  const ConfigAttribute& attribute = ConfigInfo::GetConfigAttribute(&type);
  const Json* value = FindMember(*_catalogJson, attribute.Id);
  // A value that is not an object, such as "sdk-logger": 5, counts as absent, and ConfigService
  // then falls back to the defaults.
  if (value == nullptr || !value->is_object()) return nullptr;
  return ConfigInfo::FacetOf(type).Read(value);
}

namespace {
// A source that throws while starting its read fails like one whose task fails.
engine::Task<Patch> ReadPatch(std::shared_ptr<IPatchSource> source) {
  // The call runs inside this coroutine, so its exception ends up in the returned task and not in
  // the loop that starts the reads. The by-value pointer keeps the source alive until the read
  // ends.
  auto read = source->ReadPatchAsync();
  co_return co_await read;
}

struct ClearOnExit {
  bool& flag;
  ~ClearOnExit() { flag = false; }
};
}  // namespace

engine::Task<PatchingResult> ConfigCatalog::UpdateAsync() {
  if (_isCatalogUpdateInProgress || !_catalogJson) co_return PatchingResult{_catalogJson ? &*_catalogJson : nullptr, {}};
  _isCatalogUpdateInProgress = true;
  // Clears the flag on a throw as well; otherwise one failed read would block each later update.
  ClearOnExit clear{_isCatalogUpdateInProgress};

  std::vector<engine::Task<Patch>> reads;
  reads.reserve(_patchSources.size());
  for (const auto& source : _patchSources) reads.push_back(ReadPatch(source));
  auto all = engine::WhenAll(std::move(reads));
  std::vector<Patch> patches = co_await all;

  // The value of "sdk-config-patching" as patched so far decides the priorities.
  PatchingConfig patching;
  // Read before the new patches are applied, so a patch that changes the priorities takes effect
  // from the next update on.
  if (auto value = GetConfig(*Foundation::ReflectionUtility::GetType<PatchingConfig>()))
    patching = *std::static_pointer_cast<const PatchingConfig>(value);
  std::vector<CompletePatchData> answers;
  answers.reserve(patches.size());
  // Patches and sources are paired by index: patches[1] belongs to _patchSources[1].
  for (std::size_t i = 0; i < patches.size(); ++i) answers.emplace_back(std::move(patches[i]), _patchSources[i], patching);

  PatchingReport report;
  PatchingResult result = PatchApplier::ApplyPatches(*_catalogJson, answers, report);
  // Replaced only once the patches are applied; if applying throws, the old guids stay and the new
  // patches still count as new.
  _appliedPatchGuids.clear();
  for (const auto& a : answers) _appliedPatchGuids.insert(a.Guid());
  co_return result;
}

}  // namespace Zephyr::Sdk::Configuration
