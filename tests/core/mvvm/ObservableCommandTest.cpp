/*
 * Drives ObservableCommand by adding listeners, emitting and comparing what they recorded with the
 * expected sequence. The listeners capture locals by reference and mostly append to a Calls log,
 * so the entries show the order of calls as well as their number. Subscribing alone triggers no
 * call; only Emit does.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/mvvm/ObservableCommand.h"
#include "engine/Console.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::MVVM::Listener;
using Core::MVVM::MakeListener;
using Core::MVVM::ObservableCommand;
using engine::Console;
using engine::LogType;

using Calls = std::vector<std::string>;

class ObservableCommandTest : public brio::testing::EngineTest {};

TEST_F(ObservableCommandTest, ListenerIsNotCalledAtSubscriptionThenOncePerEmission) {
  ObservableCommand<> command;
  int calls = 0;
  Listener<> l([&] { ++calls; });
  command.AddListener(l);
  command.AddListener(l);
  EXPECT_EQ(calls, 0);
  command.Emit();
  command.Emit();
  EXPECT_EQ(calls, 2);
  command.RemoveListener(l);
  command.Emit();
  EXPECT_EQ(calls, 2);
}

TEST_F(ObservableCommandTest, PayloadReachesListenersInOrderOfAddition) {
  ObservableCommand<int> command;
  Calls log;
  auto a = Listener<int>([&](int v) { log.push_back("a" + std::to_string(v)); });
  auto b = Listener<int>([&](int v) { log.push_back("b" + std::to_string(v)); });
  command.AddListener(a);
  command.AddListener(b);
  command.AddListener(a);  // moves to the end
  command.Emit(7);
  EXPECT_EQ(log, (Calls{"b7", "a7"}));
}

TEST_F(ObservableCommandTest, EmitInsideListenerRunsCompleteNestedPassFirst) {
  ObservableCommand<int> command;
  Calls log;
  // Emit(1) logs a1, then this closure emits 2 before returning, so a2 and b2 come before the
  // outer pass reaches b with 1. The v == 1 check ends the recursion, since the inner call gets 2.
  command.AddListener(Listener<int>([&](int v) {
    log.push_back("a" + std::to_string(v));
    if (v == 1) command.Emit(2);
  }));
  command.AddListener(Listener<int>([&](int v) { log.push_back("b" + std::to_string(v)); }));
  command.Emit(1);
  EXPECT_EQ(log, (Calls{"a1", "a2", "b2", "b1"}));
}

TEST_F(ObservableCommandTest, ThrowingListenerIsLoggedAndEndsThatEmissionOnly) {
  ObservableCommand<> command;
  Calls log;
  bool fail = true;
  command.AddListener(Listener<>([&] { log.push_back("a"); }));
  // The throw ends the pass before c but stays inside Emit. All three listeners remain subscribed,
  // so the next emission reaches c once fail is false.
  command.AddListener(Listener<>([&] {
    log.push_back("b");
    if (fail) throw std::logic_error("b broke");
  }));
  command.AddListener(Listener<>([&] { log.push_back("c"); }));
  EXPECT_NO_THROW(command.Emit());
  EXPECT_EQ(log, (Calls{"a", "b"}));
  EXPECT_TRUE(Console::Contains(LogType::Exception, "b broke"));
  fail = false;
  log.clear();
  command.Emit();
  EXPECT_EQ(log, (Calls{"a", "b", "c"}));
}

TEST_F(ObservableCommandTest, ListenerRemovedDuringEmissionStillRunsInIt) {
  ObservableCommand<> command;
  Calls log;
  auto b = Listener<>([&] { log.push_back("b"); });
  // The first pass still reaches b after its removal, giving a, b; the second has only a.
  command.AddListener(Listener<>([&] {
    log.push_back("a");
    command.RemoveListener(b);
  }));
  command.AddListener(b);
  command.Emit();
  command.Emit();
  EXPECT_EQ(log, (Calls{"a", "b", "a"}));
}

TEST_F(ObservableCommandTest, PayloadIsTheValueAtEmission) {
  ObservableCommand<std::string> command;
  std::string source = "first";
  Calls log;
  // Changing source here must not alter what the second listener gets, so the payload has to be
  // independent of the caller's variable during the pass.
  command.AddListener(Listener<std::string>([&](const std::string& s) {
    log.push_back(s);
    source = "changed";
  }));
  command.AddListener(Listener<std::string>([&](const std::string& s) { log.push_back(s); }));
  command.Emit(source);
  EXPECT_EQ(log, (Calls{"first", "first"}));
}

struct Receiver {
  int hits = 0;
  void OnCommand() { ++hits; }
};

TEST_F(ObservableCommandTest, MemberListenerBuiltAgainRemovesTheOneAdded) {
  ObservableCommand<> command;
  Receiver r;
  command.AddListener(MakeListener<&Receiver::OnCommand>(&r));
  command.Emit();
  // No handle to the first listener was kept, so removal has to match on object and member.
  command.RemoveListener(MakeListener<&Receiver::OnCommand>(&r));
  command.Emit();
  EXPECT_EQ(r.hits, 1);
  EXPECT_EQ(command.ListenerCount(), 0u);
}

}  // namespace
