#pragma once
// The catalog of config objects: read from the shipped file once, then patched
// in place by every update. Main thread only.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/JsonLimits.h"
#include "engine/Task.h"
#include "sdk/config/ConfigInfo.h"
#include "sdk/config/Json.h"
#include "sdk/config/Patching.h"
#include "sdk/core/files/FileSystem.h"
#include "sdk/core/foundation/Guid.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Configuration {

class ICatalogProvider {
 public:
  virtual ~ICatalogProvider() = default;
  // The catalog's text, or none.
  virtual std::optional<std::string> GetCatalog() = 0;
};

// Reads "Zephyr/Configuration/Catalog.json" from the read-only data folder.
class RuntimeCatalogProvider final : public ICatalogProvider {
 public:
  RuntimeCatalogProvider(std::shared_ptr<Logging::ILogger> logger, std::shared_ptr<Foundation::IFileSystem> fileSystem);
  std::optional<std::string> GetCatalog() override;

 private:
  std::string _configCatalogFilePath = "Zephyr/Configuration/Catalog.json";
  Foundation::TargetDirectory _targetDirectory = Foundation::TargetDirectory::StreamingAssets;
  std::shared_ptr<Logging::ILogger> _logger;
  std::shared_ptr<Foundation::IFileSystem> _fileSystem;
};

class ConfigCatalog {
 public:
  ConfigCatalog(std::shared_ptr<ICatalogProvider> provider, std::vector<std::shared_ptr<IPatchSource>> sources);

  // Reads and parses the provider's text ("{}" when there is none); throws when
  // it is not a JSON object or passes the read limits (the catalog stays as it was).
  void ReadCatalog();
  // Depth, size and value count a catalog text may have.
  const engine::JsonLimits& ReadLimits() const { return _readLimits; }
  void SetReadLimits(const engine::JsonLimits& limits) { _readLimits = limits; }
  bool IsRead() const { return _catalogJson.has_value(); }
  const Json& CatalogJson() const { return *_catalogJson; }

  // A new instance of the class from its catalog object; none when the catalog
  // is not read yet or holds no object under the class's id.
  std::shared_ptr<const void> GetConfig(const Foundation::TypeInfo& type) const;

  // Asks every source for its patch at once and applies them all. During an
  // update a second call returns at once with no modified ids.
  engine::Task<PatchingResult> UpdateAsync();

  bool IsUpdateInProgress() const { return _isCatalogUpdateInProgress; }
  const std::set<Foundation::Guid>& AppliedPatchGuids() const { return _appliedPatchGuids; }

 private:
  std::shared_ptr<ICatalogProvider> _catalogProvider;
  std::vector<std::shared_ptr<IPatchSource>> _patchSources;
  bool _isCatalogUpdateInProgress = false;
  std::set<Foundation::Guid> _appliedPatchGuids;
  std::optional<Json> _catalogJson;
  engine::JsonLimits _readLimits;
};

}  // namespace Zephyr::Sdk::Configuration
