/*
 * Keeps one state record per world, guarded by a mutex, and answers bid requests from it. Send
 * notes the call, picks an outcome and issues a token under the lock, then hands the callbacks to
 * the delivery object once the lock is released. The delivery mode decides when and on which
 * thread they run. Logging and test mode are only recorded for reading back, while the app id can
 * decide whether a send is answered.
 */
#include "platform/prebid/PreBidSdk.h"

#include <deque>
#include <map>
#include <mutex>

#include "engine/WorldLocal.h"

namespace platform::prebid {
namespace {

struct PreBidState {
  explicit PreBidState(engine::World& world) : delivery(world) {}
  std::mutex mutex;
  std::optional<std::string> appId;
  bool logging = false, testMode = false, answersWhenNotStarted = true;
  std::map<std::string, std::deque<BidOutcome>> scripts;
  BidOutcome defaultBid;
  std::vector<PreBidJournalEntry> journal;
  std::vector<NativeTokenPtr> issued;
  // Responses and errors draw from the same counter, so an id names one token whatever its kind.
  int nextToken = 1;
  CallbackDelivery delivery;  // last: its thread stops first
};

PreBidState& S() { return engine::WorldLocal<PreBidState>::Get(); }

// The caller must hold s.mutex: it is not recursive, so this cannot lock it again.
void Note(PreBidState& s, std::string call, std::vector<std::string> args) {
  s.journal.push_back({std::move(call), std::move(args), std::this_thread::get_id()});
}

}  // namespace

std::shared_ptr<BidRequest> BidRequest::CreateBanner(int width, int height, std::string slotId, std::string networkInfo) {
  auto& s = S();
  {
    std::lock_guard lock(s.mutex);
    // The strings are copied into the journal here because they are moved into the request below.
    Note(s, "CreateBannerRequest", {std::to_string(width), std::to_string(height), slotId, networkInfo});
  }
  // The constructor is private, so std::make_shared could not reach it.
  return std::shared_ptr<BidRequest>(new BidRequest(Kind::Banner, width, height, std::move(slotId), std::move(networkInfo)));
}

std::shared_ptr<BidRequest> BidRequest::CreateVideo(int width, int height, std::string slotId, std::string networkInfo) {
  auto& s = S();
  {
    std::lock_guard lock(s.mutex);
    Note(s, "CreateVideoRequest", {std::to_string(width), std::to_string(height), slotId, networkInfo});
  }
  return std::shared_ptr<BidRequest>(new BidRequest(Kind::Video, width, height, std::move(slotId), std::move(networkInfo)));
}

void BidRequest::SetNetworkInfo(std::string networkInfo) { network_ = std::move(networkInfo); }
void BidRequest::AddFailureCallback(std::function<void(const BidError&)> callback) { failure_.push_back(std::move(callback)); }
void BidRequest::AddSuccessCallback(std::function<void(const BidResponse&)> callback) { success_.push_back(std::move(callback)); }
std::string BidRequest::ClassName() const { return kind_ == Kind::Banner ? "BannerBidRequest" : "VideoBidRequest"; }

void BidRequest::Send() {
  auto& s = S();
  BidOutcome outcome;
  NativeTokenPtr token;
  {
    std::lock_guard lock(s.mutex);
    Note(s, "Send", {ClassName(), slot_});
    // An unscripted slot gets an empty queue here and falls through to the default. With two
    // scripted outcomes, the third send is the first to use it.
    auto& queue = s.scripts[slot_];
    if (queue.empty()) {
      outcome = s.defaultBid;
    } else {
      outcome = queue.front();
      queue.pop_front();
    }
    // Before Start, with such answers turned off, a success or failure becomes a hang. Its script
    // entry is used up all the same, and a scripted throw still throws.
    if (!s.appId && !s.answersWhenNotStarted && outcome.kind != BidOutcome::Kind::ThrowOnSend)
      outcome.kind = BidOutcome::Kind::Hang;
    // Hang and throw take no number: Succeed, Hang, Fail issue "response" 1 and then "error" 2.
    if (outcome.kind == BidOutcome::Kind::Succeed || outcome.kind == BidOutcome::Kind::Fail) {
      token = std::make_shared<const NativeToken>(
          NativeToken{outcome.kind == BidOutcome::Kind::Succeed ? "response" : "error", s.nextToken++});
      s.issued.push_back(token);
    }
  }
  // By now the call is in the journal and its script entry is consumed, so a retry gets the next
  // outcome.
  if (outcome.kind == BidOutcome::Kind::ThrowOnSend) throw PreBidSdkError("send refused by the script");
  if (outcome.kind == BidOutcome::Kind::Hang) return;
  // The delivery may outlive this request, so it gets its own copies. Callbacks added after this
  // point only hear later sends.
  auto failure = failure_;
  auto success = success_;
  // This must stay outside the lock: with inline delivery a callback that sends again would lock
  // the same mutex on the same thread.
  s.delivery.Submit(
      [outcome, token, failure, success] {
        if (outcome.kind == BidOutcome::Kind::Succeed) {
          for (const auto& c : success) c(BidResponse{token});
        } else {
          for (const auto& c : failure) c(BidError{outcome.message, token});
        }
      },
      outcome.delaySeconds);
}

void PreBidSdk::Start(const std::string& appId) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.appId = appId;
  Note(s, "Start", {appId});
}
bool PreBidSdk::IsStarted() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.appId.has_value();
}
void PreBidSdk::SetLogging(bool on) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.logging = on;
  Note(s, "SetLogging", {on ? "true" : "false"});
}
void PreBidSdk::SetTestMode(bool on) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.testMode = on;
  Note(s, "SetTestMode", {on ? "true" : "false"});
}

void PreBidStandIn::SetDelivery(Delivery mode) { S().delivery.SetMode(mode); }
CallbackDelivery& PreBidStandIn::Deliveries() { return S().delivery; }
void PreBidStandIn::ScriptBids(const std::string& slotId, std::vector<BidOutcome> outcomes) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // Outcomes are appended, so a second script for a slot follows whatever is left of the first.
  for (auto& o : outcomes) s.scripts[slotId].push_back(std::move(o));
}
void PreBidStandIn::SetDefaultBid(BidOutcome outcome) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.defaultBid = std::move(outcome);
}
void PreBidStandIn::SetAnswersWhenNotStarted(bool answers) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.answersWhenNotStarted = answers;
}
std::vector<PreBidJournalEntry> PreBidStandIn::Journal() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.journal;
}
std::vector<std::string> PreBidStandIn::Calls() {
  std::vector<std::string> out;
  // Journal() returns a copy taken under the lock, so the formatting runs without it.
  for (const auto& e : Journal()) {
    std::string t = e.call + "(";
    // The comma goes before each argument but the first, giving for example "Start(app)" or
    // "SetLogging(true)".
    for (std::size_t i = 0; i < e.args.size(); ++i) t += (i ? "," : "") + e.args[i];
    out.push_back(t + ")");
  }
  return out;
}
std::vector<NativeTokenPtr> PreBidStandIn::Issued() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.issued;
}
std::optional<std::string> PreBidStandIn::AppId() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.appId;
}
bool PreBidStandIn::Logging() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.logging;
}
bool PreBidStandIn::TestMode() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  return s.testMode;
}

}  // namespace platform::prebid
