/*
 * Checks a service locator that keeps one slot and one set per type. A probe component attaches
 * itself to two slots when it is created, one for its class and one for an interface it
 * implements, and gives both up when it is destroyed, so several tests drive registration just by
 * spawning and destroying objects. Others attach plain structs by hand to follow what listeners
 * hear. The last test shows that a world restart empties slots and sets and drops their listeners.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services/locator/BrioLocator.h"
#include "core/services/locator/LocatorErrors.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

// Named, not anonymous: the short type names in the error texts drop namespaces.
namespace locator_test {

using Core::DependencyManagement::BrioLocator;
using Core::DependencyManagement::NotRegisteredError;
using Core::MVVM::Listener;

struct IQuestArrowSystem {
  virtual ~IQuestArrowSystem() = default;
  virtual int Arrows() const = 0;
};

// A service that attaches on creation and detaches when destroyed.
class ServiceProbe : public engine::Component, public IQuestArrowSystem {
  BRIO_COMPONENT(ServiceProbe, engine::Component)
 public:
  static Core::DependencyManagement::SingleContainer<ServiceProbe>& Container() {
    return BrioLocator::Single<ServiceProbe>();
  }
  // Cleared by one test after creation, so that the probe dies while both slots still hold it.
  bool detach = true;
  int Arrows() const override { return 2; }

 protected:
  // Slots are keyed by type, so attaching to the class slot alone would leave a lookup by
  // interface empty. OnDestroy has to undo both.
  void OnCreate() override {
    Container().Attach(this);
    BrioLocator::Single<IQuestArrowSystem>().Attach(this);
  }
  void OnDestroy() override {
    if (!detach) return;
    Container().Detach(this);
    BrioLocator::Single<IQuestArrowSystem>().Detach(this);
  }
};

struct NeverRegistered {};
// Has no engine base class; the tests own the instances on the stack and register their addresses.
struct PlainService {
  int value = 0;
};

class LocatorTest : public brio::testing::EngineTest {
 protected:
  ServiceProbe& Spawn(const char* name) { return World().CreateObject(name)->AddComponent<ServiceProbe>(); }
};

TEST_F(LocatorTest, LastAttachWinsAndOnlyTheRegisteredOneDetaches) {
  auto& first = Spawn("First");
  auto& second = Spawn("Second");
  EXPECT_EQ(BrioLocator::Resolve<ServiceProbe>(), &second);
  // The older probe now detaches although the slot holds the newer one. That call must be ignored,
  // or the live service would be lost.
  World().Destroy(&first.Owner());
  EXPECT_EQ(BrioLocator::Resolve<ServiceProbe>(), &second);
  World().Destroy(&second.Owner());
  EXPECT_EQ(BrioLocator::Resolve<ServiceProbe>(true), nullptr);
}

TEST_F(LocatorTest, EmptySlotThrowsNamingTheTypeUnlessIgnored) {
  struct Case {
    std::string expected;
    void (*resolve)();
  };
  const Case cases[] = {
      {"Service NeverRegistered not registered", [] { (void)BrioLocator::Resolve<NeverRegistered>(); }},
      {"Service ServiceProbe not registered", [] { (void)BrioLocator::Resolve<ServiceProbe>(false); }},
      {"Service IQuestArrowSystem not registered", [] { (void)BrioLocator::Resolve<IQuestArrowSystem>(); }},
  };
  for (const auto& c : cases) {
    try {
      c.resolve();
      // Reached when the resolve returns normally, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no error for " << c.expected;
    } catch (const NotRegisteredError& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
  }
  EXPECT_EQ(BrioLocator::Resolve<NeverRegistered>(true), nullptr);
}

TEST_F(LocatorTest, InterfaceSlotResolvesTheImplementer) {
  auto& s = Spawn("S");
  IQuestArrowSystem* arrows = BrioLocator::Resolve<IQuestArrowSystem>();
  // The interface is a second base, so its address can differ from the component's; the cast
  // compares like with like.
  ASSERT_EQ(arrows, static_cast<IQuestArrowSystem*>(&s));
  EXPECT_EQ(arrows->Arrows(), 2);
}

TEST_F(LocatorTest, SlotListenersHearEveryRegistrationChange) {
  auto& slot = BrioLocator::Single<PlainService>();
  std::vector<PlainService*> seen;
  slot.Observable.AddListener(Listener<PlainService*>([&](PlainService* s) { seen.push_back(s); }));
  PlainService a, b;
  slot.Attach(&a);
  slot.Attach(&a);  // no change
  slot.Attach(&b);
  slot.Detach(&a);  // not the registered one
  slot.Detach(&b);
  slot.Detach(&b);
  // The first nullptr comes from subscribing, which reports the empty slot at once. The repeated
  // Attach and the two Detach calls that change nothing add no entry.
  EXPECT_EQ(seen, (std::vector<PlainService*>{nullptr, &a, &b, nullptr}));
  EXPECT_EQ(&BrioLocator::Single<PlainService>(), &slot) << "one slot per type";
}

TEST_F(LocatorTest, ServiceDestroyedWithoutDetachingResolvesAsEmpty) {
  auto& s = Spawn("Leaky");
  s.detach = false;
  World().Destroy(&s.Owner());
  World().Frame();  // its memory is gone now
  EXPECT_EQ(BrioLocator::Resolve<ServiceProbe>(true), nullptr);
  EXPECT_THROW(BrioLocator::Resolve<ServiceProbe>(), NotRegisteredError);
  // A slot whose holder died without detaching must still accept a new service.
  auto& next = Spawn("Next");
  EXPECT_EQ(BrioLocator::Resolve<ServiceProbe>(), &next);
}

TEST_F(LocatorTest, EndOfWorldClearsRegistrationsAndListeners) {
  PlainService kept;
  BrioLocator::Single<PlainService>().Attach(&kept);
  BrioLocator::Set<PlainService>().Add(&kept);
  int heard = 0;
  BrioLocator::Set<PlainService>().AddListener(
      Listener<std::vector<PlainService*>>([&](const std::vector<PlainService*>&) { ++heard; }));
  RestartWorld();
  EXPECT_EQ(BrioLocator::Resolve<PlainService>(true), nullptr);
  EXPECT_EQ(BrioLocator::Set<PlainService>().Count(), 0);
  EXPECT_EQ(BrioLocator::Set<PlainService>().ListenerCount(), 0u);
  EXPECT_EQ(BrioLocator::Single<PlainService>().Observable.ListenerCount(), 0u);
  // One call is allowed over subscribing and the restart together.
  EXPECT_EQ(heard, 1);
  Spawn("Fresh");
  EXPECT_NE(BrioLocator::Resolve<ServiceProbe>(true), nullptr);
}

}  // namespace locator_test
