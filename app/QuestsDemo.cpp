/*
 * Builds a queue of four quests and two chained achievements for the demo level, then watches them
 * and prints what changes. CreateQuestsContent makes the assets and templates and keeps them in
 * g_content; BuildQuestsLevel ties them to objects already standing in the level, so it has to
 * come second. ObserveQuests runs after each frame, compares the live state with g_seen and prints
 * the differences, and it also collects the first achievement itself. The summary functions read
 * the same step node that the queue is given.
 */
#include "app/QuestsDemo.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Content.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ModelWindow.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "meta/achievements/Achievements.h"
#include "meta/quests/QuestArrows.h"
#include "meta/quests/QuestKinds.h"
#include "meta/quests/ServiceQuestQueue.h"
#include "meta/upgrades/ModelUpgradeTrigger.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ServiceInventory.h"
#include "world/player/ModelPlayer.h"
#include "world/stacking/ModelStackableBatch.h"

namespace brio::app {
namespace {

using Core::Progression::ProgressionNode;
using Modules::Achievements::AchievementCard;
using Modules::Achievements::AchievementDefinition;
using Modules::Achievements::ServiceAchievementList;
using namespace Modules::Quests;

// The achievement is collected once the player's walk is over, after the
// money lines the other parts of the run print.
constexpr std::int64_t kCollectFrame = 560;
constexpr int kSavings = 1000;

// Refs: the summary line may be asked for after the run's world has ended.
struct Content {
  engine::Ref<ProgressionNode> step;
  engine::Ref<engine::LineRenderer> line;
  engine::Ref<World::Looting::LootableDefinition> coins;
  engine::Ref<World::Looting::LootableDefinition> medals;
  engine::Ref<AchievementDefinition> first;
  engine::Ref<AchievementDefinition> second;
  engine::Ref<AchievementCard> card;
};
Content g_content;
// Returned by QuestSummaryLine once the step node is gone. The 4 here and in that function is
// written by hand and has to match the number of quests BuildQuestsLevel adds.
std::string g_lastSummary = "quests completed: 0 of 4";

// What the run saw last, so each change is printed once.
struct Seen {
  engine::Ref<AQuest> current;
  engine::Ref<ServiceQuestArrowLine> lines;  // kept: a search of the scene every frame is costly
  // -1 stands for no step seen yet, so the first reading is not mistaken for a completed quest.
  int step = -1;
  std::size_t arrows = 0;
  bool arrowsChanged = false;
  bool hint = false;
  int badge = -1;
  bool collected = false;
  std::vector<std::string> completed;
};
Seen g_seen;

// Scans the assets of type T and returns the first with this name, or null when there is none.
// Callers look up assets that other content creates, so that content has to be made first.
template <class T>
T* FindAsset(engine::World& world, const std::string& name) {
  for (T* a : world.template FindAssets<T>())
    if (a->Name() == name) return a;
  return nullptr;
}

// Matches the name of the object that owns the component, not of the component itself. Returns the
// first match or null.
template <class T>
T* FindNamed(const std::string& name) {
  for (T* c : engine::FindObjectsOfType<T>(true))
    if (c->Owner().Name() == name) return c;
  return nullptr;
}

// Gives the type name and the quoted object name; quests that count something also get their
// progress label, found by the cast to AQuestCount.
std::string Describe(AQuest& quest) {
  std::string s = std::string(quest.TypeName()) + " \"" + quest.Owner().Name() + "\"";
  if (auto* count = dynamic_cast<AQuestCount*>(&quest)) s += " " + count->ProgressLabel.Value();
  return s;
}

engine::Object* Quest(engine::Object* queue, const std::string& name) {
  return engine::CreateObject(name, queue);
}

}  // namespace

void CreateQuestsContent(engine::World& world, std::ostream& out) {
  // Both records start afresh, so nothing seen in an earlier world is compared with this one.
  // BuildQuestsLevel stores the arrow service in g_seen, so a later reset here would lose it.
  g_content = {};
  g_seen = {};
  auto* step = world.CreateAsset<ProgressionNode>(
      "QuestStep", [](ProgressionNode& n) { n.guid = "5e7a9c1b3d5f7a9c1e3b5d7f9a1c3e5b"; });
  g_content.step = step;
  g_content.line = &world.CreateTemplate("QuestArrowLine")->AddComponent<engine::LineRenderer>();
  g_content.coins = FindAsset<World::Looting::LootableDefinition>(world, "Coins");
  auto* medal = &world.CreateTemplate("MedalItem")->AddComponent<World::Looting::ModelLootable>();
  auto* medals = world.CreateAsset<World::Looting::LootableDefinition>("Medals", [&](auto& d) {
    d.guid = "6f8b0d2c4e6a8b0d2f4c6e8a0b2d4f6c";
    d.iconLabel = "medal";
    d.template_ = medal;
  });
  g_content.medals = medals;
  // Both achievements count on this one node, so the same coins move the 10 and the 500 goal
  // together.
  auto* earned = FindAsset<ProgressionNode>(world, "CoinsEarned");
  auto* first = world.CreateAsset<AchievementDefinition>("EarnCoins10", [&](AchievementDefinition& a) {
    a.guid = "7a9c1d3e5f7b9d1e3f5a7c9e1b3d5f7d";
    a.counter = earned;
    a.requiredProgress = 10;
    a.description = "Earn {0} coins";
    a.rewardCurrency = medals;
    a.rewardAmount = 5;
  });
  auto* second = world.CreateAsset<AchievementDefinition>("EarnCoins500", [&](AchievementDefinition& a) {
    a.guid = "8b0d2e4f6a8c0e2f4a6b8d0f2c4e6a8e";
    // Chains the second achievement to the first; ObserveQuests prints whether it is unlocked
    // right after the first is collected.
    a.parent = first;
    a.counter = earned;
    a.requiredProgress = 500;
    a.description = "Earn {0} coins";
    a.rewardCurrency = medals;
    a.rewardAmount = 60;
  });
  g_content.first = first;
  g_content.second = second;
  g_content.card = &world.CreateTemplate("AchievementCard")->AddComponent<AchievementCard>();
  out << "quests: the queue stands at step " << step->Progress.Value() << "; achievements \"" << first->Name()
      << "\" then \"" << second->Name() << "\" on the coins earned\n";
}

void BuildQuestsLevel() {
  // Without a player there is no anchor and no arrow service; g_seen.lines then stays empty and
  // ObserveQuests skips its arrow part.
  if (auto* player = engine::FindObjectOfType<World::Player::ModelPlayer>(true)) {
    player->Owner().AddComponent<ArrowAnchor>();
    g_seen.lines = &engine::CreateObject("QuestArrows")->AddComponent<ServiceQuestArrowLine>([](ServiceQuestArrowLine& s) {
      s.arrowPrefab = g_content.line;
      s.vOffset = 0.5f;
    });
  }
  auto* counter = FindNamed<World::Stacking::ModelStackableBatch>("Counter");
  auto* ovenZone = FindNamed<Modules::Progression::UpgradeTrigger::ModelUpgradeTrigger>("OvenUpgradeZone");
  auto* player = engine::FindObjectOfType<World::Player::ModelPlayer>(true);
  // If one of these is missing, neither the queue nor the achievements window is built. The coins
  // are null too when CreateQuestsContent has not run or found no "Coins" asset, so this check
  // also guards the uses of g_content further down.
  if (counter == nullptr || ovenZone == nullptr || player == nullptr || g_content.coins == nullptr) return;

  auto* queue = engine::CreateObject("Tutorial");
  Quest(queue, "Deliver buns to the counter")->AddComponent<QuestStackableBatch>([&](QuestStackableBatch& q) {
    q.batch = counter;
    q.mode = Core::Utils::ComparsionMode::Min;
    q.count = 3;
    q.arrowTargets = {&counter->Tf()};
    q.analyticsStep = 0;
  });
  // Watches the player's own level node. A new player's first delivery already raises that level
  // to 1, so this requirement may be met before the quest comes up.
  Quest(queue, "Reach level 1")->AddComponent<QuestNodeLevelCount>([&](QuestNodeLevelCount& q) {
    q.node = player->nodePlayerLevel;
    q.nodeLevelReq = 1;
    q.analyticsStep = 1;
  });
  Quest(queue, "Upgrade the oven")->AddComponent<QuestNodeLevel>([&](QuestNodeLevel& q) {
    // Node and trigger come from the same zone, so the quest follows whichever node the zone was
    // built with.
    q.node = ovenZone->node;
    q.trigger = ovenZone;
    q.arrowTargets = {&ovenZone->Tf()};
    q.analyticsStep = 2;
  });
  Quest(queue, "Save coins")->AddComponent<QuestLootAmount>([&](QuestLootAmount& q) {
    q.type = g_content.coins;
    q.requiredAmount = kSavings;
  });
  // Added after the four quests are children of the object. The step node handed over here is the
  // one ObserveQuests and QuestSummaryLine read the position from.
  queue->AddComponent<ServiceQuestQueue>([](ServiceQuestQueue& q) {
    q.step = g_content.step;
    q.sceneNumber = 1;
  });

  auto* window = engine::CreateObject("AchievementsWindow");
  window->AddComponent<Core::Services::ModelWindow>([](Core::Services::ModelWindow& w) {
    w.unlockNode = g_content.first->counter;
    w.unlockLevel = 1;
  });
  engine::CreateObject("List", window)->AddComponent<ServiceAchievementList>([](ServiceAchievementList& l) {
    l.cardPrefab = g_content.card;
    // Keep the first achievement at the head: ObserveQuests presses the button of the front card
    // and reports it under the first one's name.
    l.data = {g_content.first, g_content.second};
  });
}

void ObserveQuests(std::ostream& out) {
  auto* queue = ServiceQuestQueue::Container().Resolve(true);
  const auto* node = g_content.step.TryGet();
  const int step = node != nullptr ? node->Progress.Value() : -1;
  if (queue != nullptr) {
    AQuest* current = queue->Current();
    // A rise of the step means the quest remembered from the previous call is done, so this has to
    // run before g_seen.current is replaced below. Going from -1 to 0 prints nothing; going from 0
    // to 1 reports step 0 as completed.
    if (g_seen.step >= 0 && step > g_seen.step && g_seen.current) {
      const std::string done = Describe(*g_seen.current.Get());
      out << Stamp() << "quests: step " << g_seen.step << " completed: " << done << " (QuestQueue Exit "
          << g_seen.current->TypeName() << ")\n";
      g_seen.completed.push_back(g_seen.current->Owner().Name());
    }
    if (current != g_seen.current.TryGet() && current != nullptr)
      out << Stamp() << "quests: QuestQueue Enter " << current->TypeName() << ": step " << step << " \""
          << current->Owner().Name() << "\"\n";
    g_seen.current = current;
    // The last hint state is kept when the quest changes, so moving from a quest with a visible
    // hint to one without prints "hint gone".
    if (current != nullptr && current->PreConditionHintVisible.Value() != g_seen.hint) {
      g_seen.hint = current->PreConditionHintVisible.Value();
      out << Stamp() << "quests: " << (g_seen.hint ? "hint shown: the upgrade is not affordable yet" : "hint gone")
          << "\n";
    }
    if (auto* lines = g_seen.lines.TryGet(); lines != nullptr && lines->Owner().ActiveInHierarchy()) {
      // Printed a frame after the change: the lines are drawn in the next per-frame pass.
      if (g_seen.arrowsChanged) {
        g_seen.arrowsChanged = false;
        out << Stamp() << "quests: " << g_seen.arrows << " line arrow(s)";
        for (const auto& e : lines->Shown())
          if (const auto* l = e.instance.TryGet(); l != nullptr && e.target.TryGet() != nullptr)
            out << "; to " << e.target->Owner().Name() << " from " << Vec(l->GetPosition(0)) << " to "
                << Vec(l->GetPosition(1));
        out << "\n";
      }
      // Compared after the printing block, so a change found now is printed by the next call: if
      // the count goes from 0 to 1 in frame 100, the line appears in frame 101. Only the count is
      // compared, not the targets.
      if (lines->Shown().size() != g_seen.arrows) {
        g_seen.arrows = lines->Shown().size();
        g_seen.arrowsChanged = true;
      }
    }
  }
  g_seen.step = step;

  auto* list = ServiceAchievementList::Container().Resolve(true);
  if (list == nullptr) return;
  auto* window = list->Window();
  // The badge starts at -1, so a first reading of 0 is printed as well.
  if (window != nullptr && window->NotificationAmount.Value() != g_seen.badge) {
    g_seen.badge = window->NotificationAmount.Value();
    out << Stamp() << "achievements: badge " << g_seen.badge << "\n";
  }
  const auto* first = g_content.first.TryGet();
  // Collecting waits for both the frame and the achievement's readiness. The collected flag is set
  // only once the button is pressed, so until then later frames try again.
  if (!g_seen.collected && window != nullptr && first != nullptr && engine::Time::FrameCount() >= kCollectFrame &&
      first->IsReady()) {
    window->Visible.SetValue(true);
    const auto cards = list->Cards();
    out << Stamp() << "achievements: window opened with " << cards.size() << " card(s)";
    for (auto* c : cards)
      out << "; \"" << c->Description.Value() << "\" " << c->Counter.Value() << (c->Ready.Value() ? " ready" : "");
    out << "\n";
    if (!cards.empty() && cards.front()->Ready.Value()) {
      auto* inventory = World::Looting::ServiceInventory::Container().Resolve(true);
      // The press comes before the balance and the second achievement's lock are read, so the line
      // below shows the state after it.
      cards.front()->BtnCollect.Emit();
      g_seen.collected = true;
      out << Stamp() << "achievements: collected \"" << g_content.first->Name() << "\": " << g_content.first->rewardAmount
          << " Medals (balance " << (inventory != nullptr ? inventory->GetAmount(g_content.medals.TryGet()) : 0)
          << "); \"" << g_content.second->Name() << "\" unlocks: "
          << (g_content.second->IsUnlocked() ? "yes" : "no") << "\n";
    }
  }
}

std::string QuestSummaryLine() {
  const auto* node = g_content.step.TryGet();
  // With the node gone, the answer is the line from the last call made while it existed, or the
  // initial text if there was none.
  if (node == nullptr) return g_lastSummary;
  std::ostringstream s;
  // A negative step counts as none completed, so -1 prints as 0 of 4.
  s << "quests completed: " << std::max(node->Progress.Value(), 0) << " of 4";
  if (auto* queue = ServiceQuestQueue::Container().Resolve(true); queue != nullptr && queue->Current() != nullptr)
    s << " (current: " << Describe(*queue->Current()) << ")";
  g_lastSummary = s.str();
  return g_lastSummary;
}

void SummariseQuests(std::ostream& out) {
  out << QuestSummaryLine() << "\n";
  out << "achievements:";
  for (const AchievementDefinition* a : {g_content.first.TryGet(), g_content.second.TryGet()}) {
    if (a == nullptr) continue;
    // The first state that holds wins, so a completed achievement is shown as collected whatever
    // the other checks would say.
    const char* state = a->IsCompleted() ? "collected" : a->IsReady() ? "ready" : a->IsPending() ? "pending" : "locked";
    // The counter is capped at the goal: a level of 37 prints as 10/10 for the first achievement
    // and 37/500 for the second.
    out << " " << a->Name() << " " << state << " (" << std::min(a->CounterLevel(), a->requiredProgress) << "/"
        << a->requiredProgress << ")" << (a == g_content.first.TryGet() ? "," : "");
  }
  if (auto* list = ServiceAchievementList::Container().Resolve(true); list != nullptr && list->Window() != nullptr)
    out << "; badge " << list->Window()->NotificationAmount.Value();
  out << "\n";
}

}  // namespace brio::app
