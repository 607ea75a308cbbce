/*
 * Walks a coin with a Collectible through touch, hiding, effect and sound, tidy-up, restore and
 * destruction. MakeCoin builds the object tree, Make attaches the component and wires its events
 * into `heard`, and Touch injects a trigger contact and then runs one 0.1 s frame. Make reads the
 * pointers that MakeCoin stored last, so a new coin needs MakeCoin first and Make after it. Events
 * are kept as text, which lets a test check their kind, their object and their order in one
 * comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utils/Collectible.h"
#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Particles.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::Utils::Collectible;
using engine::Object;

// A coin with a mesh, a shadow, a one-second effect and two sounds of 0.5 s
// and 2 s; a player collider that touches it.
class CollectibleTest : public brio::testing::EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    player = World().CreateObject("Player");
    player->SetTag("Player");
    playerCollider = &player->AddComponent<engine::BoxCollider>();
    MakeCoin();
  }

  // May be called again inside a test: it empties the log and the sound list and repoints the
  // members to the new coin. It does not remove the earlier coin from the world.
  void MakeCoin() {
    heard.clear();
    sounds.clear();
    coin = World().CreateObject("Coin");
    coin->AddComponent<engine::BoxCollider>().SetIsTrigger(true);
    mesh = World().CreateObject("Mesh", coin);
    shadow = World().CreateObject("Shadow", coin);
    Object* fxObject = World().CreateObject("Effect", coin);
    effect = &fxObject->AddComponent<engine::ParticleSystem>([](engine::ParticleSystem& p) {
      p.SetDuration(1.f);
      p.SetStartLifetime(0.f);
    });
    // Index 0 is the 0.5 s clip and index 1 the 2 s clip; the tests address the sounds by these
    // positions.
    for (float length : {0.5f, 2.f}) {
      auto* clip = World().CreateAsset<engine::AudioClip>("Clip" + std::to_string(sounds.size()),
                                                          [&](engine::AudioClip& c) { c.length = length; });
      Object* s = World().CreateObject("Sound", coin);
      sounds.push_back(&s->AddComponent<engine::AudioSource>([&](engine::AudioSource& a) { a.SetClip(clip); }));
    }
  }

  Collectible& Make(std::vector<std::string> tags = {}, bool destroyOnCollected = false) {
    return coin->AddComponent<Collectible>([&](Collectible& c) {
      c.MeshObject = mesh;
      c.ShadowObject = shadow;
      c.PickupEffect = effect;
      c.PickupSounds = {sounds[0], sounds[1]};
      // Moves the caller's list out through the reference capture, so this initialiser can fill a
      // single component.
      c.CollideWithTags = std::move(tags);
      c.DestroyOnCollected = destroyOnCollected;
      c.OnCollected.AddListener([this](Object& o) { heard.push_back("collected " + o.Name()); });
      c.OnRestored.AddListener([this](Object& o) { heard.push_back("restored " + o.Name()); });
      c.OnDestroyed.AddListener([this](Object& o) { heard.push_back("destroyed " + o.Name()); });
    });
  }
  // The coin's collider goes first, as the one that receives the event. The frame also moves time
  // on by 0.1 s, which counts when a test adds up durations.
  void Touch(Object* who) {
    engine::Physics::InjectTriggerEnter(*coin->GetComponent<engine::BoxCollider>(),
                                        *who->GetComponent<engine::BoxCollider>());
    World().Frame(0.1);
  }

  Object* coin = nullptr;
  Object* mesh = nullptr;
  Object* shadow = nullptr;
  Object* player = nullptr;
  engine::BoxCollider* playerCollider = nullptr;
  engine::ParticleSystem* effect = nullptr;
  std::vector<engine::AudioSource*> sounds;
  std::vector<std::string> heard;
};

TEST_F(CollectibleTest, StartsWithItsEffectAndSoundsPutAway) {
  auto& c = Make();
  World().Frame(0.1);
  EXPECT_FALSE(effect->Owner().ActiveSelf());
  EXPECT_FALSE(sounds[0]->Owner().ActiveSelf());
  EXPECT_FALSE(sounds[1]->Owner().ActiveSelf());
  EXPECT_TRUE(c.ShadowWasActive());
  EXPECT_FALSE(c.IsCollected());
  EXPECT_EQ(engine::Application::TargetFrameRate(), 60);
}

// An empty list accepts whatever touches the coin, a longer list accepts a match with one of its
// entries, and case matters: "player" refuses "Player".
TEST_F(CollectibleTest, OnlyTheListedTagsCollect) {
  struct Case {
    std::vector<std::string> tags;
    const char* toucherTag;
    bool collected;
  } cases[] = {
      {{}, "Untagged", true},
      {{"Player"}, "Player", true},
      {{"Worker", "Player"}, "Player", true},
      {{"Worker", "Player"}, "Customer", false},
      {{"player"}, "Player", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.toucherTag);
    // A fresh coin for the case, because a collected one ignores further touches and the old log
    // would spoil the count. The player is reused with another tag.
    MakeCoin();
    auto& c = Make(k.tags);
    player->SetTag(k.toucherTag);
    Touch(player);
    Touch(player);
    EXPECT_EQ(c.IsCollected(), k.collected);
    EXPECT_EQ(heard.size(), k.collected ? 1u : 0u);  // the second touch does nothing
  }
}

TEST_F(CollectibleTest, ACollectHidesThePickupPlaysOneSoundAndTidiesUpWhenAllHaveFinished) {
  // Queued before the touch, so that the draw for the sound gives index 1 instead of a random one.
  engine::ScriptedRandom::PushInt(1);
  auto& c = Make();
  Touch(player);
  EXPECT_TRUE(c.IsCollected());
  EXPECT_EQ(heard, (std::vector<std::string>{"collected Coin"}));
  EXPECT_FALSE(mesh->ActiveSelf());
  EXPECT_FALSE(shadow->ActiveSelf());
  EXPECT_TRUE(effect->Owner().ActiveSelf());
  EXPECT_TRUE(effect->IsPlaying());
  EXPECT_FALSE(sounds[0]->Owner().ActiveSelf());
  EXPECT_TRUE(sounds[1]->IsPlaying());  // the scripted pick: the two-second one

  // With the frame inside Touch about 1.3 s have passed: beyond the 1 s effect, short of the 2 s
  // sound. Ten more frames make 2.3 s, beyond both, and the coin is put away.
  World().Frames(12, 0.1);  // the effect is over, the sound is not
  EXPECT_TRUE(coin->ActiveSelf());
  World().Frames(10, 0.1);
  EXPECT_FALSE(coin->ActiveSelf());
  EXPECT_FALSE(effect->Owner().ActiveSelf());
  EXPECT_FALSE(sounds[1]->Owner().ActiveSelf());
  ExpectNoErrors();
}

TEST_F(CollectibleTest, WithDestroyOnCollectedTheObjectGoesAndCannotBeRestored) {
  auto& c = Make({}, true);
  // With sound and particles off there is nothing to wait for, so the object is gone within the
  // single frame of Touch.
  c.PlaySounds = false;
  c.PlayParticles = false;
  // The component lives until the end of the frame that destroyed it.
  c.OnDestroyed.AddListener([&c](Object&) { c.Restore(); });
  Touch(player);
  EXPECT_EQ(heard, (std::vector<std::string>{"collected Coin", "destroyed Coin"}));
  EXPECT_EQ(engine::FindObjectsOfType<Collectible>(true).size(), 0u);
  // The refused restore is reported as an error and raises no event: `heard` above has no
  // "restored" entry.
  EXPECT_TRUE(engine::Console::Contains(engine::LogType::Error,
                                        "Collectible /Coin cannot be restored: its object was already destroyed."));
}

TEST_F(CollectibleTest, RestoreBeforeTheEffectEndsMakesItCollectableAgainWithNoTidyUp) {
  shadow->SetActive(false);
  auto& c = Make();
  c.PlaySounds = false;
  Touch(player);
  c.Restore();
  // Two seconds outlast the 1 s effect, so a tidy-up still pending from the first touch would have
  // switched the coin off by now.
  World().Frames(20, 0.1);
  EXPECT_TRUE(coin->ActiveSelf());
  EXPECT_TRUE(mesh->ActiveSelf());
  EXPECT_FALSE(shadow->ActiveSelf());  // it was hidden at creation: not shown again
  EXPECT_FALSE(c.IsCollected());
  Touch(player);
  EXPECT_EQ(heard, (std::vector<std::string>{"collected Coin", "restored Coin", "collected Coin"}));
}

TEST_F(CollectibleTest, IgnoredContactsDoNothingButCollectStillWorks) {
  auto& c = Make();
  c.IgnoreCollisions = true;
  Touch(player);
  EXPECT_FALSE(c.IsCollected());
  // IgnoreCollisions is still set here: it closes the contact path and leaves a direct call alone.
  c.Collect();
  EXPECT_TRUE(c.IsCollected());
}

}  // namespace
