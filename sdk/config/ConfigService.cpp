/*
 * Ties the catalog, the patch sources and the live handles together. Initialize reads the catalog,
 * starts the sources and runs the first update; later updates start from RequestCatalogUpdate when
 * the sources' guids differ from the applied ones. Each update patches the catalog, then offers
 * new values to the handles of the modified configs.
 */
#include "sdk/config/ConfigService.h"

#include "engine/Console.h"
#include "sdk/core/foundation/Format.h"

namespace Zephyr::Sdk::Configuration {

using Foundation::Format;

// _patchSources is declared before _configCatalog and so is initialised first; the catalog gets a
// copy of the filled list.
ConfigService::ConfigService(std::shared_ptr<ICatalogProvider> provider, std::vector<std::shared_ptr<IPatchSource>> sources)
    : _patchSources(std::move(sources)),
      _configCatalog(std::make_unique<ConfigCatalog>(std::move(provider), _patchSources)) {}

void ConfigService::RequireInitialized() const {
  if (!_isInitialized) throw engine::InvalidOperationError("ConfigService is not initialized.");
}

engine::Task<> ConfigService::Initialize() {
  if (_isInitialized) co_return;
  auto self = shared_from_this();
  _configCatalog->ReadCatalog();
  // Set after ReadCatalog, which may throw, and before the sources start, so a source that
  // requests an update from its own Initialize passes RequireInitialized.
  _isInitialized = true;
  _sourcesInitialized = true;
  for (const auto& source : _patchSources) source->Initialize();
  auto update = UpdateCatalog();
  co_await update;
  Initialized.InvokeContained([](const std::exception_ptr& e) {
    engine::Console::LogError(Format("Error invoking Initialized event.\n{0}", Foundation::ExceptionFullText(e)));
  });
}

void ConfigService::Deinitialize() {
  if (_sourcesInitialized) {
    for (const auto& source : _patchSources) {
      // Caught per source, so one that fails does not keep the rest from shutting down.
      try {
        source->Deinitialize();
      } catch (...) {
        engine::Console::LogError(Format("Error deinitializing a patch source: {0}",
                                         Foundation::ExceptionFullText(std::current_exception())));
      }
    }
  }
  _sourcesInitialized = false;
  _isInitialized = false;
}

std::shared_ptr<const void> ConfigService::GetConfig(const Foundation::TypeInfo& configType) {
  RequireInitialized();
  if (auto value = _configCatalog->GetConfig(configType)) return value;
  return ConfigInfo::FacetOf(configType).Read(nullptr);
}

std::shared_ptr<void> ConfigService::GetHandle(const Foundation::TypeInfo& configType) {
  RequireInitialized();
  const ConfigClassFacet& facet = ConfigInfo::FacetOf(configType);
  auto [handle, notify] = facet.MakeHandle(GetConfig(configType));
  // Tracked by weak reference only: the handle lives as long as the caller keeps it.
  _configHandleSource.Track(configType.Type(), notify);
  return handle;
}

bool ConfigService::HasNewPatches() const {
  std::set<Foundation::Guid> current;
  for (const auto& source : _patchSources) current.insert(source->PatchGuid());
  // Compares whole sets, so a withdrawn patch counts too: applied {a, b} against current {a} is a
  // difference, while a mere change of source order is not.
  return current != _configCatalog->AppliedPatchGuids();
}

void ConfigService::RequestCatalogUpdate() {
  RequireInitialized();
  if (_configCatalog->IsUpdateInProgress()) {
    _recheckRequested = true;
    return;
  }
  if (!HasNewPatches()) return;
  engine::Spawn(RunRequestedUpdate(shared_from_this()));
}

engine::Task<> ConfigService::RunRequestedUpdate(std::shared_ptr<ConfigService> self) {
  // Nobody awaits a spawned update, so its failure is logged here. The self parameter lives in the
  // coroutine frame and keeps the service alive.
  try {
    auto update = self->UpdateCatalog();
    co_await update;
  } catch (...) {
    engine::Console::LogError(Format("Error updating catalog: {0}", Foundation::ExceptionFullText(std::current_exception())));
  }
}

engine::Task<> ConfigService::UpdateCatalog() {
  auto self = shared_from_this();
  std::exception_ptr failure;
  try {
    auto running = _configCatalog->UpdateAsync();
    PatchingResult result = co_await running;
    for (const std::string& id : result.ModifiedConfigIds) {
      const Foundation::TypeInfo* type = ConfigInfo::GetConfigType(id);
      // The catalog may hold ids that no registered class claims; they are patched but have no
      // handles to notify.
      if (type == nullptr) continue;
      _configHandleSource.NotifyConfigChanged(type->Type(), [&] { return GetConfig(*type); });
    }
  } catch (...) {
    // Held back until the recheck below has run, so a failed update does not swallow a request
    // made meanwhile.
    failure = std::current_exception();
  }
  if (!failure) {
    CatalogUpdated.InvokeContained([](const std::exception_ptr& e) {
      engine::Console::LogError(Format("Error invoking CatalogUpdated event: {0}", Foundation::ExceptionFullText(e)));
    });
  }
  // A source that changed while the update ran would otherwise wait for its next change.
  if (_recheckRequested) {
    _recheckRequested = false;
    // If a source moves from guid a to b after its patch was read, applied {a} differs from
    // current {b} and another update starts. Deinitialize may have run during the await, hence the
    // flag test.
    if (_isInitialized && HasNewPatches()) engine::Spawn(RunRequestedUpdate(self));
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace Zephyr::Sdk::Configuration
