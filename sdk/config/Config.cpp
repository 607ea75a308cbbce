/*
 * Keeps one configuration service for the whole process behind static functions. Initialize finds
 * the patch sources by reflection, builds the service, stores it in the shared state and awaits
 * its first update; the other functions reach it through that state. Deinitialize empties the
 * state, when called or at application quit, and a later Initialize builds a new service.
 */
#include "sdk/config/Config.h"

#include "engine/Application.h"
#include "sdk/config/ConfigurationTypes.h"
#include "sdk/core/files/FileSystem.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Configuration {
namespace {

struct State {
  std::shared_ptr<IConfigService> service;
  engine::Application::ListenerId quitListener = 0;
  Foundation::Event<> initialized;
};

State& S() {
  // Allocated once and never deleted, so it stays usable while other statics are destroyed at
  // exit.
  static State* s = new State();
  return *s;
}

constexpr const char* kCategory = "Zephyr.Sdk.Configuration.Config";

}  // namespace

engine::Task<> Config::Initialize() {
  if (IsInitialized()) co_return;
  // The ConfigCatalog constructor calls this again, so it must tolerate repeated calls.
  RegisterConfigurationTypes();
  std::vector<std::shared_ptr<IPatchSource>> sources;
  for (const Foundation::TypeInfo* type : Foundation::ReflectionUtility::GetImplementingTypes<IPatchSource>())
    sources.push_back(Foundation::ReflectionUtility::SharedInstanceAs<IPatchSource>(*type));

  auto logger = Logging::LoggerFactory::Create(kCategory);
  auto provider = std::make_shared<RuntimeCatalogProvider>(logger, Foundation::IFileSystem::DefaultShared());
  auto service = std::make_shared<ConfigService>(provider, std::move(sources));
  State& s = S();
  // Stored before the await, so Service() already returns it during the first update; the local
  // pointer keeps it alive if Deinitialize clears the state meanwhile.
  s.service = service;
  // Hooked before the first update, so that sources initialised by a start
  // that then fails are still shut down at quit.
  if (s.quitListener == 0) s.quitListener = engine::Application::AddQuitListener([] { Deinitialize(); });

  auto init = service->Initialize();
  co_await init;
  s.initialized.InvokeContained([&](const std::exception_ptr& e) {
    logger->LogError("Exception while invoking Config.Initialized", e);
  });
}

bool Config::IsInitialized() {
  auto& s = S();
  return s.service && s.service->IsInitialized();
}

std::shared_ptr<IConfigService> Config::Service() { return S().service; }

void Config::RequestCatalogUpdate() {
  if (!IsInitialized()) return;
  S().service->RequestCatalogUpdate();
}

void Config::Deinitialize() {
  State& s = S();
  if (s.quitListener != 0) {
    engine::Application::RemoveListener(s.quitListener);
    s.quitListener = 0;
  }
  // The state is emptied first, so a nested Deinitialize finds no service and does nothing.
  if (auto service = std::exchange(s.service, nullptr)) service->Deinitialize();
}

Foundation::Event<>& Config::Initialized() { return S().initialized; }

}  // namespace Zephyr::Sdk::Configuration
