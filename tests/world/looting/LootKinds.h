/*
 * Gives account tests two ready-made kinds, built before each test and again on request after a
 * world restart. The guids stay the same each time, so balances stored under them are found again.
 */
#pragma once
// Two currencies for tests of accounts and prices: coins ("coin") and gems ("gem").

#include <string>

#include "engine/World.h"
#include "tests/support/EngineTest.h"
#include "world/looting/LootableDefinition.h"

namespace brio::testing {

class LootKindsTest : public EngineTest {
 protected:
  void SetUp() override {
    // The base sets up first, since making the kinds needs its world.
    EngineTest::SetUp();
    MakeKinds();
  }
  void MakeKinds() {
    coins = Kind("Coins", "c01", "coin");
    gems = Kind("Gems", "g02", "gem");
  }
  ::World::Looting::LootableDefinition* Kind(const std::string& name, const std::string& guid,
                                             const std::string& label) {
    return World().CreateAsset<::World::Looting::LootableDefinition>(
        name, [&](::World::Looting::LootableDefinition& d) {
          d.guid = guid;
          d.iconLabel = label;
        });
  }
  ::World::Looting::LootableDefinition* coins = nullptr;
  ::World::Looting::LootableDefinition* gems = nullptr;
};

}  // namespace brio::testing
