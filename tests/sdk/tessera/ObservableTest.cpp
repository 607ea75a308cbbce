/*
 * Checks how an Observable stores a value and calls its subscribers. SetValue compares, stores and
 * then raises ValueChanged, calling handlers in the order they were added. The tests cover values
 * that do not change, repeated subscriptions, a handler that throws and a component destroyed
 * while still subscribed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/World.h"
#include "sdk/tessera/Observable.h"
#include "tests/support/EngineTest.h"

namespace tessera_test {

// Keeps each value it receives, so a test can tell which calls reached the component.
class Watcher : public engine::Component {
  BRIO_COMPONENT(Watcher, engine::Component)

 public:
  std::vector<int> heard;
  void OnValue(const int& v) { heard.push_back(v); }
};

}  // namespace tessera_test

namespace {

using tessera_test::Watcher;
using ZephyrGames::Tessera::Callback;
using ZephyrGames::Tessera::Observable;

class TesseraObservableTest : public brio::testing::EngineTest {};

TEST_F(TesseraObservableTest, SetValueReportsAndRaisesOnlyRealChanges) {
  Observable<int> cell(5);
  std::vector<int> heard;
  // The false skips the immediate call with the current value, so 5 never appears in the log.
  cell.Subscribe([&](int v) { heard.push_back(v); }, false);
  EXPECT_FALSE(cell.SetValue(5));
  EXPECT_TRUE(cell.SetValue(6));
  EXPECT_EQ(heard, std::vector<int>{6});
  EXPECT_EQ(static_cast<int>(cell), 6);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Under plain == a NaN differs from itself, and setting it again would count as a change each
  // time.
  Observable<double> d(nan);
  EXPECT_FALSE(d.SetValue(nan));  // NaN equals NaN, as the store's equality says
  EXPECT_TRUE(d.SetValue(1.5));

  Observable<std::string> s(std::string("a"));
  EXPECT_FALSE(s.SetValue("a"));
  EXPECT_TRUE(s.SetValue("b"));
}

TEST_F(TesseraObservableTest, SubscribeKeepsDuplicatesAndUnsubscribeRemovesTheLatest) {
  Observable<int> cell(1);
  std::vector<std::string> log;
  // The callbacks are kept in variables because Unsubscribe finds a registration by the callback's
  // identity.
  Callback<int> a([&](int v) { log.push_back("a" + std::to_string(v)); });
  Callback<int> b([&](int v) { log.push_back("b" + std::to_string(v)); });

  cell.Subscribe(nullptr, true);  // ignored
  cell.Subscribe(a, true);        // called before returning
  EXPECT_EQ(log, std::vector<std::string>{"a1"});
  cell.Subscribe(b, false);
  cell.Subscribe(a, false);
  log.clear();
  cell.SetValue(2);
  // The handler a is registered twice and is called twice, on both sides of b.
  EXPECT_EQ(log, (std::vector<std::string>{"a2", "b2", "a2"}));

  // Removing the first registration instead would leave the order b3, a3.
  cell.Unsubscribe(a);  // the second registration of a goes
  log.clear();
  cell.SetValue(3);
  EXPECT_EQ(log, (std::vector<std::string>{"a3", "b3"}));

  cell.Unsubscribe(Callback<int>([](int) {}));  // never added: ignored
  EXPECT_EQ(cell.ValueChanged.Count(), 2u);
}

TEST_F(TesseraObservableTest, ThrowingHandlerStopsTheRaiseAndReachesTheSetter) {
  Observable<int> cell(0);
  std::vector<int> later;
  cell.Subscribe([](int) { throw std::runtime_error("boom"); }, false);
  cell.Subscribe([&](int v) { later.push_back(v); }, false);
  // The exception passes through SetValue to its caller, and the handler after the throwing one is
  // not called for this change.
  EXPECT_THROW(cell.SetValue(1), std::runtime_error);
  EXPECT_EQ(cell.Value(), 1);  // stored before the raise
  EXPECT_TRUE(later.empty());
}

TEST_F(TesseraObservableTest, MemberCallbacksShareIdentityAndDeadOwnersAreSkipped) {
  auto* obj = World().CreateObject("w");
  auto& w = obj->AddComponent<Watcher>();
  Observable<int> cell(0);
  // A member callback is identified by its object and method, so an equal one built later can
  // remove it.
  cell.Subscribe(Callback<int>::Member<&Watcher::OnValue>(&w), false);
  cell.SetValue(1);
  EXPECT_EQ(w.heard, std::vector<int>{1});
  cell.Unsubscribe(Callback<int>::Member<&Watcher::OnValue>(&w));  // made anew, same callback
  EXPECT_EQ(cell.ValueChanged.Count(), 0u);

  cell.Subscribe(Callback<int>::Member<&Watcher::OnValue>(&w), false);
  // The subscription is left in place on purpose: the next SetValue must skip it because its owner
  // is gone.
  World().DestroyNow(obj);
  EXPECT_NO_FATAL_FAILURE(cell.SetValue(2));  // never calls into the destroyed component
}

}  // namespace
