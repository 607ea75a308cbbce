/*
 * Tests a state machine whose states are objects held by shared pointer and reach their owner
 * through Subject(). The named states write each enter and exit to the owner's log and then call
 * an optional hook, through which a test can switch state or throw in the middle of a switch. The
 * tests compare that log and the type of the current state. The last one covers how long a
 * replaced state lives.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/fsm/FSM.h"
#include "core/fsm/Retire.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::Fsm::AState;
using Core::Fsm::FSM;

// SBase needs just the name of Owner, while Owner holds a machine of SBase, so the order is
// declaration, SBase, Owner.
struct Owner;
struct SBase : AState<Owner, SBase> {
  virtual void Tick() {}
};

struct Owner {
  std::vector<std::string> log;
  FSM<Owner, SBase> Fsm;
  // What the states do on entering or exiting, by state name.
  std::function<void(SBase&, const std::string&)> onEnter, onExit;
};

// Each name makes a distinct type, so dynamic_cast can tell which state is current.
template <const char* Name>
struct SNamed : SBase {
  int visits = 0;
  void Enter() override {
    ++visits;
    // Logged before the hook runs, so that a switch made by the hook appears after this entry.
    Subject().log.push_back(std::string(Name) + ".enter");
    if (Subject().onEnter) Subject().onEnter(*this, Name);
  }
  void Exit() override {
    Subject().log.push_back(std::string(Name) + ".exit");
    if (Subject().onExit) Subject().onExit(*this, Name);
  }
};
constexpr char kA[] = "A", kB[] = "B", kC[] = "C";
using SA = SNamed<kA>;
using SB = SNamed<kB>;
using SC = SNamed<kC>;

class FSMTest : public brio::testing::EngineTest {
 protected:
  Owner owner;
  using Log = std::vector<std::string>;
};

TEST_F(FSMTest, StateBeforeInitFailsAndInitOnlyEnters) {
  try {
    owner.Fsm.State();
    FAIL() << "no error";
  } catch (const engine::InvalidOperationError& e) {
    EXPECT_STREQ(e.what(), "FSM not initialized");
  }
  owner.Fsm.Init(&owner, std::make_shared<SA>());
  EXPECT_EQ(owner.log, (Log{"A.enter"}));
  EXPECT_EQ(owner.Fsm.Subject, &owner);
  EXPECT_NE(dynamic_cast<SA*>(&owner.Fsm.State()), nullptr);
  // A second Init does not exit the current state.
  owner.Fsm.Init(&owner, std::make_shared<SB>());
  EXPECT_EQ(owner.log, (Log{"A.enter", "B.enter"}));
}

// Both cases start in A and switch to B, with C requested on the way. The request waits until B
// has been entered, so B gets a full enter and exit and the logs are the same.
TEST_F(FSMTest, SwitchesInsideEnterAndExitRunInOrderWithoutRecursion) {
  struct Case {
    const char* name;
    std::function<void(SBase&, const std::string&)> onEnter, onExit;
    Log expected;
    const char* current;
  } cases[] = {
      {"switch inside Enter: the just-entered state is exited again",
       [](SBase& s, const std::string& n) {
         if (n == "B") s.ChangeState<SC>();
       },
       nullptr, Log{"A.exit", "B.enter", "B.exit", "C.enter"}, "C"},
      {"switch inside Exit: applied once the switch in progress completes",
       nullptr,
       [](SBase& s, const std::string& n) {
         if (n == "A") s.ChangeState<SC>();
       },
       Log{"A.exit", "B.enter", "B.exit", "C.enter"}, "C"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owner o;
    o.Fsm.Init(&o, std::make_shared<SA>());
    o.log.clear();
    o.onEnter = c.onEnter;
    o.onExit = c.onExit;
    o.Fsm.State().ChangeState<SB>();
    EXPECT_EQ(o.log, c.expected);
    EXPECT_NE(dynamic_cast<SC*>(&o.Fsm.State()), nullptr);
  }
}

// A reused A would have counted two visits.
TEST_F(FSMTest, ChangeStateOfATypeMakesAFreshObjectEveryTime) {
  owner.Fsm.Init(&owner, std::make_shared<SA>());
  owner.Fsm.State().ChangeState<SB>();
  owner.Fsm.State().ChangeState<SA>();
  auto& a = dynamic_cast<SA&>(owner.Fsm.State());
  EXPECT_EQ(a.visits, 1);
  EXPECT_EQ(a.GetMachine(), &owner.Fsm);
}

// A throwing Exit comes out of SetState and A stays current. The hook is then removed, so the null
// case can fail for no other reason than the missing state.
TEST_F(FSMTest, FailuresLeaveTheCurrentStateInPlace) {
  owner.Fsm.Init(&owner, std::make_shared<SA>());
  owner.onExit = [](SBase&, const std::string&) { throw std::runtime_error("exit failed"); };
  EXPECT_THROW(owner.Fsm.SetState(std::make_shared<SB>()), std::runtime_error);
  EXPECT_NE(dynamic_cast<SA*>(&owner.Fsm.State()), nullptr);
  owner.onExit = nullptr;
  owner.log.clear();
  EXPECT_THROW(owner.Fsm.SetState(nullptr), engine::InvalidOperationError);
  EXPECT_TRUE(owner.log.empty()) << "a missing state is refused before anything exits";
  EXPECT_NE(dynamic_cast<SA*>(&owner.Fsm.State()), nullptr);
}

struct STicking : SBase {
  std::string note = "still here";
  void Tick() override {
    ChangeState<SB>();
    // The machine let go of this state; its fields must still be readable.
    Subject().log.push_back(note);
  }
};

// Once the block ends the machine holds the one strong reference to s. Tick replaces s and then
// reads its note, so something must keep it alive until the frame ends; KeptCount back at 0 shows
// that nothing is kept longer.
TEST_F(FSMTest, AStateReplacedInItsOwnCallLivesUntilTheFrameEnds) {
  owner.Fsm.Init(&owner, std::make_shared<STicking>());
  std::weak_ptr<SBase> weak;
  {
    auto s = std::make_shared<STicking>();
    weak = s;
    owner.Fsm.SetState(s);
  }
  owner.log.clear();
  owner.Fsm.State().Tick();
  EXPECT_EQ(owner.log, (Log{"B.enter", "still here"}));
  EXPECT_FALSE(weak.expired());
  World().Frame();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(Core::Fsm::detail::KeptCount(), 0u);
}

}  // namespace
