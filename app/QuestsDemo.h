#pragma once
// The quests and achievements of the demo: a quest queue on the demo level
// whose steps the run itself achieves (a delivery to the counter, the player's
// first level, the oven's upgrade) and one it leaves open (savings), drawn
// with line arrows from the player; and two chained achievements on the coins
// earned, the first collected from its window near the end of the run.

#include <iosfwd>
#include <string>

namespace engine {
class World;
}

namespace brio::app {

// Before the scenes, after the looting, player and upgrade content: the queue's
// node, the arrow template, the medal currency and the achievements.
void CreateQuestsContent(engine::World& world, std::ostream& out);
// Last in a level's build: the queue and its quests, the arrows, the player's
// anchor and the achievements window.
void BuildQuestsLevel();
// After each frame: quests entered and completed, arrows, the achievements.
void ObserveQuests(std::ostream& out);
// At the end: the quest line and the achievements.
void SummariseQuests(std::ostream& out);
// "quests completed: 3 of 4 (current: ...)".
std::string QuestSummaryLine();

}  // namespace brio::app
