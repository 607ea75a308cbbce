/*
 * Runs short scripted sequences against a stack that can drop an entry from its middle and a list
 * that files items under a key computed from the item. A miss in either gives a default value
 * instead of failing, so the tests look at what comes out as well as at what stays behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utils/ExtractableStack.h"
#include "core/utils/GroupedList.h"

namespace {

using Core::Utils::ExtractableStack;
using Core::Utils::GroupedList;

TEST(ExtractableStackTest, RemovalFromTheMiddleAndTheLowestOccurrence) {
  ExtractableStack<std::string> s;
  EXPECT_TRUE(s.Empty());
  EXPECT_EQ(s.Pop(), "");
  s.Push("A");
  s.Push("B");
  s.Push("C");
  s.Remove("B");
  s.Remove("missing");
  EXPECT_EQ(s.Pop(), "C");
  EXPECT_EQ(s.Pop(), "A");
  EXPECT_EQ(s.Pop(), "");

  s.Push("A");
  s.Push("B");
  s.Push("A");
  s.Remove("A");  // the lower one
  // From the bottom the stack was A, B, A and is now B, A.
  EXPECT_EQ(s.Peek(), "A");
  EXPECT_EQ(s.Top(), "A");
  EXPECT_EQ(s.Count(), 2u);
  s.Pop();
  EXPECT_EQ(s.Peek(), "B");
}

TEST(GroupedListTest, TryExtractTakesTheOldestOfTheFirstNonEmptyGroup) {
  GroupedList<char, std::string> list([](const std::string& s) { return s[0]; });
  list.Add("y1");
  list.Add("y2");
  list.Add("z1");
  std::string out;
  ASSERT_TRUE(list.TryExtract(std::vector<char>{'x', 'y'}, out));
  EXPECT_EQ(out, "y1");
  EXPECT_EQ(list.Amount('x'), 0);
  // Groups in the order their keys were first seen: y, z, then x made by the lookups.
  ASSERT_EQ(list.Groups().size(), 3u);
  EXPECT_EQ(list.Data()[2].first, 'x');
  EXPECT_EQ(list.Count(), 2);
  EXPECT_FALSE(list.TryExtract(std::vector<char>{'x', 'q'}, out));
  // A failed extract also resets `out`, which still held "y1".
  EXPECT_EQ(out, "");
  EXPECT_EQ(list.Groups()[0]->front(), "y2");
}

}  // namespace
