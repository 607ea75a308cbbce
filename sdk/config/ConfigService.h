#pragma once
// The configuration service: the catalog, its patch sources and the live
// handles on configs. Main thread only.

#include <memory>
#include <typeindex>
#include <vector>

#include "engine/Errors.h"
#include "engine/Task.h"
#include "sdk/config/ConfigCatalog.h"
#include "sdk/config/ConfigHandle.h"
#include "sdk/config/ConfigInfo.h"
#include "sdk/core/foundation/Event.h"

namespace Zephyr::Sdk::Configuration {

class IConfigService {
 public:
  virtual ~IConfigService() = default;
  virtual bool IsInitialized() const = 0;
  virtual engine::Task<> Initialize() = 0;
  virtual void Deinitialize() = 0;
  // A new handle with its own value object; InvalidOperationError before initialisation.
  template <class T>
  std::shared_ptr<IConfigHandle<T>> GetHandle() {
    return std::static_pointer_cast<IConfigHandle<T>>(GetHandle(ConfigInfo::RequireConfigType<T>()));
  }
  virtual std::shared_ptr<void> GetHandle(const Foundation::TypeInfo& configType) = 0;
  // Fire and forget: runs a catalog update when a source has a new patch.
  virtual void RequestCatalogUpdate() = 0;
};

class ConfigService final : public IConfigService, public std::enable_shared_from_this<ConfigService> {
 public:
  ConfigService(std::shared_ptr<ICatalogProvider> provider, std::vector<std::shared_ptr<IPatchSource>> sources);

  bool IsInitialized() const override { return _isInitialized; }
  engine::Task<> Initialize() override;
  void Deinitialize() override;
  using IConfigService::GetHandle;
  std::shared_ptr<void> GetHandle(const Foundation::TypeInfo& configType) override;
  void RequestCatalogUpdate() override;

  // The catalog's value of T, or a new T with its defaults.
  template <class T>
  T GetConfig() {
    return *std::static_pointer_cast<const T>(GetConfig(ConfigInfo::RequireConfigType<T>()));
  }
  std::shared_ptr<const void> GetConfig(const Foundation::TypeInfo& configType);

  Foundation::Event<> Initialized;
  Foundation::Event<> CatalogUpdated;

  const ConfigCatalog& Catalog() const { return *_configCatalog; }
  const ConfigHandleSource& HandleSource() const { return _configHandleSource; }

 private:
  void RequireInitialized() const;
  bool HasNewPatches() const;
  engine::Task<> UpdateCatalog();
  static engine::Task<> RunRequestedUpdate(std::shared_ptr<ConfigService> self);

  bool _isInitialized = false;
  bool _sourcesInitialized = false;
  // A request that came while an update ran; looked at again when it ends.
  bool _recheckRequested = false;
  std::vector<std::shared_ptr<IPatchSource>> _patchSources;
  std::unique_ptr<ConfigCatalog> _configCatalog;
  ConfigHandleSource _configHandleSource;
};

}  // namespace Zephyr::Sdk::Configuration
