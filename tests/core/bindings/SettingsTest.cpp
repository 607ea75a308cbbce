/*
 * Checks that a setting keeps its value in the preference store under the key "Setting" plus its
 * guid, and that a toggle hands out the setting's own observable instead of a copy. The tests
 * create an asset, then read the store directly, or change Observable, restart the world and
 * create the asset again. The guid ties the two assets together, so a different one would start
 * from initialValue.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/bindings/ModelBoolSettingToggle.h"
#include "core/bindings/ScriptableBool.h"
#include "core/bindings/ScriptableSetting.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace settings_test {

using Core::MVVM::Bindings::Sounds::ModelBoolSettingToggle;
using Core::MVVM::Bindings::Sounds::ScriptableBool;
using Core::MVVM::Bindings::Sounds::ScriptableSetting;

class ScriptableInt : public ScriptableSetting<int> {
  BRIO_ASSET(ScriptableInt)
};

class SettingsTest : public brio::testing::EngineTest {
 protected:
  ScriptableBool* Switch(const std::string& guid, bool initial) {
    return World().CreateAsset<ScriptableBool>("Music", [&](ScriptableBool& s) {
      s.guid = guid;
      s.initialValue = initial;
    });
  }
};

TEST_F(SettingsTest, AFreshInstallReadsTheInitialValueAndStoresItAtOnce) {
  struct Case {
    bool initial;
    int stored;
  };
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    // Both cases use the guid "fresh", so without this the second would load the 1 stored by the
    // first and never reach its own initial value of false.
    engine::Prefs::DeleteAll();
    auto* s = Switch("fresh", c.initial);
    EXPECT_EQ(s->Observable.Value(), c.initial);
    EXPECT_TRUE(engine::Prefs::HasKey("Settingfresh"));
    // The fallback -9 is no stored bool, so a missing key cannot pass for a stored 0.
    EXPECT_EQ(engine::Prefs::GetInt("Settingfresh", -9), c.stored);
  }
}

TEST_F(SettingsTest, AStoredChoiceWinsOverTheInitialValueAndSurvivesARestart) {
  auto* music = Switch("m-1", true);
  music->Observable.SetValue(false);
  EXPECT_EQ(engine::Prefs::GetInt("Settingm-1", -9), 0);

  auto* volume = World().CreateAsset<ScriptableInt>("Volume", [](ScriptableInt& s) {
    s.guid = "v-1";
    s.initialValue = 7;
  });
  volume->Observable.SetValue(3);

  RestartWorld();
  EXPECT_FALSE(Switch("m-1", true)->Observable.Value());
  auto* again = World().CreateAsset<ScriptableInt>("Volume", [](ScriptableInt& s) {
    s.guid = "v-1";
    s.initialValue = 7;
  });
  // The initial value is 7 both times, so 3 can only have come from the store.
  EXPECT_EQ(again->Observable.Value(), 3);
}

TEST_F(SettingsTest, TheToggleExposesTheSettingItselfSoFlippingItPersists) {
  auto* music = Switch("m-2", true);
  auto& toggle = World().CreateObject("MusicToggle")->AddComponent<ModelBoolSettingToggle>(
      [&](ModelBoolSettingToggle& t) { t.setting = music; });

  auto* value = toggle.GetData<bool>("Value");
  // The same address means a write through the toggle is saved just like a write to the setting.
  ASSERT_EQ(value, &music->Observable);
  value->SetValue(false);
  EXPECT_FALSE(music->Observable.Value());
  EXPECT_EQ(engine::Prefs::GetInt("Settingm-2", -9), 0);

  RestartWorld();
  EXPECT_FALSE(Switch("m-2", true)->Observable.Value());
}

TEST_F(SettingsTest, AToggleWithoutASettingHasNoValue) {
  auto& toggle = World().CreateObject("Loose")->AddComponent<ModelBoolSettingToggle>();
  EXPECT_EQ(toggle.Value(), nullptr);
  EXPECT_EQ(toggle.GetData<bool>("Value"), nullptr);
  EXPECT_TRUE(Logged(engine::LogType::Warning).empty());
}

}  // namespace settings_test
