/*
 * Runs a simulated player frame by frame and checks where it ends up, which way its body faces and
 * what its observable values say. Input enters at one of three levels: pointer events on a
 * joystick surface, commands to the view model, or commands straight to the walker. The fixture
 * builds a camera, a booster and two progression nodes up front. Each test then adds a joystick, a
 * player and look areas as it needs them. The player helper stores what it built in fixture
 * fields, and the position and facing helpers read from those, so a player must exist before
 * either is called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "engine/Camera.h"
#include "engine/EngineMath.h"
#include "engine/Input.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "tests/support/EngineTest.h"
#include "world/camera/CameraState.h"
#include "world/camera/ServiceCamera.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ServiceInventory.h"
#include "world/player/LookOverrideArea.h"
#include "world/player/ModelPlayer.h"
#include "world/player/NMWalkComponent.h"
#include "world/player/PlayerMoneyRewardOnLevelUp.h"
#include "world/player/ServiceJoystick.h"

namespace {

using Core::Progression::ProgressionNode;
using engine::Object;
using engine::Vector2;
using engine::Vector3;
using Modules::Boosters::Core::BoosterDefinition;
using Modules::NewLevelUI::LootableReward;
using ::World::Camera::CameraState;
using ::World::Camera::ServiceCamera;
using ::World::Looting::LootableDefinition;
using ::World::Looting::LootEntry;
using ::World::Looting::ModelLootable;
using ::World::Looting::ServiceInventory;
using ::World::Player::CommandJoystick;
using ::World::Player::JoystickState;
using ::World::Player::LookOverrideArea;
using ::World::Player::ModelPlayer;
using ::World::Player::NMWalkComponent;
using ::World::Player::PlayerMoneyRewardOnLevelUp;
using ::World::Player::ServiceJoystick;

// One frame at 60 frames per second. Expected distances are speed * frames * kDt, so 30 frames at
// speed 3 cover 1.5 units.
constexpr float kDt = 1.f / 60.f;
// First entry of the walker's speed table. No test here advances the speed node, so this is the
// base speed behind the expected distances.
constexpr float kTableSpeed = 3.f;

class PlayerTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Screen::Reset();
    // The camera service has to exist before a player is built, because a player that becomes
    // enabled hands its camera state to it.
    auto* c = World().CreateObject("Main Camera");
    c->SetTag("MainCamera");
    c->AddComponent<engine::Camera>();
    camera = &c->AddComponent<ServiceCamera>();
    booster = World().CreateAsset<BoosterDefinition>("Speed", [](BoosterDefinition& b) { b.guid = "speed"; });
    speedNode = Node("walk_speed");
    levelNode = Node("player_level");
  }

  ProgressionNode* Node(const std::string& guid) {
    return World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& n) { n.guid = guid; });
  }

  // Builds a surface that pointer events can hit: a canvas with a raycaster, and a 1080 by 1920
  // image that carries the joystick. A test that wants the player subscribed to the joystick calls
  // this before Player().
  ServiceJoystick* Joystick() {
    auto* root = World().CreateObject("HUD");
    root->AddComponent<engine::RectTransform>();
    root->AddComponent<engine::Canvas>();
    root->AddComponent<engine::UiRaycaster>();
    auto pixelElement = [&](const char* name) {
      auto* o = World().CreateObject(name, root);
      auto& r = o->AddComponent<engine::RectTransform>();
      r.SetAnchor({0, 0});
      return &r;
    };
    auto* a = pixelElement("Anchor");
    auto* s = pixelElement("Stick");
    auto* surface = World().CreateObject("Surface", root);
    surface->AddComponent<engine::RectTransform>([](engine::RectTransform& r) { r.SetSizeDelta({1080, 1920}); });
    surface->AddComponent<engine::Image>();
    return &surface->AddComponent<ServiceJoystick>([&](ServiceJoystick& j) {
      j.anchor = a;
      j.stick = s;
    });
  }

  // The player as content builds it: agent, walker, view model, a body below
  // and a camera state beside it.
  ModelPlayer* Player() {
    // Each call overwrites playerObject, body, walk and state, so Position() and Facing() follow
    // the player built last. A test that builds several must destroy the earlier one itself.
    playerObject = World().CreateObject("Player");
    playerObject->AddComponent<engine::NavAgent>();
    body = &World().CreateObject("Body", playerObject)->Tf();
    walk = &playerObject->AddComponent<NMWalkComponent>([&](NMWalkComponent& w) {
      w.body = body;
      w.channelWalkSpeed.node = speedNode;
      w.channelWalkSpeed.levels = {kTableSpeed, 6.f};
      w.booster = booster;
    });
    // The camera state sits on an object of its own, so turning or moving the player's object does
    // not turn the view with it.
    state = &World().CreateObject("PlayerView")->AddComponent<CameraState>();
    return &playerObject->AddComponent<ModelPlayer>([&](ModelPlayer& p) {
      p.nodePlayerLevel = levelNode;
      p.cameraState = state;
    });
  }

  // Makes a box two units wide, reaching one unit from its centre on each axis. The target is a
  // separate object and not a child of the area, so moving the area later leaves the point to look
  // at where it was.
  LookOverrideArea* Area(const Vector3& center, const Vector3& target) {
    auto* o = World().CreateObject("LookArea");
    o->Tf().SetPosition(center);
    o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
    auto* t = &World().CreateObject("LookTarget")->Tf();
    t->SetPosition(target);
    return &o->AddComponent<LookOverrideArea>([&](LookOverrideArea& a) { a.lookTarget = t; });
  }

  Vector3 Position() const { return playerObject->Tf().Position(); }
  // Facing is read from the body child, while Position() reads the root. A turn of the body
  // therefore shows here even when the root keeps its rotation.
  Vector3 Facing() const { return body->Rotation() * Vector3(0, 0, 1); }

  ServiceCamera* camera = nullptr;
  BoosterDefinition* booster = nullptr;
  ProgressionNode* speedNode = nullptr;
  ProgressionNode* levelNode = nullptr;
  Object* playerObject = nullptr;
  engine::Transform* body = nullptr;
  NMWalkComponent* walk = nullptr;
  CameraState* state = nullptr;
  // Where Count() adds up. It has no target until a test assigns one, and Count() dereferences it
  // unchecked, so it must be set before the first notification arrives.
  int* counter_ = nullptr;

 public:
  // Public because each TEST_F body lives in a derived class, and C++ refuses &PlayerTest::Count
  // from there for a protected member.
  void Count() { ++*counter_; }
};

// Compares axis by axis, so a failure names the component that is off. The tolerance applies to
// each axis and not to the distance between the points.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(PlayerTest, DragsOnTheSurfaceWalkThePlayerInTheCameraFrameAtFullSpeed) {
  Joystick();
  // The view below is pitched by 40 degrees as well as turned by 90. The expected path is still
  // flat and at full speed, so the pitch must neither tilt the walk nor shorten it.
  Player();
  // The player's view turned to look along +x: dragging up walks along +x.
  state->Tf().SetRotation(engine::Rotations::FromEuler(40, 90, 0));
  state->Warp();
  // The press gets a frame of its own before the pointer moves, so the joystick sees a press first
  // and a drag from that point afterwards.
  engine::Input::PointerDown({500, 500});
  World().Frame(kDt);
  engine::Input::PointerMove({500, 530});  // a third of the stick's reach
  World().Frame(kDt);
  // A drag of 30 pixels is a partial deflection, yet the speed factor is 1: how far the stick is
  // pushed sets the direction but does not scale the speed.
  EXPECT_FLOAT_EQ(walk->MoveSpeed.Value(), 1.f);
  // Measured from after the first walking frame, so the distance covers exactly the 30 frames that
  // follow: 3 * 30 / 60 = 1.5 units along x.
  const Vector3 start = Position();
  World().Frames(30, kDt);  // the finger held still: no new command, still walking
  ExpectNear(Position() - start, Vector3(kTableSpeed * 30 * kDt, 0, 0), 2e-3f);
  ExpectNear(Facing(), Vector3(1, 0, 0), 1e-2f);

  engine::Input::PointerUp({500, 530});
  World().Frame(kDt);
  EXPECT_FLOAT_EQ(walk->MoveSpeed.Value(), 0.f);
  // Taken one frame after the release. From here the agent must not coast and the body must not
  // finish a turn.
  const Vector3 stopped = Position();
  const engine::Quaternion facing = body->Rotation();
  World().Frames(10, kDt);
  ExpectNear(Position(), stopped);
  EXPECT_LT(engine::Rotations::Angle(body->Rotation(), facing), 1e-3f);
  ExpectNoErrors();
}

TEST_F(PlayerTest, WalkDirectionFollowsTheWalkersRotationAndAnyDeflection) {
  Player();
  playerObject->Tf().SetRotation(engine::Rotations::FromEuler(0, 90, 0));
  struct Case {
    Vector2 value;
    Vector3 direction;
  };
  // The cases share one walker and run in order, so the zero vectors also prove that an earlier
  // direction gets cleared. With the walker turned 90 degrees, stick up (0, 1) becomes +x and
  // stick right (1, 0) becomes -z. A deflection of 0.001 still gives a unit direction, while
  // 0.000001 counts as none.
  for (const Case& k : {Case{{0, 1}, {1, 0, 0}}, Case{{0, 0.001f}, {1, 0, 0}}, Case{{1, 0}, {0, 0, -1}},
                        Case{{0, 0.000001f}, {0, 0, 0}}, Case{{0, 0}, {0, 0, 0}}}) {
    SCOPED_TRACE(std::to_string(k.value.x) + "," + std::to_string(k.value.y));
    walk->OnJoystick({JoystickState::Move, k.value});
    ExpectNear(walk->MoveDirection(), k.direction, 1e-4f);
    // The factor is 1 even in the cases without a direction: a Move command sets it, whatever the
    // stick's value is.
    EXPECT_FLOAT_EQ(walk->MoveSpeed.Value(), 1.f);
  }
  // The last case left the direction at zero, so a real one is set again. Otherwise the press and
  // the release would have nothing to preserve or clear.
  walk->OnJoystick({JoystickState::Move, {0, 1}});
  walk->OnJoystick({JoystickState::Press, {0, 0}});  // a press changes nothing
  ExpectNear(walk->MoveDirection(), {1, 0, 0});
  walk->OnJoystick({JoystickState::Release, {0, 0}});
  ExpectNear(walk->MoveDirection(), {0, 0, 0});
  EXPECT_FLOAT_EQ(walk->MoveSpeed.Value(), 0.f);
}

TEST_F(PlayerTest, TheSpeedBoosterDoublesTheWalkAndPausingStopsEverything) {
  Joystick();
  auto* player = Player();
  // Started before the Move command because the doubled factor is checked straight after it, with
  // no frame run in between.
  booster->SetEndTime(BoosterDefinition::kForever);
  player->OnJoystick({JoystickState::Move, {0, 1}});
  EXPECT_FLOAT_EQ(player->MoveSpeed().Value(), 2.f);
  World().Frames(30, kDt);
  EXPECT_TRUE(player->BoosterSpeedActive().Value());
  // With no rotation applied, stick up walks along +z: 2 * 3 * 30 / 60 = 3 units.
  EXPECT_NEAR(Position().z, 2 * kTableSpeed * 30 * kDt, 2e-3f);

  // Paused with the stick held: neither moves nor turns.
  player->OnJoystick({JoystickState::Move, {1, 0}});
  // The stick was swung from forward to right just before the pause, so a body or agent that
  // ignored the time scale would visibly turn or drift during these frames.
  engine::Time::SetTimeScale(0.f);
  const Vector3 at = Position();
  const engine::Quaternion facing = body->Rotation();
  World().Frames(20, kDt);
  ExpectNear(Position(), at);
  EXPECT_LT(engine::Rotations::Angle(body->Rotation(), facing), 1e-3f);
  engine::Time::SetTimeScale(1.f);
  // No new command is sent after the pause. The movement along x shows that the held one survived
  // it.
  World().Frames(5, kDt);
  EXPECT_GT(Position().x, at.x);
  ExpectNoErrors();
}

TEST_F(PlayerTest, OffTheWalkableAreaThePlayerTurnsButDoesNotMove) {
  // The player stands at the origin, outside the rectangle from 10 to 20, so the agent has no
  // ground to move on while the body is still free to turn.
  engine::Navigation::AddWalkableRect({10, 10}, {20, 20});
  Player();
  walk->OnJoystick({JoystickState::Move, {1, 0}});
  World().Frames(30, kDt);
  ExpectNear(Position(), {0, 0, 0});
  ExpectNear(Facing(), {1, 0, 0}, 1e-2f);
  // The rectangle was registered through a static call and not in a fixture member, so the test
  // takes it back itself.
  engine::Navigation::ClearWalkableArea();
}

TEST_F(PlayerTest, LookOverrideAreasHoldTheBodyTowardsTheirTarget) {
  Joystick();
  Player();
  auto* older = Area({0, 0, 0}, {-5, 3, 0});  // faces -x, height ignored
  // The body needs several frames to come round, so the facing is checked after half a second and
  // not after the first frame.
  World().Frames(30, kDt);
  ExpectNear(Facing(), {-1, 0, 0}, 1e-2f);

  // Walking inside: the body still faces the target, wherever it stands.
  walk->OnJoystick({JoystickState::Move, {0, 1}});
  // Ten frames at speed 3 bring the player to about z = 0.5, still inside the box. From there the
  // direction to the target is (-5, 0, -0.5) normalised, about (-0.995, 0, -0.1).
  World().Frames(10, kDt);
  EXPECT_GT(Position().z, 0.4f);
  // The body turns before the agent moves: it aims from last frame's spot.
  ExpectNear(Facing(), engine::Vectors::Normalize(Vector3(-5, 0, 0) - Vector3(0, 0, Position().z)), 3e-2f);
  // Ten frames backwards undo the ten forwards, putting the player back at the origin where the
  // area added next is centred.
  walk->OnJoystick({JoystickState::Move, {0, -1}});
  World().Frames(10, kDt);
  walk->OnJoystick({JoystickState::Release, {}});
  ExpectNear(Position(), {0, 0, 0}, 1e-3f);
  World().Frames(10, kDt);

  // The newest area that holds the body wins; a disabled one counts no more.
  auto* newer = Area({0, 0, 0}, {0, 0, -5});
  World().Frames(30, kDt);
  ExpectNear(Facing(), {0, 0, -1}, 1e-2f);
  // Both boxes still hold the player, so switching the newer one off must hand the body back to
  // the older one and not free it.
  newer->SetEnabled(false);
  World().Frames(30, kDt);
  ExpectNear(Facing(), {-1, 0, 0}, 1e-2f);

  // An area elsewhere does nothing; outside, the body keeps its last rotation.
  older->Owner().Tf().SetPosition({50, 0, 50});
  World().Frames(30, kDt);
  ExpectNear(Facing(), {-1, 0, 0}, 1e-2f);
  walk->OnJoystick({JoystickState::Move, {1, 0}});
  World().Frames(30, kDt);
  ExpectNear(Facing(), {1, 0, 0}, 1e-2f);
  ExpectNoErrors();
}

TEST_F(PlayerTest, EnabledThePlayerTakesTheJoystickAndTheCameraAndGivesThemBack) {
  auto* joystick = Joystick();
  auto* player = Player();
  ASSERT_EQ(joystick->Listeners.Count(), 1);
  EXPECT_EQ(camera->CurrentState(), state);
  EXPECT_TRUE(player->MusicActive.Value());
  EXPECT_EQ(ModelPlayer::Container().Resolve(true), player);

  // The checks follow directly, without a frame: disabling must drop the listener and the camera
  // state at once.
  player->SetEnabled(false);
  EXPECT_EQ(joystick->Listeners.Count(), 0);
  EXPECT_FALSE(camera->Contains(*state));
  player->SetEnabled(true);
  // Exactly one again. A second enable that subscribed without the earlier removal would show up
  // here as two.
  EXPECT_EQ(joystick->Listeners.Count(), 1);
  EXPECT_TRUE(camera->Contains(*state));
  ExpectNoErrors();
}

TEST_F(PlayerTest, DisablingAfterTheServicesAreGoneNeverThrows) {
  struct Case {
    bool joystickGone, cameraGone;
  };
  for (const Case& k : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(std::to_string(k.joystickGone) + std::to_string(k.cameraGone));
    // A case that destroys the camera leaves the pointer null, so the next case builds a new one
    // before its player looks for it.
    if (camera == nullptr) camera = &World().CreateObject("Camera")->AddComponent<ServiceCamera>();
    auto* joystick = Joystick();
    auto* player = Player();
    if (k.joystickGone) World().Destroy(&joystick->Owner());
    // The comma keeps both actions under the one condition. The pointer is cleared along with the
    // object, which is what the check at the top of the loop relies on.
    if (k.cameraGone) World().Destroy(&camera->Owner()), camera = nullptr;
    EXPECT_NO_THROW(player->SetEnabled(false));
    EXPECT_NO_THROW(World().Destroy(playerObject));
    EXPECT_NO_THROW(World().Frame(kDt));
    ExpectNoErrors();
    // A joystick that outlived its case is removed, and a frame is run, so the next player meets
    // the joystick of its own case.
    if (!k.joystickGone) World().Destroy(&joystick->Owner());
    World().Frame(kDt);
  }
}

TEST_F(PlayerTest, LevelChangesAndReadThroughPropertiesReachTheViews) {
  auto* player = Player();
  int levels = 0;
  player->OnLevel.AddListener(Core::MVVM::MakeListener<&PlayerTest::Count>(this));
  // Set after subscribing but before the first progress change, which is the earliest point at
  // which Count() can run.
  counter_ = &levels;
  levelNode->SetProgress(1);
  World().Frame(kDt);
  levelNode->SetProgress(2);
  World().Frame(kDt);
  EXPECT_EQ(levels, 2);

  // These compare addresses, not values: a name must resolve to the very property the node or
  // walker owns, so a view bound by name hears its changes directly.
  EXPECT_EQ(player->GetData<int>("PlayerLevel"), &levelNode->Progress);
  EXPECT_EQ(player->GetData<float>("MoveSpeed"), &walk->MoveSpeed);
  EXPECT_EQ(player->GetData<bool>("BoosterSpeedActive"), &walk->BoosterActive);
  EXPECT_EQ(player->GetCommand("SpeedUpgraded"), &speedNode->OnProgress);
  EXPECT_NE(player->GetCommand("OnHit"), nullptr);
  EXPECT_NE(player->GetCommand("UpgradedFeedback"), nullptr);
  EXPECT_NE(player->GetData<bool>("IsWorking3"), nullptr);
  EXPECT_NE(player->GetData<std::string>("LootBubbleLabel"), nullptr);
  // No stack was built: the stack's properties read as none and the direct reads fail.
  EXPECT_EQ(player->Stack(), nullptr);
  EXPECT_THROW(player->IsHolding(), std::logic_error);
  // The listener is built again from the same method and object, since no handle was kept.
  // counter_ points at a local of this test, so no notification may arrive after it ends.
  player->OnLevel.RemoveListener(Core::MVVM::MakeListener<&PlayerTest::Count>(this));
}

}  // namespace
