/*
 * Checks the application event broadcaster, a single hidden object in the world that turns pause
 * and quit into static events and refuses a second component of its type. Subscribers are added
 * before the host is first asked for; the world is then paused and quit, and the recorded strings
 * show the order.
 */
#include <gtest/gtest.h>

#include "engine/Object.h"
#include "engine/World.h"
#include "sdk/ads/mediation/MediationCommon.h"
#include "tests/sdk/ads/mediation/MediationFixture.h"

namespace {

using namespace brio::testing::mediation;

class MediationCommonTest : public MediationTest {};

TEST_F(MediationCommonTest, TheBroadcasterIsOneHiddenHostThatForwardsPauseFocusAndQuit) {
  std::vector<std::string> seen;
  ApplicationEvents::ApplicationPaused().Subscribe([&](bool p) { seen.push_back(p ? "paused" : "resumed"); });
  ApplicationEvents::ApplicationFocused().Subscribe([&](bool f) { seen.push_back(f ? "focus" : "blur"); });
  ApplicationEvents::ApplicationQuit().Subscribe([&] {
    // Read inside the handler, so it shows that the flag is set before the subscribers hear of the
    // quit.
    seen.push_back(std::string("quit, quitting ") + (ApplicationEventBroadcaster::IsAppQuitting() ? "set" : "not set"));
  });
  auto* broadcaster = ApplicationEventBroadcaster::Instance();
  ASSERT_NE(broadcaster, nullptr);
  EXPECT_EQ(ApplicationEventBroadcaster::Instance(), broadcaster);
  EXPECT_EQ(broadcaster->Owner().GetHideFlags(), engine::HideFlags::HideAndDontSave);
  EXPECT_EQ(broadcaster->Owner().Path(), "/ApplicationEventBroadcaster");
  World().PauseFor(1);
  World().Quit();
  // One pause gives both paused and resumed, and no focus entry.
  EXPECT_EQ(seen, (std::vector<std::string>{"paused", "resumed", "quit, quitting set"}));
  // After the quit notification no host is made any more.
  EXPECT_EQ(ApplicationEventBroadcaster::Instance(), nullptr);
}

TEST_F(MediationCommonTest, ASecondComponentOfTheTypeDestroysItsHostAndFailsItsStart) {
  auto* first = ApplicationEventBroadcaster::Instance();
  auto* parent = World().CreateObject("Parent");
  auto* other = World().CreateObject("Other", parent);
  other->AddComponent<ApplicationEventBroadcaster>();  // its creation fails; the engine logs it
  EXPECT_TRUE(LoggedAnywhere("Singleton of type ApplicationEventBroadcaster already exists. Destroying \"/Parent/Other\""));
  // The host is looked for only after a frame has passed; by then Other has to be gone from
  // Parent, while the first instance stays.
  World().Frame();
  EXPECT_EQ(parent->GetComponentsInChildren<ApplicationEventBroadcaster>(true, true).size(), 0u);
  EXPECT_EQ(ApplicationEventBroadcaster::Instance(), first);
}

}  // namespace
