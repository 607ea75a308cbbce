/*
 * Checks ObservableData from three sides: when listeners are called, what makes two listeners the
 * same, and what counts as a changed value. The usual path is AddListener, which calls the
 * listener at once with the current value, then SetValue, which starts a pass over the listeners
 * if the new value differs, or Touch, which starts one regardless. Many tests clear their log
 * after subscribing so that those first calls don't mix with the pass under test. The last group
 * ties listeners to components, whose destruction must silence them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/mvvm/ObservableData.h"
#include "engine/Console.h"
#include "engine/Math.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::MVVM::Listener;
using Core::MVVM::MakeListener;
using Core::MVVM::ObservableData;
using engine::Console;
using engine::LogType;

using Calls = std::vector<std::string>;

class ObservableDataTest : public brio::testing::EngineTest {};

// A listener that records "name:value" into `log`.
Listener<int> Recorder(Calls& log, std::string name) {
  // The closure keeps its own copy of name but only a reference to log, so log must outlive any
  // use of the listener.
  return Listener<int>([&log, name](int v) { log.push_back(name + ":" + std::to_string(v)); });
}

TEST_F(ObservableDataTest, NewListenerHearsValueAtOnceAndOnlyRealChangesAfter) {
  ObservableData<int> data{5};
  Calls log;
  data.AddListener(Recorder(log, "a"));
  EXPECT_EQ(log, (Calls{"a:5"}));
  // Setting 5 over 5 starts no pass. Touch further down compares nothing, which is why a:6 ends up
  // in the log twice.
  data.SetValue(5);
  EXPECT_EQ(log, (Calls{"a:5"}));
  data.SetValue(6);
  EXPECT_EQ(log, (Calls{"a:5", "a:6"}));
  EXPECT_EQ(data.Value(), 6);
  data.Touch();
  EXPECT_EQ(log, (Calls{"a:5", "a:6", "a:6"}));
}

TEST_F(ObservableDataTest, ReaddingMovesToEndWithoutDuplicate) {
  ObservableData<int> data{0};
  Calls log;
  auto a = Recorder(log, "a");
  auto b = Recorder(log, "b");
  data.AddListener(a);
  data.AddListener(b);
  data.AddListener(a);  // called again at subscription, but held once
  EXPECT_EQ(log, (Calls{"a:0", "b:0", "a:0"}));
  // Drops the three calls made at subscription, so the next check sees only the order within a
  // pass.
  log.clear();
  data.SetValue(1);
  EXPECT_EQ(log, (Calls{"b:1", "a:1"}));
  EXPECT_EQ(data.ListenerCount(), 2u);
}

TEST_F(ObservableDataTest, NullAndUnknownListenersChangeNothing) {
  ObservableData<int> data{0};
  data.AddListener(nullptr);
  // A listener around an empty std::function has nothing to call, so adding it is ignored just as
  // nullptr is.
  data.AddListener(Listener<int>(std::function<void(int)>{}));
  EXPECT_EQ(data.ListenerCount(), 0u);
  Calls log;
  data.AddListener(Recorder(log, "a"));
  data.RemoveListener(Recorder(log, "a"));  // a closure made anew is another listener
  data.RemoveListener(nullptr);
  EXPECT_EQ(data.ListenerCount(), 1u);
}

TEST_F(ObservableDataTest, ThrowingListenerIsLoggedAndEndsOnlyThatPass) {
  ObservableData<int> data{0};
  Calls log;
  data.AddListener(Recorder(log, "a"));
  // Throws only for 1: the call at subscription passes 0 and gets through, and the later pass with
  // 2 runs on to c.
  data.AddListener(Listener<int>([&](int v) {
    log.push_back("b:" + std::to_string(v));
    if (v == 1) throw std::runtime_error("b failed");
  }));
  data.AddListener(Recorder(log, "c"));
  log.clear();

  data.SetValue(1);
  EXPECT_EQ(log, (Calls{"a:1", "b:1"}));
  // The value is stored before listeners run and isn't rolled back: c never heard 1, yet Value()
  // is 1.
  EXPECT_EQ(data.Value(), 1);
  EXPECT_EQ(Console::Texts(LogType::Exception), (std::vector<std::string>{"b failed"}));

  log.clear();
  data.SetValue(2);
  EXPECT_EQ(log, (Calls{"a:2", "b:2", "c:2"}));
}

TEST_F(ObservableDataTest, FirstCallAtSubscriptionIsNotProtected) {
  ObservableData<int> data{3};
  auto bad = Listener<int>([](int) { throw std::runtime_error("at once"); });
  // Here the exception leaves AddListener and nothing reaches the console, unlike a throw during a
  // pass. Registration comes before the first call, so a caller that catches this still has the
  // listener in the list.
  EXPECT_THROW(data.AddListener(bad), std::runtime_error);
  EXPECT_EQ(data.ListenerCount(), 1u);  // stays registered
  EXPECT_TRUE(Console::Texts(LogType::Exception).empty());
}

TEST_F(ObservableDataTest, PassUsesListAsItStoodWhenItBegan) {
  ObservableData<int> data{0};
  Calls log;
  auto b = Recorder(log, "b");
  auto late = Recorder(log, "late");
  // On 1, a logs a:1, removes b and adds late, which hears 1 at once; the pass then still goes on
  // to b. On 2 the edits take effect: b is gone and late is called by the pass itself.
  data.AddListener(Listener<int>([&](int v) {
    log.push_back("a:" + std::to_string(v));
    if (v == 1) {
      data.RemoveListener(b);
      data.AddListener(late);  // its own call at once, not the pass's
    }
  }));
  data.AddListener(b);
  log.clear();

  data.SetValue(1);
  EXPECT_EQ(log, (Calls{"a:1", "late:1", "b:1"}));
  log.clear();
  data.SetValue(2);
  EXPECT_EQ(log, (Calls{"a:2", "late:2"}));
}

TEST_F(ObservableDataTest, ChangeInsideListenerRunsNestedPassFirst) {
  ObservableData<int> data{0};
  Calls log;
  // The inner SetValue(2) stores 2 and finishes its whole pass before the outer one goes on. The
  // outer pass still hands b its own value 1, so the last thing b hears is older than Value().
  data.AddListener(Listener<int>([&](int v) {
    log.push_back("a:" + std::to_string(v));
    if (v == 1) data.SetValue(2);
  }));
  data.AddListener(Recorder(log, "b"));
  log.clear();

  data.SetValue(1);
  EXPECT_EQ(log, (Calls{"a:1", "a:2", "b:2", "b:1"}));
  EXPECT_EQ(data.Value(), 2);
}

// --- listener identity --------------------------------------------------------

struct Counter {
  std::vector<int> seen;
  std::vector<int> other;
  void OnValue(int v) { seen.push_back(v); }
  void OnOther(int v) { other.push_back(v); }
};

// Base and override write to different vectors, so a test can tell which body ran.
struct BaseHandler {
  virtual ~BaseHandler() = default;
  virtual void OnValue(const int& v) { base.push_back(v); }
  std::vector<int> base;
};
struct DerivedHandler : BaseHandler {
  void OnValue(const int& v) override { derived.push_back(v); }
  std::vector<int> derived;
};

TEST_F(ObservableDataTest, MemberListenerIdentityIsOwnerPlusMember) {
  ObservableData<int> data{0};
  Counter x, y;
  data.AddListener(MakeListener<&Counter::OnValue>(&x));
  data.AddListener(MakeListener<&Counter::OnValue>(&x));  // the same listener
  data.AddListener(MakeListener<&Counter::OnOther>(&x));  // another member
  data.AddListener(MakeListener<&Counter::OnValue>(&y));  // another owner
  EXPECT_EQ(data.ListenerCount(), 3u);

  data.RemoveListener(MakeListener<&Counter::OnValue>(&x));  // built again, still found
  data.SetValue(4);
  // The two zeros come from the two adds: adding an equal listener again repeats the call at
  // subscription though it is held once. The 4 is absent because the removal came before SetValue.
  EXPECT_EQ(x.seen, (std::vector<int>{0, 0}));
  EXPECT_EQ(x.other, (std::vector<int>{0, 4}));
  EXPECT_EQ(y.seen, (std::vector<int>{0, 4}));
}

TEST_F(ObservableDataTest, VirtualMemberListenerDispatchesToOverride) {
  ObservableData<int> data{1};
  DerivedHandler h;
  BaseHandler* asBase = &h;
  // The listener names the base member through a base pointer, yet the call must reach the
  // override. The removal below passes a DerivedHandler pointer to the same object and still has
  // to match.
  data.AddListener(MakeListener<&BaseHandler::OnValue>(asBase));
  data.SetValue(2);
  EXPECT_EQ(h.derived, (std::vector<int>{1, 2}));
  EXPECT_TRUE(h.base.empty());
  data.RemoveListener(MakeListener<&BaseHandler::OnValue>(&h));
  EXPECT_EQ(data.ListenerCount(), 0u);
}

TEST_F(ObservableDataTest, ClosureCopiesShareIdentity) {
  ObservableData<int> data{0};
  int calls = 0;
  Listener<int> l([&](int) { ++calls; });
  // A copy counts as the same listener as its source, while two closures built separately do not.
  // Keep a copy if a closure has to be removed later.
  Listener<int> copy = l;
  data.AddListener(l);
  data.AddListener(copy);
  EXPECT_EQ(data.ListenerCount(), 1u);
  data.RemoveListener(copy);
  EXPECT_EQ(data.ListenerCount(), 0u);
}

// --- equality per kind of value -------------------------------------------------

template <class T>
int NotificationsAfterSetting(T initial, T next) {
  // Returns the number of calls SetValue caused: 0 if the two values count as equal, 1 if not.
  // Starting at -1, the count is back at 0 once AddListener returns.
  ObservableData<T> data{std::move(initial)};
  int calls = -1;  // the call at subscription
  data.AddListener(Listener<T>([&](const T&) { ++calls; }));
  data.SetValue(std::move(next));
  return calls;
}

struct Offer {
  int amount = 0;
  std::string label;
  friend bool operator==(const Offer&, const Offer&) = default;
};

TEST_F(ObservableDataTest, EqualityFollowsTheKindOfValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Under IEEE rules NaN differs from itself, so a plain == would notify each time NaN is set
  // again. The checks here require it to count as unchanged for float, for double and inside a
  // colour.
  EXPECT_EQ(NotificationsAfterSetting(nan, nan), 0) << "NaN equals NaN";
  EXPECT_EQ(NotificationsAfterSetting(1.5f, nan), 1);
  EXPECT_EQ(NotificationsAfterSetting(std::nan(""), std::nan("")), 0) << "double NaN";
  EXPECT_EQ(NotificationsAfterSetting(true, true), 0);
  EXPECT_EQ(NotificationsAfterSetting(engine::Color(0.5f, 0.5f, 0.5f, 1), engine::Color(0.5f, 0.5f, 0.5001f, 1)), 1)
      << "colours are exact";
  EXPECT_EQ(NotificationsAfterSetting(engine::Color(0.5f, nan, 0, 1), engine::Color(0.5f, nan, 0, 1)), 0);
  // Near 3 floats are about 2.4e-7 apart, so 3.000001f is some four steps away from 3. It must
  // still count as a change, which rules out a comparison with a tolerance.
  EXPECT_EQ(NotificationsAfterSetting(engine::Vector3(1, 2, 3), engine::Vector3(1, 2, 3.000001f)), 1);
  EXPECT_EQ(NotificationsAfterSetting(engine::Vector3(1, 2, 3), engine::Vector3(1, 2, 3)), 0);
  EXPECT_EQ(NotificationsAfterSetting(std::string("abc"), std::string("ab") + "c"), 0) << "strings by content";

  auto shared = std::make_shared<Offer>(Offer{1, "x"});
  EXPECT_EQ(NotificationsAfterSetting(shared, shared), 0);
  // The new pointer leads to a copy with equal fields. It notifies because the pointers are
  // compared and the == of Offer plays no part.
  EXPECT_EQ(NotificationsAfterSetting(shared, std::make_shared<Offer>(*shared)), 1) << "shared records by identity";

  EXPECT_EQ(NotificationsAfterSetting(std::optional<Offer>{}, std::optional<Offer>{}), 0) << "two absent are equal";
  EXPECT_EQ(NotificationsAfterSetting(std::optional<Offer>{}, std::optional<Offer>{Offer{}}), 1);
  EXPECT_EQ(NotificationsAfterSetting(std::optional<Offer>{Offer{2, "a"}}, std::optional<Offer>{Offer{2, "a"}}), 0);
  EXPECT_EQ(NotificationsAfterSetting(Offer{2, "a"}, Offer{2, "a"}), 0) << "value records by their ==";
  EXPECT_EQ(NotificationsAfterSetting(Offer{2, "a"}, Offer{2, "b"}), 1);
}

TEST_F(ObservableDataTest, RecordChangedInPlaceIsHeardThroughTouch) {
  ObservableData<std::shared_ptr<Offer>> data{std::make_shared<Offer>()};
  std::vector<int> seen;
  data.AddListener(Listener<std::shared_ptr<Offer>>([&](const std::shared_ptr<Offer>& o) { seen.push_back(o->amount); }));
  // Edits the record behind the pointer, which leaves the pointer itself equal to the stored one.
  // Only Touch can therefore bring the 9 to the listener.
  data.Value()->amount = 9;
  data.SetValue(data.Value());  // same identity: silent
  data.Touch();
  EXPECT_EQ(seen, (std::vector<int>{0, 9}));
}

// --- listeners owned by components ------------------------------------------------

class Watcher : public engine::Component {
  BRIO_COMPONENT(Watcher, engine::Component)
 public:
  ObservableData<int>* source = nullptr;
  bool removeOnDestroy = true;
  std::vector<int> seen;
  void OnValue(int v) { seen.push_back(v); }

 protected:
  void OnCreate() override { source->AddListener(MakeListener<&Watcher::OnValue>(this)); }
  void OnDestroy() override {
    if (removeOnDestroy) source->RemoveListener(MakeListener<&Watcher::OnValue>(this));
  }
};

TEST_F(ObservableDataTest, ComponentRemovesWhatItAddedOnDestroy) {
  ObservableData<int> data{1};
  auto& w = World().CreateObject("W")->AddComponent<Watcher>([&](Watcher& c) { c.source = &data; });
  EXPECT_EQ(w.seen, (std::vector<int>{1}));
  EXPECT_EQ(data.ListenerCount(), 1u);
  // No Frame() follows, so OnDestroy must have run by the time Destroy returns for the count to be
  // 0.
  World().Destroy(&w.Owner());
  EXPECT_EQ(data.ListenerCount(), 0u);
}

TEST_F(ObservableDataTest, ListenerOfComponentDestroyedWithoutRemovingIsSkipped) {
  ObservableData<int> data{1};
  int others = 0;
  auto* o = World().CreateObject("W");
  o->AddComponent<Watcher>([&](Watcher& c) {
    c.source = &data;
    c.removeOnDestroy = false;
  });
  data.AddListener(Listener<int>([&](int) { ++others; }));
  World().Destroy(o);
  World().Frame();  // the component's memory is freed at the end of the frame

  data.SetValue(2);  // would read freed memory if the listener were called
  // One call came at subscription and one from SetValue. The dead listener was added first, so
  // this also shows that the pass goes on past it.
  EXPECT_EQ(others, 2);
  EXPECT_EQ(data.ListenerCount(), 1u) << "the dead listener is dropped";
  ExpectNoErrors();
}

TEST_F(ObservableDataTest, ClosureTiedToDestroyedInstanceIsSkipped) {
  ObservableData<int> data{1};
  auto* o = World().CreateObject("W");
  auto& w = o->AddComponent<Watcher>([&](Watcher& c) { c.source = &data; });
  int calls = 0;
  // Passing &w ties the closure to that component, though the closure never uses it. No Frame()
  // runs after Destroy, so the listener must fall silent as soon as its owner is destroyed, not
  // when the memory is freed.
  data.AddListener(Listener<int>(&w, [&calls](int) { ++calls; }));
  World().Destroy(o);
  data.SetValue(2);
  EXPECT_EQ(calls, 1);  // only the call at subscription
}

}  // namespace
