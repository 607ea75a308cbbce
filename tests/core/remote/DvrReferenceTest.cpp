/*
 * Checks how a DvrReference, a key with a fallback, resolves against the Tessera store and passes
 * changes on. A blank key makes the reference local, so it yields its fallback without a lookup.
 * Otherwise it looks for a cell of its own type and keeps the cell once found, while a miss yields
 * the fallback and is looked up again on the next read. Listeners attach only to a cell that
 * exists at the time of the call. The last two tests follow the same rules through
 * DvrBindActiveBool, which switches its object on and off.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/remote/DVR.h"
#include "core/remote/DvrBindActiveBool.h"
#include "core/remote/DvrReference.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "sdk/tessera/Config.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::Remote::DVR;
using Core::Remote::DvrBindActiveBool;
using Core::Remote::DvrReferenceBool;
using Core::Remote::DvrReferenceDouble;
using Core::Remote::DvrReferenceInt;
using Core::Remote::DvrReferenceString;
using ZephyrGames::Tessera::Callback;
using ZephyrGames::Tessera::Config;

class DvrReferenceTest : public brio::testing::EngineTest {};

TEST_F(DvrReferenceTest, BlankKeyIsLocalAndNeverTouchesTheStore) {
  // Blank covers Unicode spaces as well: U+3000 is the ideographic space and U+00A0 the no-break
  // space.
  for (const char* key : {"", "  ", "\t\n", "\u3000", "\u00a0 "}) {
    SCOPED_TRACE(key);
    Config::DvrDatabase().Booleans.AddOrSet(key, false);  // a cell under the blank key must not be found
    // The fallback is the opposite of the stored false, so a reference that did read the store
    // would be noticed.
    DvrReferenceBool ref(key, true);
    EXPECT_TRUE(ref.IsLocal());
    EXPECT_TRUE(ref.Value());
    EXPECT_EQ(ref.Observable(), nullptr);
    std::vector<bool> heard;
    ref.AddListener([&](bool v) { heard.push_back(v); });
    EXPECT_EQ(heard, std::vector<bool>{true});  // once, at once
    Config::DvrDatabase().Booleans.AddOrSet(key, true);
    EXPECT_EQ(heard.size(), 1u);
    Config::DvrDatabase().Booleans.Clear();
  }
  EXPECT_FALSE(DvrReferenceBool("x", false).IsLocal());
}

TEST_F(DvrReferenceTest, HeldVariableCallsBackAtOnceAndOnEveryRealChange) {
  auto& ints = Config::DvrDatabase().Ints;
  // Three writes but two calls: 3000 is heard on subscribing, writing 3000 again changes nothing,
  // and 4000 is heard as a change.
  ints.AddOrSet("BANNER_DELAY", 3000);
  DvrReferenceInt ref("I_BANNER_DELAY", 5);  // the store's key rules apply
  std::vector<int> heard;
  Callback<int> cb([&](int v) { heard.push_back(v); });
  ref.AddListener(cb);
  ints.AddOrSet("BANNER_DELAY", 3000);
  ints.AddOrSet("BANNER_DELAY", 4000);
  EXPECT_EQ(heard, (std::vector<int>{3000, 4000}));
  EXPECT_EQ(ref.Value(), 4000);
  EXPECT_EQ(static_cast<int>(ref), 4000);
  // Removal takes the same Callback object that was added, which is why it is kept in a variable
  // here.
  ref.RemoveListener(cb);
  ints.AddOrSet("BANNER_DELAY", 1);
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(DvrReferenceTest, DvrReadCreatesTheDefaultThatReferencesThenFind) {
  DvrReferenceInt ref("BANNER_DELAY", 5);
  EXPECT_EQ(ref.Value(), 5);  // nothing touched the store yet; the miss is not cached
  EXPECT_EQ(Config::DvrDatabase().Count(), 0);
  // The accessor creates the missing cell with its own default, 2000. The reference then finds
  // that cell and drops its fallback of 5.
  EXPECT_EQ(DVR::BannerDelay()->Value(), 2000);
  EXPECT_EQ(ref.Value(), 2000);
  Config::DvrDatabase().Ints.AddOrSet("BANNER_DELAY", 2500);
  EXPECT_EQ(DVR::BannerDelay()->Value(), 2500);
  EXPECT_EQ(DVR::BannerDelay(), ref.Observable());  // one live cell
}

TEST_F(DvrReferenceTest, MissingOrOtherTypedVariableYieldsTheFallbackAndSubscribesNothing) {
  // Called for its side effect: it creates BANNER_DELAY as an int, so the double reference below
  // meets a key that exists only under another type.
  DVR::BannerDelay();
  DvrReferenceDouble asDouble("BANNER_DELAY", 1.5);
  EXPECT_EQ(asDouble.Value(), 1.5);

  DvrReferenceString missing("NOT_THERE", "fb");
  std::vector<std::string> heard;
  // No cell exists yet, so there is nothing to subscribe to and the fallback is not reported
  // either. Creating the variable afterwards does not revive the listener.
  missing.AddListener([&](const std::string& v) { heard.push_back(v); });
  Config::DvrDatabase().Strings.AddOrSet("NOT_THERE", "late");
  Config::DvrDatabase().Strings.AddOrSet("NOT_THERE", "later");
  EXPECT_TRUE(heard.empty());  // not then, not later
  EXPECT_EQ(missing.Value(), "later");  // reads do look again
}

TEST_F(DvrReferenceTest, CopiesCarryKeyAndFallbackButNotTheFoundCell) {
  Config::DvrDatabase().Ints.AddOrSet("A", 1);
  DvrReferenceInt ref("A", 0);
  // Observable() makes the reference look up and keep its cell. Without this call it would first
  // search after the store was refilled and would read 2.
  ASSERT_NE(ref.Observable(), nullptr);
  Config::DvrDatabase().Ints.Clear();
  Config::DvrDatabase().Ints.AddOrSet("A", 2);
  // The copy starts without a cell and searches the store itself, so it finds the new cell with 2
  // while the original still holds the removed one with 1.
  DvrReferenceInt copy = ref;
  EXPECT_EQ(ref.Value(), 1);  // keeps the cell it found
  EXPECT_EQ(copy.Value(), 2);
  EXPECT_EQ(copy.dvrKey, "A");
}

TEST_F(DvrReferenceTest, BindActiveBoolHidesAndShowsItsObjectUntilDestroyed) {
  auto& bools = Config::DvrDatabase().Booleans;
  // The cell is held here so that its listener count can still be read after the object is gone.
  auto cell = bools.GetOrCreate("VENUE_RATING", true);
  auto* obj = World().CreateObject("rating");
  // The fallback false differs from the stored true, so an active object after the first frame
  // shows that the stored value was applied.
  obj->AddComponent<DvrBindActiveBool>([](DvrBindActiveBool& b) { b.dvr = DvrReferenceBool("VENUE_RATING", false); });
  World().Frame();  // starts
  EXPECT_TRUE(obj->ActiveSelf());
  bools.AddOrSet("VENUE_RATING", false);
  EXPECT_FALSE(obj->ActiveSelf());
  bools.AddOrSet("VENUE_RATING", true);
  EXPECT_TRUE(obj->ActiveSelf());
  EXPECT_EQ(cell->ValueChanged.Count(), 1u);
  // Destroying the object must take its listener off the cell; otherwise a later change would call
  // into a destroyed component.
  World().DestroyNow(obj);
  EXPECT_EQ(cell->ValueChanged.Count(), 0u);
}

TEST_F(DvrReferenceTest, BindActiveBoolWithAMissingVariableKeepsTheAuthoredState) {
  auto* obj = World().CreateObject("skin");
  // With no variable found the callback never runs, so the fallback false is not applied and the
  // object stays active.
  obj->AddComponent<DvrBindActiveBool>([](DvrBindActiveBool& b) { b.dvr = DvrReferenceBool("NOPE", false); });
  World().Frame();
  EXPECT_TRUE(obj->ActiveSelf());
  auto* local = World().CreateObject("local");
  // A blank key is local, and a local reference reports its fallback at once. The same false
  // therefore does switch this object off.
  local->AddComponent<DvrBindActiveBool>([](DvrBindActiveBool& b) { b.dvr = DvrReferenceBool(" ", false); });
  World().Frame();
  EXPECT_FALSE(local->ActiveSelf());
}

}  // namespace
