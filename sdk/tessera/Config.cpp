/*
 * Links the experiment service to the world's variable store and identity. FollowService
 * subscribes to the service: a new configuration goes through ApplyPendingConfigUpdates into the
 * store, and a new segmentation is copied into the identity. ApplyStartData and Initialize both
 * call it before asking the service for data, so the subscribers are in place when updates come.
 * Initialize then fetches, starts listening for refresh requests, sets the initialized flag and
 * runs the waiting handlers.
 */
#include "sdk/tessera/Config.h"

#include "engine/WorldLocal.h"

namespace ZephyrGames::Tessera {

namespace {

// Cells handed out are shared: they outlive the store.
struct Store {
  class DvrDatabase database;
};

}  // namespace

// Inside Config the function's name hides the class's, hence the class keyword in the return type.
class DvrDatabase& Config::DvrDatabase() { return engine::WorldLocal<Store>::Get().database; }

}  // namespace ZephyrGames::Tessera

// --- the experiment identity and the start --------------------------------

#include <exception>
#include <utility>

#include "engine/Application.h"
#include "sdk/config/Config.h"
#include "sdk/core/foundation/Logger.h"
#include "sdk/core/facades/ZephyrKitManifest.h"
#include "sdk/tessera/DynamicVariable.h"
#include "sdk/tessera/ForklinePatchSource.h"

namespace ZephyrGames::Tessera {

namespace {

using Zephyr::Sdk::Forkline::ForklineService;

// Config::DvrDatabase() hides the class's name inside Config's members.
struct PreparedStoreUpdate {
  using Type = DvrDatabase::PreparedUpdate;
  static std::shared_ptr<const Type> Make(const nlohmann::ordered_json& p, int depth) {
    return DvrDatabase::Prepare(p, depth);
  }
};

// The facade's state for one world. variantIds starts as an empty list, not a null pointer, so a
// reader can dereference it before any segmentation arrives. The subscription ids are kept so that
// subscribing again can first drop the earlier subscription.
struct Identity {
  Observable<std::optional<std::string>> forklineId;
  Observable<VariantIdList> variantIds{std::make_shared<const std::vector<std::string>>()};
  Observable<std::string> scopeId{"000"}, variantId{"000"}, overrideId{"000"};
  ZephyrKit::SegmentationIdentifiers segmentation;
  bool initialized = false;
  bool autoApply = true;
  Zephyr::Sdk::Foundation::Event<> configUpdated;
  std::vector<std::function<void()>> onInitialized;
  std::shared_ptr<ForklineConfigRefreshRelay> relay;
  Zephyr::Sdk::Foundation::SubscriptionId configSub = 0, segmentationSub = 0, refreshSub = 0;
};

Identity& I() { return engine::WorldLocal<Identity>::Get(); }

std::shared_ptr<Zephyr::Sdk::Logging::ILogger> FacadeLogger() {
  return Zephyr::Sdk::Logging::LoggerFactory::Create(Config::kFullTypeName);
}

// The store is filled before configUpdated is raised, so listeners read the new values. With
// autoApply off they are told all the same, and the store keeps its old values until
// ApplyPendingConfigUpdates is called. If applying throws, the error is logged and the event is
// not raised.
void OnConfigUpdated() {
  try {
    if (I().autoApply) Config::ApplyPendingConfigUpdates();
    I().configUpdated.Invoke();
  } catch (...) {
    FacadeLogger()->LogError(std::current_exception());
  }
}

void OnSegmentationInfoUpdated() {
  try {
    const auto& s = Config::Instance().GetSegmentationInfo();
    auto ids = std::make_shared<const std::vector<std::string>>(s.VariantIds);
    I().variantIds.SetValue(ids);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& v : *ids) list.push_back(v);
    // Ids a and b give the text ["a","b"], and an empty list gives [], not an absent id. The
    // replace handler substitutes invalid UTF-8, where the library's default would throw.
    I().forklineId.SetValue(list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    I().segmentation.PlayerSegmentsId = s.SegmentBitArray;
    I().segmentation.SegmentationNames = s.SegmentNames;
    auto& relay = Config::ConfigRefreshRelay();
    relay.EventPredicatesForRefresh = s.SegmentationEventPredicates;
    // Raised last, so listeners find the new segment ids and names together.
    I().segmentation.IdentifiersChanged.Invoke();
  } catch (...) {
    FacadeLogger()->LogError(std::current_exception());
  }
}

// The live-ops host of the "sdk-forkline" config, unless one was set already.
void TakeLiveOpsHostFromConfig() {
  auto& service = Config::Instance();
  if (!service.ClientConfig().LiveOpsHost.empty() || !Zephyr::Sdk::Configuration::Config::IsInitialized()) return;
  try {
    auto handle = Zephyr::Sdk::Configuration::Config::GetHandle<Zephyr::Sdk::TesseraConfiguration::ForklineConfig>();
    if (handle->Config().LiveOpsHost.empty()) return;
    // Changing a copy and setting it as a whole leaves the other client settings as they are.
    auto client = service.ClientConfig();
    client.LiveOpsHost = handle->Config().LiveOpsHost;
    service.SetClientConfig(std::move(client));
  } catch (...) {
    FacadeLogger()->LogError(std::current_exception());
  }
}

}  // namespace

namespace detail {
// Outside play mode reads are allowed at once; while playing they count as early until Initialize
// has set its flag.
bool DynamicVariablesReadable() { return !engine::Application::IsPlaying() || Config::Initialized(); }
void WarnEarlyDynamicRead(std::string_view key) {
  FacadeLogger()->LogWarning("You're trying to access " + std::string(key) +
                             " Forkline value before Forkline is initialised.");
}
// Changes ASCII letters only, whatever the locale: "b_1" becomes "B_1", and the bytes of other
// characters stay as they are.
std::string UpperInvariant(std::string_view key) {
  std::string out(key);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}
}  // namespace detail

Observable<std::optional<std::string>>& Config::FORKLINE_ID() { return I().forklineId; }
Observable<VariantIdList>& Config::VariantIds() { return I().variantIds; }
Observable<std::string>& Config::ScopeId() { return I().scopeId; }
Observable<std::string>& Config::VariantId() { return I().variantId; }
Observable<std::string>& Config::OverrideId() { return I().overrideId; }
ZephyrKit::SegmentationIdentifiers& Config::SegmentationIdentifiers() { return I().segmentation; }
bool Config::Initialized() { return I().initialized; }
bool Config::AutomaticallyApplyConfigUpdates() { return I().autoApply; }
void Config::SetAutomaticallyApplyConfigUpdates(bool value) { I().autoApply = value; }
Zephyr::Sdk::Foundation::Event<>& Config::ConfigUpdated() { return I().configUpdated; }

// An empty handler is ignored. One that comes before the flag is set waits in the list for
// Initialize; a later one is posted, so it does not run inside this call.
void Config::OnInitialized(std::function<void()> handler) {
  if (!handler) return;
  if (!I().initialized) {
    I().onInitialized.push_back(std::move(handler));
    return;
  }
  engine::PostToMain([handler = std::move(handler)] {
    try {
      handler();
    } catch (...) {
      FacadeLogger()->LogError(std::current_exception());
    }
  });
}

Zephyr::Sdk::Forkline::ForklineService& Config::Instance() { return ForklineService::Instance(); }
const Zephyr::Sdk::Forkline::ForklineEnvironment& Config::ForklineEnvironment() { return Instance().Environment(); }
Zephyr::Sdk::Forkline::DebugOptions& Config::DebugOptions() { return Instance().GetDebugOptions(); }
std::string Config::LastConfigHash() { return Instance().Config().Hash; }

ForklineConfigRefreshRelay& Config::ConfigRefreshRelay() {
  if (!I().relay) I().relay = ForklineConfigRefreshRelay::Create();
  return *I().relay;
}

// The update prepared on the worker is used only if it was made for the depth the store has now:
// one made for depth 2 is passed over when the store is at 3, and the raw parameters are read
// instead. With neither at hand the store is left alone, but the hash is still set and
// IdentifiersChanged raised.
void Config::ApplyPendingConfigUpdates() {
  const auto& config = Instance().Config();
  auto& store = DvrDatabase();
  // Null when nothing was prepared or the object is of another type, which leads to the raw
  // parameters.
  const auto* prepared = dynamic_cast<const PreparedStoreUpdate::Type*>(config.Prepared.get());
  if (prepared && prepared->MaxParameterDepth == store.MaxParameterDepth)
    store.Apply(*prepared);
  else if (config.Parameters)
    store.Update(*config.Parameters);
  I().segmentation.ConfigHash = config.Hash;
  I().segmentation.IdentifiersChanged.Invoke();
}

namespace {
// The facade follows the service's updates (once, however often called).
void FollowService() {
  auto& service = Config::Instance();
  Identity& id = I();
  // Dropping the earlier subscriptions first lets ApplyStartData and Initialize both come through
  // here without an update being handled twice.
  service.ConfigUpdated().Unsubscribe(id.configSub);
  service.SegmentationInfoUpdated().Unsubscribe(id.segmentationSub);
  id.configSub = service.ConfigUpdated().Subscribe([] { OnConfigUpdated(); });
  id.segmentationSub = service.SegmentationInfoUpdated().Subscribe([] { OnSegmentationInfoUpdated(); });
  Config::ConfigRefreshRelay();
  // The store's update is worked out on the worker that reads the parameters.
  service.Client().SetParameterPreparer([depth = Config::DvrDatabase().MaxParameterDepth](const nlohmann::ordered_json& p) {
    // Runs on a worker, so it works with the depth copied at subscription and does not touch the
    // world's store.
    return std::shared_ptr<const Zephyr::Sdk::Forkline::PreparedParameters>(PreparedStoreUpdate::Make(p, depth));
  });
}
}  // namespace

void Config::ApplyStartData() {
  FollowService();
  Instance().ApplyStartData();
}

engine::Task<> Config::Initialize() {
  const std::string token = ZephyrKit::ZephyrKitManifestConfiguration::ZephyrLabToken();
  auto& service = Instance();
  FollowService();
  // Done before the service starts, so that the start already has the configured host.
  TakeLiveOpsHostFromConfig();

  auto start = service.Initialize(token);
  co_await start;
  auto fetch = UpdateConfiguration();
  co_await fetch;

  // Looked up after the awaits instead of being held across them, as the identity belongs to a
  // world. An exception from either await ends the method before this point, leaving the flag
  // unset and the handlers waiting.
  Identity& now = I();
  now.relay->ConfigRefreshRequested.Unsubscribe(now.refreshSub);
  now.refreshSub = now.relay->ConfigRefreshRequested.Subscribe([] {
    auto refresh = UpdateConfiguration();
    (void)refresh;  // not awaited: the service runs one fetch at a time
  });
  // Set before the handlers run, so a handler that itself calls OnInitialized gets the new one
  // posted.
  now.initialized = true;
  // Moving the list out means each handler runs once and the loop walks a list nobody else can
  // change.
  auto handlers = std::exchange(now.onInitialized, {});
  for (auto& h : handlers) {
    try {
      h();
    } catch (...) {
      FacadeLogger()->LogError(std::current_exception());
    }
  }
}

// The user id is asked for at each fetch, not remembered from the start.
engine::Task<> Config::UpdateConfiguration() {
  auto fetch = Instance().FetchConfig(ZephyrKit::Identifiers::GetUserId());
  co_await fetch;
}

engine::Task<> Config::SendUserAttributes(nlohmann::ordered_json attributes) {
  auto push = Instance().PushAttributes(ZephyrKit::Identifiers::GetUserId(), std::move(attributes));
  co_await push;
}

}  // namespace ZephyrGames::Tessera
