/*
 * Loads and shows both log their call first and then turn scripted outcomes into closures. Each
 * closure goes through Raise, where the delivery mode decides whether it runs at once or joins the
 * held list. A test fills the load queues and the show script before handing the provider over,
 * and afterwards reads the call log. In queued mode nothing reaches a subscriber until the test
 * delivers, and the delivering thread is the one the handlers run on. Closures keep a raw pointer
 * to the provider, so it must outlive them.
 */
#pragma once
// A scripted full-screen provider: per ad unit a queue of load outcomes, a show
// script, and events delivered inline or held until the test delivers them
// (from any thread it owns).

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Task.h"
#include "sdk/ads/AdProviders.h"
#include "sdk/ads/EventSafeInvoker.h"

namespace brio::testing::ads {

using namespace Zephyr::Sdk::Ads;

enum class Load { Fill, NoFill, Hang, Throw };
enum class Show { Display, Reward, Hidden, DisplayFailed, Click };

// Owns copies of both strings, so a held closure can still read them after the caller's arguments
// are gone.
struct UnitInfo final : IAdInfo {
  UnitInfo(std::string u, std::string p) : unit(std::move(u)), placement(std::move(p)) {}
  std::string AdUnitId() const override { return unit; }
  std::string PlacementName() const override { return placement; }
  std::string unit, placement;
};
struct Prize final : IAdReward {
  std::string Name() const override { return "coins"; }
  int Amount() const override { return 10; }
  std::string AdPlacementName() const override { return placement; }
  std::string placement;
};

// The mutex guards only the held closures. The call log, load queues, script and flags are read
// and written without it.
class ScriptedProvider final : public IRewardedAdProvider {
 public:
  enum class Delivery { Inline, Queued };

  engine::Task<> InitializeAsync() override {
    calls.push_back("init");
    co_return;
  }
  // Only reports the flag. ShowAd does not consult it, so a show runs its script even when this
  // returned false.
  bool CanShowAd(const std::string&) override { return canShow; }
  void ShowAd(const std::string& adId, const std::string& placement) override {
    calls.push_back("show:" + adId + "/" + placement);
    const AdInfoPtr info = std::make_shared<UnitInfo>(adId, placement);
    // Inline delivery runs the whole script before ShowAd returns. With the default script a
    // subscriber sees shown, reward and hidden inside the call.
    for (Show step : showScript) {
      switch (step) {
        case Show::Display: Raise([this, info] { EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(shown, nullptr, info); }); break;
        case Show::Hidden: Raise([this, info] { EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(hidden, nullptr, info); }); break;
        case Show::DisplayFailed:
          Raise([this, info] { EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(showFailed, nullptr, info); });
          break;
        case Show::Click: Raise([this, info] { EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(clicked, nullptr, info); }); break;
        case Show::Reward: {
          auto prize = std::make_shared<Prize>();
          prize->placement = placement;
          const AdRewardPtr reward = prize;
          Raise([this, info, reward] {
            EventSafeInvoker::SafeInvoke<const AdInfoPtr&, const AdRewardPtr&>(rewardEarned, nullptr, info, reward);
          });
          break;
        }
      }
    }
  }
  // Not a coroutine itself, so the log entry and the queue pop happen at the call, before anything
  // is awaited. A unit with an empty or absent queue gets NoFill: one queued Fill gives a fill,
  // then a no-fill on the second load.
  engine::Task<bool> LoadAdAsync(const std::string& adUnitId) override {
    calls.push_back("load:" + adUnitId);
    Load outcome = Load::NoFill;
    if (auto& q = loads[adUnitId]; !q.empty()) {
      outcome = q.front();
      q.pop_front();
    }
    return Run(adUnitId, outcome);
  }

  AdEvent<const AdInfoPtr&>& AdLoaded() override { return loaded; }
  AdEvent<const AdInfoPtr&>& AdLoadFailed() override { return loadFailed; }
  AdEvent<const AdInfoPtr&>& AdShown() override { return shown; }
  AdEvent<const AdInfoPtr&>& AdShowFailed() override { return showFailed; }
  AdEvent<const AdInfoPtr&>& AdHidden() override { return hidden; }
  AdEvent<const AdInfoPtr&>& AdClicked() override { return clicked; }
  AdEvent<const AdRevenueData&>& AdRevenuePaid() override { return revenue; }
  AdEvent<const AdInfoPtr&, const AdRewardPtr&>& AdRewardEarned() override { return rewardEarned; }

  // Runs the held events in order on the calling thread.
  void DeliverAll() {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard lock(mutex);
      // Swapping under the lock and running outside it lets a handler raise again without
      // deadlock. In queued mode such an event waits for the next delivery.
      now.swap(held);
    }
    for (auto& f : now) f();
  }
  // Joins before returning, so the handlers have finished on the other thread by the time the test
  // goes on.
  void DeliverFromThread() {
    std::thread t([this] { DeliverAll(); });
    t.join();
  }
  std::size_t Held() {
    std::lock_guard lock(mutex);
    return held.size();
  }
  // Counts log entries that start with the prefix: "load:" matches loads of any unit, and "show:a"
  // also matches "show:ab/x".
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }

  Delivery delivery = Delivery::Inline;
  std::map<std::string, std::deque<Load>> loads;
  std::vector<Show> showScript = {Show::Display, Show::Reward, Show::Hidden};
  std::vector<std::string> calls;
  bool canShow = true;
  // Ends hanging loads once true. It is not reset here, so later Hang outcomes would then pass
  // straight through to NoFill.
  bool release = false;

 private:
  // Takes the unit by value because a hanging load outlives the caller's reference.
  engine::Task<bool> Run(std::string unit, Load outcome) {
    if (outcome == Load::Throw) throw std::runtime_error("load call failed");
    if (outcome == Load::Hang) {
      auto wait = engine::WaitUntil([this] { return release; });
      co_await wait;
      // A released hang ends like a no-fill: the load-failed event is raised and the result is
      // false. A Throw outcome raises no event.
      outcome = Load::NoFill;
    }
    const AdInfoPtr info = std::make_shared<UnitInfo>(unit, "");
    if (outcome == Load::Fill) {
      Raise([this, info] { EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(loaded, nullptr, info); });
      co_return true;
    }
    Raise([this, info] { EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(loadFailed, nullptr, info); });
    co_return false;
  }
  void Raise(std::function<void()> f) {
    if (delivery == Delivery::Inline) {
      f();
      return;
    }
    std::lock_guard lock(mutex);
    held.push_back(std::move(f));
  }

  std::mutex mutex;
  std::vector<std::function<void()>> held;
  AdEvent<const AdInfoPtr&> loaded, loadFailed, shown, showFailed, hidden, clicked;
  AdEvent<const AdRevenueData&> revenue;
  AdEvent<const AdInfoPtr&, const AdRewardPtr&> rewardEarned;
};

}  // namespace brio::testing::ads
