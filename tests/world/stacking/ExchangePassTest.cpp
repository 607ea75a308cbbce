#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/World.h"
#include "tests/world/stacking/ExchangeFixture.h"

namespace stacking_test {
namespace {

using engine::Vector3;

// Three probe areas in a row and two stacks: the first stack's pass reads the
// areas, then one change, then the second stack's pass, which must answer as
// the areas are now (no frame between, so nothing else moves meanwhile).
struct Row {
  std::vector<Probe*> probes;          // at x = 0, 5, 10 from the row's origin
  std::vector<engine::Object*> areas;  // their area objects
  ModelStack* first = nullptr;         // at the first area
  ModelStack* second = nullptr;        // at the second area, or wherever the test puts it
  Vector3 origin;
};

// Whether a pass made now would reach the probe: the area enabled, its current
// collider live and holding the stack's position.
bool Reaches(engine::Object& area, const ModelStack& stack) {
  auto* interactor = area.GetComponent<StackInteractor>();
  auto* collider = area.GetComponent<engine::Collider>();
  if (interactor == nullptr || !interactor->IsActiveAndEnabled() || collider == nullptr) return false;
  return collider->Bounds().Contains(stack.Tf().Position());
}

// The area object ProbeArea put under the probe.
engine::Object* AreaOf(Probe& probe) {
  const auto& children = probe.Owner().Children();
  return children.empty() ? nullptr : children.front();
}

struct Case {
  const char* name;
  std::function<void(Row&)> before;  // before the first pass (may be empty)
  std::function<void(Row&)> change;
};

class ExchangePassTest : public StackExchangeTest {
 protected:
  // Each case on a fresh row, the second stack `secondAt` from the row's origin.
  void RunRows(std::span<const Case> cases, const Vector3& secondAt, int& n) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Row r;
      r.origin = Vector3(static_cast<float>(100 * ++n), 0, 0);
      for (int i = 0; i < 3; ++i) {
        const std::string name = "Probe" + std::to_string(n) + "_" + std::to_string(i);
        r.probes.push_back(&ProbeArea(r.origin + Vector3(5.f * static_cast<float>(i), 0, 0), name));
        r.areas.push_back(AreaOf(*r.probes.back()));
        ASSERT_NE(r.areas.back(), nullptr);
      }
      r.first = &Stack(5, "First" + std::to_string(n));
      r.second = &Stack(5, "Second" + std::to_string(n));
      r.first->Tf().SetPosition(r.origin);
      r.second->Tf().SetPosition(r.origin + secondAt);
      r.first->cooldown = 0;
      r.second->cooldown = 0;
      if (c.before) c.before(r);

      r.first->Tick();
      c.change(r);
      r.second->Tick();

      for (std::size_t i = 0; i < r.probes.size(); ++i) {
        const auto& heard = r.probes[i]->heard;
        const bool reached = std::find(heard.begin(), heard.end(), r.second) != heard.end();
        EXPECT_EQ(reached, Reaches(*r.areas[i], *r.second)) << "probe " << i;
      }
    }
  }
};

TEST_F(ExchangePassTest, ASecondStackSeesEveryChangeMadeAfterTheFirstStacksPass) {
  auto box = [](engine::Object* o) { return o->GetComponent<engine::BoxCollider>(); };
  const Case cases[] = {
      {"nothing", {}, [](Row&) {}},
      {"the second area moves away", {},
       [](Row& r) { r.areas[1]->Tf().SetPosition(r.origin + Vector3(0, 0, 20)); }},
      {"the third area moves onto the stack", {},
       [](Row& r) { r.areas[2]->Tf().SetPosition(r.origin + Vector3(5, 0.5f, 0)); }},
      {"the third area's probe moves it over", {},
       [](Row& r) { r.probes[2]->Owner().Tf().SetPosition(Vector3(-5, 0, 0)); }},
      {"the first area's box grows to the stack", {},
       [box](Row& r) { box(r.areas[0])->SetSize({12, 2, 2}); }},
      {"the second area's box shrinks off it", {},
       [box](Row& r) { box(r.areas[1])->SetCenter({0, 5, 0}); }},
      {"the second area's collider is switched off", {},
       [box](Row& r) { box(r.areas[1])->SetEnabled(false); }},
      {"the second area's collider is switched back on", [box](Row& r) { box(r.areas[1])->SetEnabled(false); },
       [box](Row& r) { box(r.areas[1])->SetEnabled(true); }},
      {"the second area's object is switched off", {},
       [](Row& r) { r.areas[1]->SetActive(false); }},
      {"the second area leaves the set", {},
       [](Row& r) { r.areas[1]->GetComponent<StackInteractor>()->SetEnabled(false); }},
      {"the third area's collider is replaced by one that reaches", {},
       [this, box](Row& r) {
         World().DestroyNow(box(r.areas[2]));
         r.areas[2]->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({12, 2, 2}); });
       }},
      // The same with no box written meanwhile: the old box sits off to one side.
      {"the third area's collider is replaced by a plain one",
       [box](Row& r) {
         r.areas[2]->Tf().SetPosition(r.origin + Vector3(5, 0, 0));
         box(r.areas[2])->SetCenter({0, 50, 0});
       },
       [this, box](Row& r) {
         World().DestroyNow(box(r.areas[2]));
         r.areas[2]->AddComponent<engine::BoxCollider>();
       }},
      {"a new area joins on the stack", {},
       [this](Row& r) {
         r.probes.push_back(&ProbeArea(r.origin + Vector3(5, 0, 0.5f), "Late"));
         r.areas.push_back(AreaOf(*r.probes.back()));
       }},
  };
  int n = 0;
  RunRows(cases, Vector3(5, 0, 0), n);
  ExpectNoErrors();
}

// The second stack stands between the areas, so that its pass would have
// nothing to do if the areas were as the first pass read them.
TEST_F(ExchangePassTest, AStackBetweenTheAreasSeesEveryChangeThatReachesIt) {
  const Vector3 gap(7.5f, 0, 0);
  auto box = [](engine::Object* o) { return o->GetComponent<engine::BoxCollider>(); };
  const Case cases[] = {
      {"nothing", {}, [](Row&) {}},
      {"the third area moves onto the stack", {},
       [gap](Row& r) { r.areas[2]->Tf().SetPosition(r.origin + gap); }},
      {"the second area's probe moves it over", {},
       [](Row& r) { r.probes[1]->Owner().Tf().SetPosition(Vector3(2.5f, 0, 0)); }},
      {"the second area's box grows to the stack", {},
       [box](Row& r) { box(r.areas[1])->SetSize({6, 2, 2}); }},
      {"the third area's collider is replaced, no box written",
       [gap, box](Row& r) {
         r.areas[2]->Tf().SetPosition(r.origin + gap);
         box(r.areas[2])->SetCenter({0, 50, 0});
       },
       [this, box](Row& r) {
         World().DestroyNow(box(r.areas[2]));
         r.areas[2]->AddComponent<engine::BoxCollider>();
       }},
      // Moved twice, a pass between: the second move must be heard too.
      {"the third area moves, a pass is made, then it moves onto the stack", {},
       [gap](Row& r) {
         r.areas[2]->Tf().SetPosition(r.origin + Vector3(20, 0, 0));
         r.second->Tick();
         r.areas[2]->Tf().SetPosition(r.origin + gap);
       }},
      {"the third area is put under an object over the stack", {},
       [this, gap](Row& r) {
         engine::Object* holder = World().CreateObject("Holder");
         holder->Tf().SetPosition(r.origin + gap - r.areas[2]->Tf().LocalPosition());
         r.second->Tick();
         r.areas[2]->SetParent(holder, false);
       }},
      // Switched off, a pass made meanwhile (which meets nothing), then
      // destroyed while off (which switches nothing) and replaced.
      {"the third area's collider is replaced after a pass while it was off",
       [gap, box](Row& r) {
         r.areas[2]->Tf().SetPosition(r.origin + gap);
         box(r.areas[2])->SetCenter({0, 50, 0});
       },
       [this, box](Row& r) {
         box(r.areas[2])->SetEnabled(false);
         r.second->Tick();
         World().DestroyNow(box(r.areas[2]));
         r.areas[2]->AddComponent<engine::BoxCollider>();
       }},
      // The same with the collider on until it is destroyed.
      {"the third area's collider is replaced after a pass",
       [gap, box](Row& r) {
         r.areas[2]->Tf().SetPosition(r.origin + gap);
         box(r.areas[2])->SetCenter({0, 50, 0});
       },
       [this, box](Row& r) {
         r.second->Tick();
         World().DestroyNow(box(r.areas[2]));
         r.areas[2]->AddComponent<engine::BoxCollider>();
       }},
      {"a new area joins on the stack", {},
       [this, gap](Row& r) {
         r.probes.push_back(&ProbeArea(r.origin + gap, "Late"));
         r.areas.push_back(AreaOf(*r.probes.back()));
       }},
  };
  int n = 100;
  RunRows(cases, gap, n);
  ExpectNoErrors();
}

}  // namespace
}  // namespace stacking_test
