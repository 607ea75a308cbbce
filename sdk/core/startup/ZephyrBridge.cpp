/*
 * Runs the SDK's start-up as a chain of awaited tasks: StartSdk publishes one bridge through
 * ZephyrKit, awaits the first phase, then the second. Two flags on the bridge link the phases, so
 * the second can be called early and will wait. A failed foundation, semaphore or scene load is
 * logged and the start goes on, while an exception from the privacy, manifest or identifier steps
 * blocks the second phase.
 */
#include "sdk/core/startup/ZephyrBridge.h"

#include <vector>

#include "engine/Console.h"
#include "engine/SceneManager.h"
#include "sdk/config/Config.h"
#include "sdk/core/facades/Events.h"
#include "sdk/core/facades/OnboardingSessionInfo.h"
#include "sdk/core/foundation/Format.h"
#include "sdk/core/foundation/Logger.h"
#include "sdk/core/foundation/ReflectionUtility.h"
#include "sdk/core/facades/ZephyrKitManifest.h"
#include "sdk/logging/SdkFoundation.h"
#include "sdk/tessera/Config.h"
#include "sdk/tessera/ForklinePatchSource.h"

namespace ZephyrGames::ZephyrKit {

namespace {

std::shared_ptr<Zephyr::Sdk::Logging::ILogger> Log() {
  return Zephyr::Sdk::Logging::LoggerFactory::Create(ZephyrBridge::kFullTypeName);
}

ZephyrBridge::AdLayerFactory& Factory() {
  static auto* f = new ZephyrBridge::AdLayerFactory();
  return *f;
}

void RegisterKitTypes() {
  static const bool once = [] {
    Zephyr::Sdk::Foundation::ReflectionUtility::RegisterInterface<ISdkInitializationSemaphore>(
        "ZephyrGames.ZephyrKit.ISdkInitializationSemaphore");
    return true;
  }();
  (void)once;
}

}  // namespace

void ZephyrBridge::SetAdLayerFactory(AdLayerFactory factory) { Factory() = std::move(factory); }

engine::Task<> ZephyrBridge::StartSdk() {
  auto bridge = std::make_shared<ZephyrBridge>();
  // Done before either phase, so code running during start-up can already reach the bridge. The
  // local shared_ptr keeps it alive until both phases end.
  ZephyrKit::SetBridge(bridge, bridge.get(), bridge.get());
  // Decided before anything else of the run can ask.
  OnboardingSessionInfo::IsOnboardingSession();
  auto first = bridge->RunFirstPhase();
  co_await first;
  try {
    auto second = bridge->InitializeAsync();
    co_await second;
  } catch (...) {
    // Logged by the phase itself; the game never waits on the SDK.
  }
}

engine::Task<> ZephyrBridge::RunFirstPhase() {
  using Zephyr::Sdk::Foundation::ReflectionUtility;
  // 1. Typed configuration and the stream logger.
  RegisterKitTypes();
  Zephyr::Sdk::TesseraConfiguration::RegisterTesseraConfigurationTypes();
  try {
    // The application may have started the foundation itself (its configuration
    // and logger); starting it twice would install a second logger.
    if (!Zephyr::Sdk::Configuration::Config::IsInitialized()) {
      auto foundation = Zephyr::Sdk::StartFoundationAsync();
      co_await foundation;
    }
  } catch (const std::exception& e) {
    // Goes to the engine console because the SDK's own logger is part of what this step sets up.
    engine::Console::LogException(e);
  } catch (...) {
    engine::Console::LogUnknownException();
  }

  // 2. The start semaphores.
  std::vector<std::shared_ptr<ISdkInitializationSemaphore>> semaphores;
  for (const auto* type : ReflectionUtility::GetImplementingTypes<ISdkInitializationSemaphore>()) {
    // Each type has its own try, so one that cannot be created is dropped and the others still
    // count.
    try {
      semaphores.push_back(ReflectionUtility::CreateInstanceAs<ISdkInitializationSemaphore>(*type));
    } catch (...) {
      Log()->LogError(std::current_exception());
    }
  }
  Log()->LogTrace(Zephyr::Sdk::Foundation::Format("Zephyr SDK will wait with initialization until {0} semaphores yield.",
                                                  semaphores.size()));
  if (!semaphores.empty()) {
    try {
      std::vector<engine::Task<>> waits;
      // The waits are all started before they are awaited together, so they overlap: semaphores
      // needing 2 s and 3 s hold the start for about 3 s, not 5.
      for (auto& s : semaphores) waits.push_back(s->WaitUntilReady());
      auto all = engine::WhenAll(std::move(waits));
      co_await all;
    } catch (...) {
      Log()->LogError("One of the semaphores failed while executing. Zephyr SDK will initialize now.",
                      std::current_exception());
    }
  }

  // 3 to 7.
  try {
    auto& privacy = Privacy::PrivacyService::Instance();
    privacy.Initialize();
    auto consents = privacy.RequestAllConsents();
    co_await consents;
    Identifiers::UpdateDeviceIdentifiers();
    // A null scene or one with another name skips the load; from build index 0 this loads scene 1.
    // The inner try keeps a failed load from failing the phase.
    if (engine::Scene* scene = engine::SceneManager::ActiveScene(); scene && scene->Name() == kPrivacySceneName) {
      try {
        auto load = engine::SceneManager::LoadSceneAsync(scene->BuildIndex() + 1);
        co_await load;
      } catch (...) {
        Log()->LogError(std::current_exception());
      }
    }
    Events::OnPrivacyFlowCompleted().Raise();
    ZephyrKitManifestConfiguration::Load();
    Identifiers::Initialize();
    firstPhaseSucceeded_ = true;
  } catch (...) {
    Log()->LogError("Zephyr SDK first phase of initialization failed.", std::current_exception());
  }
  // Set on success and failure alike, since InitializeAsync would otherwise wait forever, and
  // before the event so its handlers see the phase as completed.
  firstPhaseDone_ = true;
  preInitializationCompleted_.Raise();
}

engine::Task<> ZephyrBridge::CreateAdverts() {
  // The copy lives in this coroutine's frame, so replacing the factory during the await cannot
  // destroy a callable still in use.
  const AdLayerFactory factory = Factory();
  if (!factory) co_return;  // no ad layer in this build yet
  auto build = factory();
  auto ads = co_await build;
  ZephyrKit::SetAds(std::move(ads));
}

engine::Task<> ZephyrBridge::InitializeAsync() {
  if (!firstPhaseDone_) {
    auto wait = engine::WaitUntil([this] { return firstPhaseDone_; });
    co_await wait;
  }
  if (!firstPhaseSucceeded_) co_return;
  std::exception_ptr failure;
  try {
    auto remote = Tessera::Config::Initialize();
    co_await remote;
    auto adverts = CreateAdverts();
    co_await adverts;
    Analytics::Initialize();
    // Weak, so the handler added to the static event neither keeps the bridge alive nor touches a
    // destroyed one.
    std::weak_ptr<ZephyrBridge> weak = weak_from_this();
    Events::onInitialized().Add(Handler<>([weak] {
      if (auto b = weak.lock()) {
        // The flag comes first, so listeners that ask IsInitialized during the event get true.
        b->initialized_ = true;
        b->initializedEvent_.Raise();
      }
    }));
    Log()->LogInfo("Zephyr SDK initialization completed.");
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    Log()->LogError("Zephyr SDK second phase of initialization failed.", failure);
    std::rethrow_exception(failure);
  }
  Events::onInitialized().Raise();
}

}  // namespace ZephyrGames::ZephyrKit
