/*
 * Imitates an ad mediation SDK from scripts. Calls made through MediationSdk are mostly journaled
 * and change the state of an ad unit, while MediationStandIn sets the scripts, emits extra events
 * and reads the records back. A load or banner creation goes through Answer, which picks an
 * outcome and submits a callback to the delivery; ShowAd submits one callback per step. All of it
 * shares one MediationState per world, guarded by its mutex. Callbacks must be submitted and
 * raised with that mutex released, because inline delivery runs listeners at once and they may
 * call straight back into the SDK.
 */
#include "platform/mediation/MediationSdk.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "engine/Journal.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "engine/WorldLocal.h"
#include "platform/JournalText.h"

namespace platform::mediation {
namespace {

// All that is known of one ad unit in one format: the parameters the game set, the scripted
// outcomes, and the ad or banner it now holds.
struct Unit {
  std::map<std::string, std::string> extra;
  std::map<std::string, NativeTokenPtr> local;
  // Used up from the front, one per load; once empty, the default load answers.
  std::deque<LoadOutcome> loads;
  // Unset means the usual sequence for the format. Set but empty is different: a ready ad then
  // shows without raising a single callback.
  std::optional<std::vector<ShowStep>> show;
  // Once set, it wins over filled for both IsAdReady and ShowAd, whatever is loaded or shown
  // afterwards.
  std::optional<bool> readyOverride;
  bool filled = false;
  // This network, revenue and precision are reported until a fill overwrites them.
  std::string network = "TestNetwork";
  double revenue = 0.01;
  std::string precision = "exact";
  BannerState banner;
  // Kept outside BannerState so that it survives destroying and recreating the banner.
  DpRect layout{0, 0, 320, 50};
};

// The mutex guards the plain fields. The callback lists and the delivery have locks of their own
// and are used without it.
struct MediationState {
  explicit MediationState(engine::World& world) : delivery(world) {}

  std::mutex mutex;
  std::vector<JournalEntry> journal;
  std::map<std::string, std::string> extra;
  std::string userId;
  std::optional<bool> consent;
  std::vector<std::string> units;
  bool initialized = false;
  InitializeOutcome initOutcome = InitializeOutcome::Answer;
  LoadOutcome defaultLoad;
  SecondCreate secondCreate = SecondCreate::Replace;
  float density = 1;
  // Keyed by format and id together, so the same id used for two formats makes two separate units.
  // Adding units does not move existing ones, so a Unit reference stays valid.
  std::map<std::pair<AdFormat, std::string>, Unit> perUnit;
  CallbackList<> initializedCallbacks;
  FormatCallbacks callbacks[3];
  // Last: destroyed first, so its thread stops before anything it reaches.
  CallbackDelivery delivery;

  // Call with the lock held: looking up an unknown unit inserts a default one, so even a plain
  // query can change the map.
  Unit& U(AdFormat f, const std::string& unit) { return perUnit[{f, unit}]; }
};

MediationState& S() { return engine::WorldLocal<MediationState>::Get(); }

// Lists the unit's parameters as journal text, sorted by key within each group: plain ones as
// "key=value", then tokens by id as "key=#7". A null token reads "#0".
std::vector<std::string> InPlace(const Unit& u) {
  std::vector<std::string> out;
  for (const auto& [k, v] : u.extra) out.push_back(k + "=" + v);
  for (const auto& [k, v] : u.local) {
    std::string t = k;
    t += "=#";
    t += std::to_string(v ? v->id : 0);
    out.push_back(std::move(t));
  }
  return out;
}

// With the lock held.
void Note(MediationState& s, std::string call, std::vector<std::string> args, std::vector<std::string> inPlace = {}) {
  // The frame is recorded for calls on the main thread only; a call from another thread gets -1.
  const bool main = engine::IsMainThread();
  engine::AppendBounded(s.journal, JournalEntry{std::move(call), std::move(args), std::this_thread::get_id(),
                                                main ? engine::Time::FrameCountSafe() : -1, std::move(inPlace)});
}

// Shortens the six decimals of to_string: 0.5 goes from "0.500000" to "0.5", and 1 goes from
// "1.000000" through "1." to "1".
std::string Text(float v) {
  std::string t = std::to_string(v);
  while (t.size() > 1 && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

std::string_view PositionName(BannerPosition p) { return p == BannerPosition::TopCenter ? "top_center" : "bottom_center"; }

// The enum value is the array index, so a new AdFormat also needs a larger callbacks array.
FormatCallbacks& Cb(MediationState& s, AdFormat f) { return s.callbacks[static_cast<int>(f)]; }

// Reads the unit, so the lock must be held. The waterfall is left for the caller to fill in.
AdInfo InfoOf(const Unit& u, const std::string& unit, const std::string& placement) {
  AdInfo info;
  info.adUnitIdentifier = unit;
  info.placement = placement;
  info.networkName = u.network;
  info.revenue = u.revenue;
  info.revenuePrecision = u.precision;
  return info;
}

// Answers a load or a banner creation. Lock not held.
void Answer(MediationState& s, AdFormat format, const std::string& unit) {
  // Copied out under the lock, so that the throw and the submit below happen after it is released.
  LoadOutcome outcome;
  {
    std::lock_guard lock(s.mutex);
    Unit& u = s.U(format, unit);
    // With two scripted outcomes, the first two loads take them in order and the third and later
    // ones get the default, which is not used up.
    if (u.loads.empty()) {
      outcome = s.defaultLoad;
    } else {
      outcome = u.loads.front();
      u.loads.pop_front();
    }
  }
  // Thrown to the caller of LoadAd or CreateBanner, with the call already journaled and the
  // scripted outcome already used up.
  if (outcome.kind == LoadOutcome::Kind::Throw) throw MediationSdkError("load of " + unit + " refused by the script");
  // No callback will come, and the unit keeps the state it had.
  if (outcome.kind == LoadOutcome::Kind::Hang) return;
  MediationState* state = &s;
  s.delivery.Submit(
      [state, format, unit, outcome] {
        if (outcome.kind == LoadOutcome::Kind::Fill) {
          AdInfo info;
          {
            std::lock_guard lock(state->mutex);
            Unit& u = state->U(format, unit);
            // Set on delivery and not at the load call, so the ad does not become ready while the
            // answer is still queued or delayed. It precedes the raise, so a Loaded listener that
            // asks IsAdReady finds the ad there.
            u.filled = true;
            u.network = outcome.networkName;
            u.revenue = outcome.revenue;
            u.precision = outcome.revenuePrecision;
            // Copied under the lock, so that listeners get a stable value after it is released.
            info = InfoOf(u, unit, "");
            info.waterfall = outcome.waterfall;
          }
          Cb(*state, format).Loaded.Raise(unit, info);
        } else {
          // A failure does not touch the unit, so an ad filled earlier stays ready.
          Cb(*state, format).LoadFailed.Raise(unit, ErrorInfo{outcome.errorCode, outcome.errorMessage, outcome.waterfall});
        }
      },
      outcome.delaySeconds);
}

// Submits without a delay. Call it with the lock released: inline delivery runs fn before this
// returns, and most callbacks lead to listeners that may need the mutex.
void Deliver(MediationState& s, std::function<void()> fn) { s.delivery.Submit(std::move(fn)); }

}  // namespace

std::string_view ToString(AdFormat format) {
  switch (format) {
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded";
    case AdFormat::Banner:
      return "banner";
  }
  return "?";
}

std::string_view ToString(NetworkLoadState state) {
  switch (state) {
    case NetworkLoadState::AdLoadNotAttempted:
      return "AdLoadNotAttempted";
    case NetworkLoadState::AdLoaded:
      return "AdLoaded";
    case NetworkLoadState::FailedToLoad:
      return "FailedToLoad";
  }
  return "?";
}

// --- the SDK's calls ------------------------------------------------------------

void MediationSdk::SetExtraParameter(const std::string& key, const std::string& value) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.extra[key] = value;
  Note(s, "SetExtraParameter", {key, value});
}

void MediationSdk::SetUserId(const std::string& userId) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.userId = userId;
  Note(s, "SetUserId", {userId});
}

void MediationSdk::SetHasUserConsent(bool consent) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.consent = consent;
  Note(s, "SetHasUserConsent", {consent ? "true" : "false"});
}

void MediationSdk::Initialize(const std::vector<std::string>& adUnitIds) {
  auto& s = S();
  InitializeOutcome outcome;
  {
    std::lock_guard lock(s.mutex);
    std::string joined;
    // The ids become a single journal argument: "a" and "b" are noted as "a,b".
    for (const auto& u : adUnitIds) joined += (joined.empty() ? "" : ",") + u;
    Note(s, "Initialize", {joined});
    s.units = adUnitIds;
    outcome = s.initOutcome;
  }
  // By now the call is journaled and the units are stored, so a test can read both after a refused
  // start.
  if (outcome == InitializeOutcome::Throw) throw MediationSdkError("the mediation SDK refused to start");
  if (outcome == InitializeOutcome::Never) return;
  MediationState* state = &s;
  Deliver(s, [state] {
    {
      // The flag is set before the listeners run, so they see the SDK as initialized. The lock
      // ends before the raise because IsInitialized takes it too.
      std::lock_guard lock(state->mutex);
      state->initialized = true;
    }
    state->initializedCallbacks.Raise();
  });
}

CallbackList<>& MediationSdk::Initialized() { return S().initializedCallbacks; }

bool MediationSdk::IsInitialized() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.initialized;
}

float MediationSdk::ScreenDensity() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.density;
}

void MediationSdk::SetExtraParameter(AdFormat format, const std::string& adUnitId, const std::string& key,
                                     const std::string& value) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.U(format, adUnitId).extra[key] = value;
  Note(s, "SetExtraParameter", {std::string(ToString(format)), adUnitId, key, value});
}

void MediationSdk::SetLocalExtraParameter(AdFormat format, const std::string& adUnitId, const std::string& key,
                                          NativeTokenPtr value) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // The journal names the token by its id, which has to be read before value is moved into the
  // unit.
  std::string id = "#";
  id += std::to_string(value ? value->id : 0);
  s.U(format, adUnitId).local[key] = std::move(value);
  Note(s, "SetLocalExtraParameter", {std::string(ToString(format)), adUnitId, key, id});
}

void MediationSdk::LoadAd(AdFormat format, const std::string& adUnitId) {
  auto& s = S();
  {
    std::lock_guard lock(s.mutex);
    Unit& u = s.U(format, adUnitId);
    // Notes the parameters in force at the moment of the load; later changes do not alter this
    // entry.
    Note(s, "LoadAd", {std::string(ToString(format)), adUnitId}, InPlace(u));
  }
  // Outside the block above because Answer locks the same mutex, which is not recursive.
  Answer(s, format, adUnitId);
}

bool MediationSdk::IsAdReady(AdFormat format, const std::string& adUnitId) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  Unit& u = s.U(format, adUnitId);
  return u.readyOverride.value_or(u.filled);
}

void MediationSdk::ShowAd(AdFormat format, const std::string& adUnitId, const std::string& placement,
                          const std::string& customData) {
  auto& s = S();
  std::vector<ShowStep> steps;
  AdInfo info;
  bool ready;
  {
    std::lock_guard lock(s.mutex);
    Unit& u = s.U(format, adUnitId);
    Note(s, "ShowAd", {std::string(ToString(format)), adUnitId, placement, customData});
    // Read before filled is cleared on the next line. A fill is good for one show: a second ShowAd
    // without a new load fails unless SetReady says otherwise.
    ready = u.readyOverride.value_or(u.filled);
    u.filled = false;
    info = InfoOf(u, adUnitId, placement);
    if (u.show) {
      // Copied and not used up, so the script applies to later shows as well.
      steps = *u.show;
    } else if (format == AdFormat::Rewarded) {
      // The usual rewarded run: displayed, revenue of the last fill, a reward of 1 "coins", then
      // hidden. Other formats go the same way without the reward.
      steps = {ShowStep::Display(), ShowStep::Revenue(u.revenue, u.precision), ShowStep::Rewarded("coins", 1),
               ShowStep::Hidden()};
    } else {
      steps = {ShowStep::Display(), ShowStep::Revenue(u.revenue, u.precision), ShowStep::Hidden()};
    }
  }
  // Replaces a scripted show too: an ad that is not ready raises a single DisplayFailed.
  if (!ready) steps = {ShowStep::Failed(-24, "Ad not ready")};
  MediationState* state = &s;
  // Each step is submitted on its own, so in queued mode a test can stop between them: a default
  // interstitial takes three deliveries, and the game can act between displayed and hidden.
  for (const ShowStep& step : steps) {
    Deliver(s, [state, format, adUnitId, info, step] {
      FormatCallbacks& cb = Cb(*state, format);
      // The meaning of label and amount depends on the kind: reward name and quantity for Reward,
      // precision in label for Revenue, message and error code for DisplayFailed.
      switch (step.kind) {
        case ShowStep::Kind::Display:
          cb.Displayed.Raise(adUnitId, info);
          break;
        case ShowStep::Kind::Hidden:
          cb.Hidden.Raise(adUnitId, info);
          break;
        case ShowStep::Kind::Click:
          cb.Clicked.Raise(adUnitId, info);
          break;
        case ShowStep::Kind::Reward:
          cb.RewardReceived.Raise(adUnitId, Reward{step.label, step.amount}, info);
          break;
        case ShowStep::Kind::Revenue: {
          // A copy takes the step's revenue and precision; info itself keeps those of the fill.
          AdInfo paid = info;
          paid.revenue = step.revenue;
          paid.revenuePrecision = step.label;
          cb.RevenuePaid.Raise(adUnitId, paid);
          break;
        }
        case ShowStep::Kind::DisplayFailed:
          cb.DisplayFailed.Raise(adUnitId, ErrorInfo{step.amount, step.label, std::nullopt}, info);
          break;
      }
    });
  }
}

FormatCallbacks& MediationSdk::Callbacks(AdFormat format) { return Cb(S(), format); }

void MediationSdk::CreateBanner(const std::string& adUnitId, BannerPosition position) {
  auto& s = S();
  {
    std::lock_guard lock(s.mutex);
    Unit& u = s.U(AdFormat::Banner, adUnitId);
    // Noted before the check for an existing banner, so refused and ignored calls are in the
    // journal as well.
    Note(s, "CreateBanner", {adUnitId, std::string(PositionName(position))}, InPlace(u));
    if (u.banner.exists) {
      if (s.secondCreate == SecondCreate::Throw) throw MediationSdkError("banner " + adUnitId + " exists already");
      // Returns before Answer, so an ignored call raises nothing and uses up no scripted load.
      if (s.secondCreate == SecondCreate::Ignore) return;
    }
    // The count has to be carried across the reset. Position comes from the call, and everything
    // else in the banner returns to its defaults, including the shown flag, colour and placement.
    const int creations = u.banner.creations + 1;
    u.banner = BannerState{};
    u.banner.exists = true;
    u.banner.position = position;
    u.banner.creations = creations;
    u.filled = false;
  }
  Answer(s, AdFormat::Banner, adUnitId);
}

void MediationSdk::SetBannerBackgroundColor(const std::string& adUnitId, float r, float g, float b, float a) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  auto& banner = s.U(AdFormat::Banner, adUnitId).banner;
  banner.color[0] = r, banner.color[1] = g, banner.color[2] = b, banner.color[3] = a;
  Note(s, "SetBannerBackgroundColor", {adUnitId, Text(r), Text(g), Text(b), Text(a)});
}

void MediationSdk::UpdateBannerPosition(const std::string& adUnitId, BannerPosition position) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.U(AdFormat::Banner, adUnitId).banner.position = position;
  Note(s, "UpdateBannerPosition", {adUnitId, std::string(PositionName(position))});
}

void MediationSdk::SetBannerPlacement(const std::string& adUnitId, const std::optional<std::string>& placement) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // Accepted before the banner exists, but a later CreateBanner resets it with the rest of the
  // banner.
  s.U(AdFormat::Banner, adUnitId).banner.placement = placement;
  // Lets the journal tell a missing placement from an empty one.
  Note(s, "SetBannerPlacement", {adUnitId, placement.value_or("(none)")});
}

void MediationSdk::SetBannerCustomData(const std::string& adUnitId, const std::string& customData) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.U(AdFormat::Banner, adUnitId).banner.customData = customData;
  Note(s, "SetBannerCustomData", {adUnitId, customData});
}

void MediationSdk::ShowBanner(const std::string& adUnitId) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // Changes the record only; showing or hiding a banner raises no callback.
  s.U(AdFormat::Banner, adUnitId).banner.shown = true;
  Note(s, "ShowBanner", {adUnitId});
}

void MediationSdk::HideBanner(const std::string& adUnitId) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.U(AdFormat::Banner, adUnitId).banner.shown = false;
  Note(s, "HideBanner", {adUnitId});
}

void MediationSdk::DestroyBanner(const std::string& adUnitId) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  auto& u = s.U(AdFormat::Banner, adUnitId);
  // The count survives, so creations goes on across destroy and create. Parameters, scripts and
  // layout belong to the unit and stay as well.
  const int creations = u.banner.creations;
  u.banner = BannerState{};
  u.banner.creations = creations;
  u.filled = false;
  Note(s, "DestroyBanner", {adUnitId});
}

DpRect MediationSdk::GetBannerLayout(const std::string& adUnitId) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  auto& u = s.U(AdFormat::Banner, adUnitId);
  // Without a banner the layout is a default rectangle, even if a test has set one.
  return u.banner.exists ? u.layout : DpRect{};
}

// --- scripts and records --------------------------------------------------------

LoadOutcome LoadOutcome::Fill(std::string network, double revenue) {
  // Sets no kind, so it relies on LoadOutcome starting out as a fill.
  LoadOutcome o;
  o.networkName = std::move(network);
  o.revenue = revenue;
  return o;
}
LoadOutcome LoadOutcome::NoFill(long long code, std::string message) {
  LoadOutcome o;
  o.kind = Kind::NoFill;
  o.errorCode = code;
  o.errorMessage = std::move(message);
  return o;
}
LoadOutcome LoadOutcome::Hang() {
  LoadOutcome o;
  o.kind = Kind::Hang;
  return o;
}
LoadOutcome LoadOutcome::ThrowOnCall() {
  LoadOutcome o;
  o.kind = Kind::Throw;
  return o;
}
// Works on a copy, so it can be chained onto the makers above, as in NoFill(code,
// message).After(2). The delay has no effect on a Hang or Throw outcome, since Answer leaves
// before it submits anything.
LoadOutcome LoadOutcome::After(double seconds) const {
  LoadOutcome o = *this;
  o.delaySeconds = seconds;
  return o;
}

void MediationStandIn::SetDelivery(Delivery mode) { S().delivery.SetMode(mode); }
CallbackDelivery& MediationStandIn::Deliveries() { return S().delivery; }

void MediationStandIn::SetInitializeOutcome(InitializeOutcome outcome) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.initOutcome = outcome;
}

void MediationStandIn::ScriptLoads(AdFormat format, const std::string& adUnitId, std::vector<LoadOutcome> outcomes) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  auto& loads = s.U(format, adUnitId).loads;
  // Appends, so repeated calls extend the queue of outcomes instead of replacing it.
  for (auto& o : outcomes) loads.push_back(std::move(o));
}

void MediationStandIn::SetDefaultLoad(LoadOutcome outcome) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.defaultLoad = std::move(outcome);
}

void MediationStandIn::ScriptShow(AdFormat format, const std::string& adUnitId, std::vector<ShowStep> steps) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // Unlike ScriptLoads this replaces the previous script, and the new one stays in force until the
  // next call.
  s.U(format, adUnitId).show = std::move(steps);
}

void MediationStandIn::SetReady(AdFormat format, const std::string& adUnitId, bool ready) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.U(format, adUnitId).readyOverride = ready;
}

void MediationStandIn::SetScreenDensity(float density) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.density = density;
}

void MediationStandIn::SetBannerLayout(const std::string& adUnitId, DpRect layout) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.U(AdFormat::Banner, adUnitId).layout = layout;
}

void MediationStandIn::SetSecondCreate(SecondCreate behaviour) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.secondCreate = behaviour;
}

namespace {
// Takes the lock just long enough to copy the info, so that the emitters below can submit without
// it. The info carries an empty placement and the values of the last fill, or the defaults if
// there was none.
AdInfo Current(MediationState& s, AdFormat format, const std::string& unit) {
  std::lock_guard lock(s.mutex);
  return InfoOf(s.U(format, unit), unit, "");
}
}  // namespace

// Raises the callback alone: the unit is not marked as filled, so IsAdReady does not change.
void MediationStandIn::EmitLoaded(AdFormat format, const std::string& adUnitId) {
  auto& s = S();
  AdInfo info = Current(s, format, adUnitId);
  MediationState* state = &s;
  Deliver(s, [state, format, adUnitId, info] { Cb(*state, format).Loaded.Raise(adUnitId, info); });
}

void MediationStandIn::EmitLoadFailed(AdFormat format, const std::string& adUnitId, long long code) {
  auto& s = S();
  MediationState* state = &s;
  Deliver(s, [state, format, adUnitId, code] {
    Cb(*state, format).LoadFailed.Raise(adUnitId, ErrorInfo{code, "No fill", std::nullopt});
  });
}

void MediationStandIn::EmitRevenue(AdFormat format, const std::string& adUnitId, double revenue) {
  auto& s = S();
  AdInfo info = Current(s, format, adUnitId);
  // Only the amount is replaced; network and precision stay those of the unit.
  info.revenue = revenue;
  MediationState* state = &s;
  Deliver(s, [state, format, adUnitId, info] { Cb(*state, format).RevenuePaid.Raise(adUnitId, info); });
}

void MediationStandIn::EmitClick(AdFormat format, const std::string& adUnitId) {
  auto& s = S();
  AdInfo info = Current(s, format, adUnitId);
  MediationState* state = &s;
  Deliver(s, [state, format, adUnitId, info] { Cb(*state, format).Clicked.Raise(adUnitId, info); });
}

// Raised without a ShowAd, so nothing is journaled and a loaded ad is not used up.
void MediationStandIn::EmitDisplayed(AdFormat format, const std::string& adUnitId) {
  auto& s = S();
  AdInfo info = Current(s, format, adUnitId);
  MediationState* state = &s;
  Deliver(s, [state, format, adUnitId, info] { Cb(*state, format).Displayed.Raise(adUnitId, info); });
}

std::vector<JournalEntry> MediationStandIn::Journal() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // Returned as a copy, so a test can walk it while other threads go on calling the SDK.
  return s.journal;
}

std::size_t MediationStandIn::JournalSize() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.journal.size();
}

std::vector<std::string> MediationStandIn::Calls() {
  // Journal copies under the lock and the texts are built after it is released. Only name and
  // arguments appear, as in "ShowBanner(unit)"; thread, frame and parameters in force need
  // Journal.
  return CallTexts(Journal());
}

std::optional<bool> MediationStandIn::Consent() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // Empty until the game has set consent, which keeps "never asked" apart from false.
  return s.consent;
}

std::string MediationStandIn::UserId() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.userId;
}

std::string MediationStandIn::ExtraParameter(const std::string& key) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  auto it = s.extra.find(key);
  // A key that was never set reads the same as one set to an empty string.
  return it == s.extra.end() ? std::string() : it->second;
}

std::vector<std::string> MediationStandIn::StartedUnits() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // The list from the latest Initialize, whatever its outcome was.
  return s.units;
}

NativeTokenPtr MediationStandIn::LocalParameter(AdFormat format, const std::string& adUnitId, const std::string& key) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  auto& local = s.U(format, adUnitId).local;
  auto it = local.find(key);
  // Null either because the key was never set or because a null token was stored under it.
  return it == local.end() ? nullptr : it->second;
}

std::string MediationStandIn::UnitParameter(AdFormat format, const std::string& adUnitId, const std::string& key) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  auto& extra = s.U(format, adUnitId).extra;
  auto it = extra.find(key);
  return it == extra.end() ? std::string() : it->second;
}

BannerState MediationStandIn::Banner(const std::string& adUnitId) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // For a unit not seen before this is a default state.
  return s.U(AdFormat::Banner, adUnitId).banner;
}

}  // namespace platform::mediation
