#include "app/VisitTracker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using brio::app::VisitTracker;

// One frame: the live visitors' ids and states, in the venue's order.
using Frame = std::vector<std::pair<std::uint64_t, std::string>>;

// What the tracker reports over `frames`, one token per event: "3+Checkout"
// a visit that began in that state, "3:Checkout>Eat" a change of state, "3-"
// a visit over; frames end with "|".
// With `literal` the states go in as SeeLiteral's texts that stay put (one
// address per text for the whole replay, as a state's Name() gives).
std::string Replay(VisitTracker<>& tracker, const std::vector<Frame>& frames, bool literal = false) {
  std::set<std::string> texts;
  std::string log;
  for (const Frame& frame : frames) {
    tracker.Begin();
    for (const auto& [id, state] : frame) {
      const auto look = literal ? tracker.SeeLiteral(id, texts.insert(state).first->c_str()) : tracker.See(id, state);
      const std::string n = std::to_string(look.visit.number);
      if (look.began) log += n + "+" + std::string(look.now) + " ";
      else if (look.Changed()) log += n + ":" + std::string(look.was) + ">" + std::string(look.now) + " ";
    }
    tracker.End([&](const auto& visit) { log += std::to_string(visit.number) + "- "; });
    log += "|";
  }
  return log;
}

struct Case {
  const char* what;
  const char* entry;  // empty: the venue has no entry state
  std::vector<Frame> frames;
  const char* log;
  int count, live;
};

TEST(VisitTracker, NumbersVisitsFollowsTheirStatesAndEndsThoseNotSeen) {
  const Case cases[] = {
      {"visits are numbered in order of arrival and keep their number",
       "",
       {{{7, "Checkout"}}, {{7, "Checkout"}, {9, "Checkout"}}, {{9, "Eat"}, {7, "Eat"}}},
       "1+Checkout |2+Checkout |2:Checkout>Eat 1:Checkout>Eat |", 2, 2},
      {"a frame without the id ends its visit; the id coming back is a new visit",
       "",
       {{{7, "Exit"}}, {}, {{7, "Checkout"}}},
       "1+Exit |1- |2+Checkout |", 2, 1},
      {"a pooled visitor back in the entry state between two looks begins a new visit",
       "Checkout",
       {{{7, "Eat"}}, {{7, "Exit"}}, {{7, "Checkout"}}, {{7, "Checkout"}}},
       "1+Eat |1:Eat>Exit |2+Checkout ||", 2, 1},
      {"without an entry state the same frames are one visit",
       "",
       {{{7, "Eat"}}, {{7, "Exit"}}, {{7, "Checkout"}}},
       "1+Eat |1:Eat>Exit |1:Exit>Checkout |", 1, 1},
      {"a visit that begins in the entry state is not begun twice",
       "Checkout",
       {{{7, "Checkout"}}, {{7, "Checkout"}}, {{7, "Eat"}}},
       "1+Checkout ||1:Checkout>Eat |", 1, 1},
      {"visitors without states are counted by their comings and goings",
       "",
       {{{1, ""}, {2, ""}}, {{2, ""}}, {{2, ""}, {3, ""}}, {{3, ""}}, {}},
       "1+ 2+ |1- |3+ |2- |3- |", 3, 0},
      {"visitors that change places, leave from the middle or arrive in between keep their own visits",
       "",
       {{{1, "A"}, {2, "A"}, {3, "A"}},
        {{3, "B"}, {1, "A"}, {2, "A"}},
        {{1, "A"}, {3, "B"}},
        {{4, "A"}, {1, "C"}, {3, "B"}},
        {{4, "A"}, {1, "C"}, {3, "B"}}},
       "1+A 2+A 3+A |3:A>B |2- |4+A 1:A>C ||", 4, 3},
      {"frames that repeat the last one change nothing; a change after them is seen",
       "",
       {{{1, "A"}, {2, "A"}}, {{1, "A"}, {2, "A"}}, {{1, "A"}, {2, "A"}}, {{1, "A"}, {2, "B"}}, {{1, "A"}}},
       "1+A 2+A |||2:A>B |2- |", 2, 1},
      {"after repeated frames the last visitor missing, one from the middle missing, one more at the end",
       "",
       {{{1, "A"}, {2, "A"}, {3, "A"}},
        {{1, "A"}, {2, "A"}, {3, "A"}},
        {{1, "A"}, {2, "A"}},
        {{1, "A"}, {2, "A"}},
        {{2, "A"}},
        {{2, "A"}},
        {{2, "A"}, {5, "A"}}},
       "1+A 2+A 3+A ||3- ||1- ||4+A |", 4, 2},
      {"a visitor looked at twice in one frame keeps the state of its last look",
       "",
       {{{1, "A"}, {1, "B"}}, {{1, "A"}, {1, "B"}}, {{1, "B"}, {1, "B"}}, {{1, "B"}}},
       "1+A 1:A>B |1:B>A 1:A>B |||", 1, 1},
      {"a change among repeated looks, then a visitor gone and visitors that swap places",
       "",
       {{{1, "A"}, {2, "A"}, {3, "A"}},
        {{1, "B"}, {2, "A"}, {3, "A"}},
        {{1, "B"}, {2, "A"}},
        {{1, "C"}, {2, "A"}},
        {{2, "A"}, {1, "C"}}},
       "1+A 2+A 3+A |1:A>B |3- |1:B>C ||", 3, 2},
      {"a visitor looked at again later in a frame of repeated looks",
       "",
       {{{1, "A"}, {2, "A"}}, {{1, "A"}, {2, "A"}, {1, "B"}}, {{1, "B"}, {2, "A"}}, {{2, "A"}}},
       "1+A 2+A |1:A>B ||1- |", 2, 1},
      {"a visitor looked at twice does not hide one that is gone",
       "",
       {{{1, "A"}, {2, "A"}}, {{1, "A"}, {1, "B"}}},
       "1+A 2+A |1:A>B 2- |", 2, 1},
  };
  for (const Case& c : cases) {
    for (const bool literal : {false, true}) {
      SCOPED_TRACE(literal ? "literal states" : "states by text");
      VisitTracker<> tracker = *c.entry != '\0' ? VisitTracker<>(c.entry) : VisitTracker<>();
      EXPECT_EQ(Replay(tracker, c.frames, literal), c.log) << c.what;
      EXPECT_EQ(tracker.Count(), c.count) << c.what;
      EXPECT_EQ(tracker.Live(), c.live) << c.what;
    }
  }
}

// A new visit starts with fresh data, also when a pooled visitor comes back under its id.
TEST(VisitTracker, ANewVisitStartsWithFreshData) {
  VisitTracker<int> tracker("Checkout");
  tracker.Begin();
  tracker.See(7, "Checkout").visit.data = 5;
  tracker.End([](const auto&) {});
  tracker.Begin();
  EXPECT_EQ(tracker.See(7, "Exit").visit.data, 5);
  tracker.End([](const auto&) {});
  tracker.Begin();
  const auto again = tracker.See(7, "Checkout");
  EXPECT_TRUE(again.began);
  EXPECT_EQ(again.was, "");
  EXPECT_EQ(again.visit.data, 0);
  EXPECT_EQ(again.visit.number, 2);
}

// A literal seen again after a look by text is compared afresh: the text
// look changed the state under it.
TEST(VisitTracker, ALiteralAfterALookByTextIsComparedAgain) {
  static const char* const kEat = "Eat";
  VisitTracker<> tracker;
  for (const char* state : {kEat, "Exit", kEat}) {
    tracker.Begin();
    const bool text = state != kEat;
    const auto look = text ? tracker.See(7, state) : tracker.SeeLiteral(7, state);
    EXPECT_EQ(look.now, state);
    if (!look.began) {
      EXPECT_TRUE(look.Changed()) << state;
    }
    tracker.End([](const auto&) {});
  }
  EXPECT_EQ(tracker.Count(), 1);
}

// A copy goes on from the original's visits, also once the original is gone.
TEST(VisitTracker, ACopyGoesOnOnItsOwn) {
  auto original = std::make_unique<VisitTracker<>>();
  EXPECT_EQ(Replay(*original, {{{1, "A"}, {2, "A"}}, {{1, "A"}, {2, "A"}}}), "1+A 2+A ||");
  VisitTracker<> copy = *original;
  original.reset();
  EXPECT_EQ(Replay(copy, {{{1, "B"}, {2, "A"}}, {{2, "A"}}, {{3, "A"}, {2, "C"}}}), "1:A>B |1- |3+A 2:A>C |");
  EXPECT_EQ(copy.Count(), 3);
}

}  // namespace
