// The hand's offers to a merger, asked again only when the answer can differ,
// against a twin merger offered the same hand every frame: the two stay alike
// frame by frame through drops, cooldowns, merges, picks and outside pushes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/MergerOffer.h"
#include "tests/world/stacking/ExchangeFixture.h"
#include "world/stacking/ModelStackableMerger.h"

namespace stacking_test {
namespace {

using engine::Vector3;
using World::Stacking::MergeFormula;
using World::Stacking::MergerCell;
using World::Stacking::MergerConfiguration;
using World::Stacking::ModelStackableMerger;

constexpr double kFrame = 1.0 / 60.0;

struct Corner {
  ModelStackableMerger* merger = nullptr;
  std::vector<MergerCell*> cells;
  ModelStack* hand = nullptr;
  int fx = 0;
};

// What a step does to both corners, at its frame.
using Step = std::function<void(Corner&)>;
struct Case {
  const char* name;
  std::vector<std::pair<int, Step>> steps;
  int frames;
};

class MergerOfferTest : public StackExchangeTest {
 protected:
  void SetUp() override {
    StackExchangeTest::SetUp();
    bun = Kind("Bun");
    bigBun = Kind("BigBun");
    hugeBun = Kind("HugeBun");
    config = World().CreateAsset<MergerConfiguration>("Formulas", [&](MergerConfiguration& c) {
      c.formulas = {MergeFormula{bun, bigBun}, MergeFormula{bigBun, hugeBun}};
    });
  }

  // A merger at `x` with three cells along x, and a hand two metres off them.
  Corner Build(float x, const std::string& name) {
    Corner c;
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition({x, 0, 0});
    auto* point = World().CreateObject(name + "/Point", o);
    point->Tf().SetPosition({x, 2, 0});
    c.merger = &o->AddComponent<ModelStackableMerger>([&](ModelStackableMerger& m) {
      m.configuration = config;
      m.mergePoint = &point->Tf();
      m.timeout = 0.5f;
      m.pickDistance = 0.5f;
    });
    for (int i = 0; i < 3; ++i) {
      auto* cell = World().CreateObject(name + "/Cell" + std::to_string(i), o);
      cell->Tf().SetPosition({x - 1.f + static_cast<float>(i), 0, -1.f});
      c.cells.push_back(&cell->AddComponent<MergerCell>());
    }
    c.hand = &Stack(6, name + "Hand");
    c.hand->Tf().SetPosition({x, 0, 1.f});
    return c;
  }

  static std::string Look(const Corner& c) {
    std::string s;
    for (auto* cell : c.cells) {
      const ModelStackable* item = cell->Content();
      const auto* kind = item != nullptr ? item->Definition.TryGet() : nullptr;
      s += (kind != nullptr ? kind->Name() : std::string("-")) + " ";
    }
    s += "| hand";
    for (const auto& ref : c.hand->Stack())
      if (const ModelStackable* item = ref.TryGet()) s += " " + item->Definition->Name();
    return s + " | results " + std::to_string(c.merger->PendingResults());
  }

  StackableDefinition* bun = nullptr;
  StackableDefinition* bigBun = nullptr;
  StackableDefinition* hugeBun = nullptr;
  MergerConfiguration* config = nullptr;
};

TEST_F(MergerOfferTest, TheSparedOffersNeverChangeWhatTheMergerDoes) {
  auto load = [](StackableDefinition* kind, int n) {
    return Step([kind, n](Corner& c) {
      for (int i = 0; i < n; ++i) c.hand->Append(kind->Spawn());
    });
  };
  auto push = [](StackableDefinition* kind, int cell) {
    return Step([kind, cell](Corner& c) { c.cells[static_cast<std::size_t>(cell)]->Push(kind->Spawn()); });
  };
  auto pop = [](int cell) {
    return Step([cell](Corner& c) {
      if (auto* item = c.cells[static_cast<std::size_t>(cell)]->Pop()) item->Owner().SetActive(false);
    });
  };
  // Into the middle cell's pick reach, and back.
  auto reach = [](bool in) {
    return Step([in](Corner& c) {
      const Vector3 cell = c.cells[1]->Tf().Position();
      c.hand->Tf().SetPosition(in ? cell + Vector3(0.2f, 0, 0) : cell + Vector3(0, 0, 2.f));
    });
  };
  const std::vector<Case> cases = {
      // Drops one by one, each after the cooldown, then merges as pairs meet.
      {"drops and merges", {{5, load(bun, 4)}}, 300},
      // Cells full of what cannot merge further: the hand waits, then a cell frees.
      {"full cells free up", {{5, push(hugeBun, 0)}, {5, push(hugeBun, 1)}, {5, push(hugeBun, 2)},
                              {10, load(bun, 2)}, {120, pop(1)}}, 300},
      // An item pushed from outside meets the hand's kind.
      {"outside push", {{5, load(bigBun, 1)}, {5, push(hugeBun, 0)}, {5, push(hugeBun, 1)},
                        {5, push(hugeBun, 2)}, {90, pop(2)}, {91, push(bigBun, 2)}}, 300},
      // The hand walks into a cell's reach and picks, then leaves.
      {"picks", {{5, push(hugeBun, 1)}, {60, reach(true)}, {120, reach(false)}}, 200},
      // Late cookies, one at a time, some during a cooldown.
      {"trickle", {{5, load(bun, 1)}, {20, load(bun, 1)}, {28, load(bun, 1)}, {100, load(bigBun, 1)}}, 300},
  };
  float x = 0.f;  // each case's corners well apart from the last's
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Corner plain = Build(x, std::string("Plain") + k.name);
    Corner spared = Build(x + 40.f, std::string("Spared") + k.name);
    x += 100.f;
    brio::app::MergerOffer offer;
    offer.Watch(*spared.hand);
    std::vector<const StackableDefinition*> kinds;
    for (int f = 0; f < k.frames; ++f) {
      for (const auto& [at, step] : k.steps) {
        if (at != f) continue;
        step(plain);
        step(spared);
      }
      World().Frames(1, kFrame);
      plain.merger->OnStack(plain.hand);
      offer.Offer(*spared.merger, *spared.hand);
      ASSERT_EQ(Look(plain), Look(spared)) << "frame " << f;
      ASSERT_TRUE(offer.CellKinds(kinds));
      for (std::size_t i = 0; i < kinds.size(); ++i) {
        const ModelStackable* item = spared.cells[i]->Content();
        EXPECT_EQ(kinds[i], item != nullptr ? item->Definition.TryGet() : nullptr) << "frame " << f;
      }
    }
  }
}

}  // namespace
}  // namespace stacking_test
