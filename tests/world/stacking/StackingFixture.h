/*
 * Gives stacking tests a world with haptics switched on, a way to make goods kinds, and a count of
 * light pulses to measure what a machine did.
 */
#pragma once
// A world with a haptic service and goods kinds built the way content builds them.

#include <string>
#include <vector>

#include "core/bindings/ScriptableBool.h"
#include "core/services/startup/ServiceBrioHaptic.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "platform/Haptics.h"
#include "tests/support/EngineTest.h"
#include "world/stacking/ModelStackable.h"

namespace stacking_test {

using World::Stacking::ModelStackable;
using World::Stacking::StackableDefinition;

class StackingTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The service receives this asset in its configuration callback, so the asset has to exist
    // first. Its initial value of true leaves haptics on.
    auto* setting = World().CreateAsset<Core::MVVM::Bindings::Sounds::ScriptableBool>(
        "Haptics", [](auto& s) {
          s.guid = "haptics";
          s.initialValue = true;
        });
    World().CreateObject("Haptic")->AddComponent<Core::Haptic::ServiceBrioHaptic>(
        [&](Core::Haptic::ServiceBrioHaptic& h) { h.hapticEnabled = setting; });
  }

  // A goods kind whose template item has the given height.
  StackableDefinition* Kind(const std::string& name, float weight = 1.f, float height = 0.5f) {
    auto* t = World().CreateTemplate(name);
    // The definition below points at this component, so the template comes first.
    auto* item = &t->AddComponent<ModelStackable>([&](ModelStackable& m) { m.height = height; });
    return World().CreateAsset<StackableDefinition>(name, [&](StackableDefinition& d) {
      d.guid = name;
      d.template_ = item;
      d.weight = weight;
    });
  }

  // Reads the device's own count, so compare two readings, not one against a fixed number.
  static std::size_t Light() { return platform::HapticDevice::Count(platform::HapticPattern::LightImpact); }

};

}  // namespace stacking_test
