/*
 * Checks how a DvrCollection finds, creates and keeps its named cells. A name, given as text or as
 * a ready-made DvrKey, is matched without its type prefix and without regard to letter case. Cells
 * are shared handles, so one that a caller holds survives a Clear, while the collection makes a
 * new one for the same name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/tessera/DvrCollection.h"

namespace {

using ZephyrGames::Tessera::DvrCollection;

TEST(DvrCollectionTest, KeysDropATypePrefixAndIgnoreLetterCase) {
  struct Case {
    const char* created;
    const char* lookedUp;
    bool same;
  };
  // One prefix is dropped, and only once: "I__Name" leaves "_Name", which is not "Name". "I_"
  // leaves an empty key, equal to that of "i_". "I" lacks the underscore and "X_" is no known
  // prefix, so both stay whole.
  const Case cases[] = {
      {"Name", "I_Name", true}, {"Name", "b_name", true}, {"Name", "S_NAME", true}, {"f_Name", "Name", true},
      {"", "B_", true},         {"Name", "X_Name", false}, {"I", "I", true},        {"_I", "I", false},
      {"I_", "i_", true},       {"Name", "I__Name", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.created) + " / " + c.lookedUp);
    DvrCollection<int> ints;
    ints.AddOrSet(c.created, 7);
    DvrCollection<int>::Cell cell;
    EXPECT_EQ(ints.TryGet(c.lookedUp, cell), c.same);
    EXPECT_EQ(ints.Count(), 1);  // TryGet never creates
  }
}

TEST(DvrCollectionTest, GetOrCreateNeverChangesAnExistingCell) {
  DvrCollection<int> ints;
  auto a = ints.GetOrCreate("BANNER_DELAY", 2000);
  EXPECT_EQ(a->Value(), 2000);
  auto b = ints.GetOrCreate("banner_delay", 5);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b->Value(), 2000);

  EXPECT_FALSE(ints.AddOrSet("BANNER_DELAY", 2000));  // equal value: no change
  EXPECT_TRUE(ints.AddOrSet("BANNER_DELAY", 10));
  EXPECT_EQ(a->Value(), 10);
  // True although 0 is what an int starts from: creating a cell counts as a change.
  EXPECT_TRUE(ints.AddOrSet("Other", 0));
  EXPECT_EQ(ints.Count(), 2);

  std::vector<std::string> keys;
  for (const auto& [key, cell] : ints) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"BANNER_DELAY", "Other"}));  // first spelling, creation order

  ints.Clear();
  EXPECT_EQ(ints.Count(), 0);
  EXPECT_EQ(a->Value(), 10);  // a holder keeps its cell
  DvrCollection<int>::Cell none;
  EXPECT_FALSE(ints.TryGet("BANNER_DELAY", none));
}

// A key made once and kept (as the game's variables keep theirs) finds the cell
// its text finds, and after a Clear makes a fresh one with the default.
TEST(DvrCollectionTest, AKeyMadeAheadServesAsItsText) {
  using ZephyrGames::Tessera::DvrKey;
  // The prefix does not bind the key to a value type; this "I_" key serves a collection of
  // strings.
  const DvrKey key = DvrKey::Of("I_Banner_Delay");
  DvrCollection<std::string> strings;
  auto made = strings.GetOrCreate(key, std::string("first"));
  EXPECT_EQ(made->Value(), "first");
  EXPECT_EQ(strings.GetOrCreate("banner_delay", std::string("other")), made);
  EXPECT_EQ(strings.GetOrCreate(key, std::string("other")), made);
  EXPECT_EQ(made->Value(), "first");
  strings.AddOrSet("BANNER_DELAY", "remote");
  EXPECT_EQ(strings.GetOrCreate(key, std::string("other"))->Value(), "remote");
  EXPECT_EQ(strings.Count(), 1);
  std::vector<std::string> keys;
  for (const auto& [k, cell] : strings) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"Banner_Delay"}));  // the key's spelling, its prefix dropped

  strings.Clear();
  auto fresh = strings.GetOrCreate(key, std::string("again"));
  // made still holds the old cell, so the two pointers can differ only if a new cell was created.
  EXPECT_NE(fresh, made);
  EXPECT_EQ(fresh->Value(), "again");
  EXPECT_EQ(made->Value(), "remote");
}

TEST(DvrCollectionTest, LegacyPrefixesAreListed) {
  EXPECT_EQ(DvrCollection<bool>::LegacyPrefixes(), (std::vector<std::string>{"B_", "I_", "F_", "S_"}));
}

}  // namespace
