/*
 * Tests a machine whose states are registered by type once and then reused, with transitions tried
 * in Run. The first tests use named states that log their calls into an Npc, whose flags are the
 * transition conditions. The lifetime test lets a running state destroy its own machine and counts
 * living states to see when they are freed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/fsm/StateMachine.h"

namespace {

using Core::Fsm::StateMachine;

struct Npc {
  std::vector<std::string> log;
  bool nearPlayer = false, lost = false, tired = false;
  std::string requestOnExit;
};
using Machine = StateMachine<Npc>;

template <const char* Name>
struct Named : Machine::State {
  void Enter() override { Subject().log.push_back(std::string(Name) + ".enter"); }
  void Run() override { Subject().log.push_back(std::string(Name) + ".run"); }
  void Exit() override;
};
constexpr char kWalk[] = "Walk", kTalk[] = "Talk", kIdle[] = "Idle";
using Walk = Named<kWalk>;
using Talk = Named<kTalk>;
using Idle = Named<kIdle>;
struct Chase : Machine::State {};  // never added

// Defined down here because it needs Idle. The request is cleared before the switch, since that
// switch makes another state exit through this same function, which would otherwise ask for Idle
// again.
template <const char* Name>
void Named<Name>::Exit() {
  Subject().log.push_back(std::string(Name) + ".exit");
  if (Subject().requestOnExit == "Idle") {
    Subject().requestOnExit.clear();
    Machine().template ChangeState<Idle>();
  }
}

class StateMachineTest : public ::testing::Test {
 protected:
  using Log = std::vector<std::string>;
  // The order matters: Walk to Talk is added before Walk to Idle and so wins when both conditions
  // hold.
  StateMachineTest() : m(&npc) {
    m.AddState<Walk>();
    m.AddState<Talk>();
    m.AddState<Idle>();
    m.AddTransition<Walk, Talk>([this] { return npc.nearPlayer; });
    m.AddTransition<Walk, Idle>([this] { return npc.tired; });
    m.AddAnyTransition<Idle>([this] { return npc.lost; });
  }
  // Declared before m, which takes its address, so it is built first and destroyed last.
  Npc npc;
  Machine m;
};

// The second switch to Walk logs neither an exit nor an enter. Walk stays registered after it is
// left.
TEST_F(StateMachineTest, SwitchingToTheCurrentTypeDoesNothing) {
  m.ChangeState<Walk>();
  m.ChangeState<Walk>();
  m.ChangeState<Talk>();
  EXPECT_EQ(npc.log, (Log{"Walk.enter", "Walk.exit", "Talk.enter"}));
  EXPECT_TRUE(m.IsIn<Talk>());
  EXPECT_NE(m.GetState<Walk>(), nullptr);
}

// With nearPlayer and tired both set, Talk wins by order; with nearPlayer and lost set, the
// any-state transition to Idle comes first. The new state runs in the same call that switched to
// it.
TEST_F(StateMachineTest, RunAppliesTheFirstHoldingTransitionThenRunsTheCurrentState) {
  struct Case {
    const char* name;
    bool nearPlayer, tired, lost, enabled;
    Log expected;
  } cases[] = {
      {"nothing holds", false, false, false, true, {"Walk.run"}},
      {"from the current state, first added first", true, true, false, true, {"Walk.exit", "Talk.enter", "Talk.run"}},
      {"from any state before those from the current one", true, false, true, true,
       {"Walk.exit", "Idle.enter", "Idle.run"}},
      {"transitions off", true, true, true, false, {"Walk.run"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigns in place, so the machine's pointer and the conditions still refer to this object.
    npc = Npc{};
    m.SetTransitionsEnabled(true);
    npc.nearPlayer = npc.tired = npc.lost = false;
    m.ChangeState<Walk>();
    npc.log.clear();
    npc.nearPlayer = c.nearPlayer;
    npc.tired = c.tired;
    npc.lost = c.lost;
    m.SetTransitionsEnabled(c.enabled);
    m.Run();
    EXPECT_EQ(npc.log, c.expected);
  }
}

TEST_F(StateMachineTest, ProgrammingErrorsAndASwitchRequestedDuringExit) {
  EXPECT_THROW(m.AddState<Walk>(), engine::InvalidOperationError);
  Machine empty(&npc);
  EXPECT_THROW(empty.ChangeState<Walk>(), engine::InvalidOperationError);
  try {
    m.ChangeState<Chase>();
    ADD_FAILURE() << "a switch to a state never added must throw";
  } catch (const engine::InvalidOperationError& e) {
    EXPECT_STREQ(e.what(), "You didn't add the <Chase> state!");
  }
  empty.Run();  // no state yet: nothing to run

  m.ChangeState<Walk>();
  npc.log.clear();
  // Leaving Walk requests Idle while the switch to Talk is under way. Talk is still entered, then
  // exited in favour of Idle.
  npc.requestOnExit = "Idle";
  m.ChangeState<Talk>();
  EXPECT_EQ(npc.log, (Log{"Walk.exit", "Talk.enter", "Talk.exit", "Idle.enter"}));
  EXPECT_TRUE(m.IsIn<Idle>());
}

// A state may end its own subject, and with it the machine, while it runs; it
// must live until its Run returns, also when that Run is nested in another
// machine's, and be freed once no Run is left on the stack.
struct Owner;
using OwnedMachine = StateMachine<Owner>;
struct Owner {
  std::unique_ptr<OwnedMachine> machine;
  OwnedMachine* inner = nullptr;  // run from this machine's state, if set
  int aliveInRun = 0;  // states alive once this one's machine is gone
};
// The counter belongs to the test and is shared by both states, so it stays readable after either
// one is freed.
struct EndsItsOwner : OwnedMachine::State {
  explicit EndsItsOwner(int* alive) : alive_(alive) { ++*alive_; }
  ~EndsItsOwner() override { --*alive_; }
  void Run() override {
    // Fetched first, while the state still has its machine.
    Owner& owner = Subject();
    if (owner.inner != nullptr) owner.inner->Run();
    owner.machine.reset();
    ran_ = 7;  // touches the state after its machine is gone
    EXPECT_EQ(*alive_, owner.aliveInRun);
  }
  int* alive_;
  int ran_ = 0;
};

// Alone, the outer run sees 2 living states, its own and the inner one that has not run; its own
// is freed on return, so the inner run sees 1. Nested, the inner state has ended its machine but
// must survive until the outer Run returns, so both runs see 2. Either way none is left at the
// end.
TEST(StateMachineLifetime, AMachineEndedByItsRunningStateFreesItOnceTheRunsReturn) {
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested" : "alone");
    int alive = 0;
    Owner outer, inner;
    for (Owner* o : {&outer, &inner}) {
      o->machine = std::make_unique<OwnedMachine>(o);
      o->machine->AddState<EndsItsOwner>(&alive);
      o->machine->ChangeState<EndsItsOwner>();
    }
    outer.aliveInRun = 2;
    inner.aliveInRun = nested ? 2 : 1;
    if (nested) {
      outer.inner = inner.machine.get();
      outer.machine->Run();
      EXPECT_EQ(inner.machine, nullptr);
    } else {
      outer.machine->Run();
      EXPECT_EQ(alive, 1);
      inner.machine->Run();
    }
    EXPECT_EQ(outer.machine, nullptr);
    EXPECT_EQ(alive, 0);
  }
}

}  // namespace
