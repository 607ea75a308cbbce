#pragma once
// Headless stand-in of the ad network's pre-bid SDK: start, the logging and
// test-mode switches, banner and video bid requests with one callback each
// (PreBidSdk, BidRequest), and the scripts and records tests use
// (PreBidStandIn). Per world. Answers carry native tokens, handed on unchanged
// to the mediation SDK, so a test sees exactly which token arrived.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/CallbackDelivery.h"
#include "platform/NativeToken.h"

namespace platform::prebid {

// The SDK's marker of the mediation network a bid is meant for.
inline constexpr const char* kMediationNetworkMarker = "MEDIATION_NETWORK";

struct BidError {
  std::string message;
  NativeTokenPtr native;
};
struct BidResponse {
  NativeTokenPtr native;
};

struct PreBidSdkError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class BidRequest {
 public:
  enum class Kind { Banner, Video };
  static std::shared_ptr<BidRequest> CreateBanner(int width, int height, std::string slotId, std::string networkInfo);
  static std::shared_ptr<BidRequest> CreateVideo(int width, int height, std::string slotId, std::string networkInfo);
  void SetNetworkInfo(std::string networkInfo);
  void AddFailureCallback(std::function<void(const BidError&)> callback);
  void AddSuccessCallback(std::function<void(const BidResponse&)> callback);
  // One callback per send (unless the script hangs it).
  void Send();
  std::string ClassName() const;

  Kind RequestKind() const { return kind_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::string& SlotId() const { return slot_; }
  const std::string& NetworkInfo() const { return network_; }

 private:
  BidRequest(Kind kind, int w, int h, std::string slot, std::string network)
      : kind_(kind), width_(w), height_(h), slot_(std::move(slot)), network_(std::move(network)) {}
  Kind kind_;
  int width_, height_;
  std::string slot_, network_;
  std::vector<std::function<void(const BidError&)>> failure_;
  std::vector<std::function<void(const BidResponse&)>> success_;
};

class PreBidSdk {
 public:
  static void Start(const std::string& appId);
  static bool IsStarted();
  static void SetLogging(bool on);
  static void SetTestMode(bool on);
};

struct BidOutcome {
  enum class Kind { Succeed, Fail, Hang, ThrowOnSend };
  Kind kind = Kind::Succeed;
  std::string message = "No bid";
  double delaySeconds = 0;
  static BidOutcome Succeed() { return {}; }
  static BidOutcome Fail(std::string message = "No bid") { return {Kind::Fail, std::move(message), 0}; }
  static BidOutcome Hang() { return {Kind::Hang, "No bid", 0}; }
  static BidOutcome ThrowOnSend() { return {Kind::ThrowOnSend, "No bid", 0}; }
  BidOutcome After(double seconds) const {
    BidOutcome o = *this;
    o.delaySeconds = seconds;
    return o;
  }
};

struct PreBidJournalEntry {
  std::string call;
  std::vector<std::string> args;
  std::thread::id thread;
};

class PreBidStandIn {
 public:
  static void SetDelivery(Delivery mode);
  static CallbackDelivery& Deliveries();
  // Answers of the next sends for a slot, in order; then the default (success).
  static void ScriptBids(const std::string& slotId, std::vector<BidOutcome> outcomes);
  static void SetDefaultBid(BidOutcome outcome);
  // Off: a request sent before the start is never answered (on by default).
  static void SetAnswersWhenNotStarted(bool answers);

  static std::vector<PreBidJournalEntry> Journal();
  static std::vector<std::string> Calls();
  // Every native token handed out, in order.
  static std::vector<NativeTokenPtr> Issued();
  static std::optional<std::string> AppId();
  static bool Logging();
  static bool TestMode();
};

}  // namespace platform::prebid
