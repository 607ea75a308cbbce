/*
 * Checks callbacks registered per stage, first on a bare StageHooks run by hand, then through a
 * World that runs them while it steps frames. The callbacks write to locals of the test, a vector
 * for order or a counter for runs, and the assertions read those afterwards. The World test reads
 * the exception log as well.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/StageHooks.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using engine::Stage;
using engine::StageHooks;

TEST(StageHooksTest, ChangesDuringAPassTakeEffectAsTheyShould) {
  StageHooks hooks;
  std::vector<std::string> ran;
  StageHooks::Id self = 0;
  StageHooks::Id later = 0;
  hooks.Add(Stage::Late, [&] { ran.push_back("first"); });
  // Add returns the id only after the closure is built, so the closure captures self by reference
  // and reads the real id when the pass runs.
  self = hooks.Add(Stage::Late, [&] {
    ran.push_back("self");
    hooks.Remove(self);   // its own closure stays alive until the pass ends
    hooks.Remove(later);  // later in this pass: never runs
    hooks.Add(Stage::Late, [&] { ran.push_back("added"); });
    ran.push_back("self after");
  });
  later = hooks.Add(Stage::Late, [&] { ran.push_back("later"); });
  hooks.Add(Stage::Motion, [&] { ran.push_back("motion"); });

  hooks.Run(Stage::Late);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "self", "self after"}));
  // Four Late hooks were added and two removed, which leaves "first" and "added"; the Motion hook
  // is not counted here.
  EXPECT_EQ(hooks.Count(Stage::Late), 2u);
  ran.clear();
  hooks.Run(Stage::Late);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "added"}));
}

TEST(StageHooksTest, ARemovedIdOfAnotherStageOrNoneChangesNothing) {
  StageHooks hooks;
  int runs = 0;
  auto id = hooks.Add(Stage::End, [&] { ++runs; });
  hooks.Remove(0);
  hooks.Remove(id + 1);  // never issued
  hooks.Run(Stage::End);
  hooks.Remove(id);
  // Removing an id a second time has to be a no-op.
  hooks.Remove(id);
  hooks.Run(Stage::End);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(hooks.Count(Stage::End), 0u);
}

class WorldHooksTest : public brio::testing::EngineTest {};

TEST_F(WorldHooksTest, AThrowingHookIsLoggedAndTheNextOneRuns) {
  int after = 0;
  auto bad = World().AddStageHook(Stage::Documents, [] { throw std::runtime_error("hook failed"); });
  World().AddStageHook(Stage::Documents, [&] { ++after; });
  World().Frames(2);
  // Two frames ran with the throwing hook registered ahead of this one, so its count shows that
  // the exception ended neither pass.
  EXPECT_EQ(after, 2);
  EXPECT_EQ(Logged(engine::LogType::Exception), (std::vector<std::string>{"hook failed", "hook failed"}));
  World().RemoveStageHook(bad);
  World().Frame();
  EXPECT_EQ(after, 3);
  EXPECT_EQ(Logged(engine::LogType::Exception).size(), 2u);
}

}  // namespace
