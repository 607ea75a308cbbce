/*
 * Checks that a marker component belongs to the set of its type exactly while it is enabled on an
 * active object. The tests switch components and their owners on and off and compare the names in
 * the set, order included.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services/locator/MarkerEntity.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::DependencyManagement::BrioLocator;
using Core::DependencyManagement::MarkerEntity;

class WaitPoint : public MarkerEntity<WaitPoint> {
  BRIO_COMPONENT(WaitPoint, MarkerEntity<WaitPoint>)
};

class MarkerEntityTest : public brio::testing::EngineTest {
 protected:
  // Compares by owner name, so a failure prints readable lists and order counts.
  static std::vector<std::string> Members() {
    std::vector<std::string> out;
    for (auto* p : WaitPoint::Set().Items()) out.push_back(p->Owner().Name());
    return out;
  }
  WaitPoint& Spawn(const char* name) { return World().CreateObject(name)->AddComponent<WaitPoint>(); }
};

TEST_F(MarkerEntityTest, MemberExactlyWhileEnabledAndRejoinsAsNewest) {
  auto& a = Spawn("A");
  auto& b = Spawn("B");
  EXPECT_EQ(&WaitPoint::Set(), &BrioLocator::Set<WaitPoint>());
  EXPECT_EQ(Members(), (std::vector<std::string>{"A", "B"}));
  a.SetEnabled(false);
  EXPECT_EQ(Members(), (std::vector<std::string>{"B"}));
  a.SetEnabled(true);
  // Rejoining appends: {A, B} became {B}, and is now {B, A}.
  EXPECT_EQ(Members(), (std::vector<std::string>{"B", "A"}));
  b.Owner().SetActive(false);
  EXPECT_EQ(Members(), (std::vector<std::string>{"A"}));
  b.Owner().SetActive(true);
  World().Destroy(&a.Owner());
  EXPECT_EQ(Members(), (std::vector<std::string>{"B"}));
}

TEST_F(MarkerEntityTest, DisabledFromTheStartNeverJoins) {
  // The initialiser switches the component off before it could join, so the later destroy has no
  // membership to remove.
  auto& c = World().CreateObject("C")->AddComponent<WaitPoint>([](WaitPoint& w) { w.SetEnabled(false); });
  EXPECT_TRUE(Members().empty());
  World().Destroy(&c.Owner());
  EXPECT_TRUE(Members().empty());
}

}  // namespace
