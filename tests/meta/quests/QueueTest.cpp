// The queue: its order, start, completion, analytics and stored position.

#include <gtest/gtest.h>

#include "engine/Prefs.h"
#include "meta/quests/QuestKinds.h"
#include "tests/meta/quests/QuestsFixture.h"

namespace quests_test {
namespace {

// Looks through the direct children and returns null when none has the name. The callers use the
// result unchecked, so the name must exist.
FlagQuest* Flag(engine::Object* queue, const std::string& name) {
  for (auto* c : queue->Children())
    if (c->Name() == name) return c->GetComponent<FlagQuest>();
  return nullptr;
}

// Done once the payloads pushed to it add up to 5.
class Taker : public AQuest, public IQuestEventHandler<int> {
  BRIO_COMPONENT(Taker, AQuest)

 public:
  // Adds up over several pushes: 2 alone leaves the quest open, and a further 3 completes it.
  int sum = 0;
  bool Done() override { return sum >= 5; }
  void PushEvent(const int& v) override { sum += v; }
};

TEST_F(QuestsTest, QuestsGoBySiblingIndexAndTheStoredPositionStartsThatQuestAfterTheWait) {
  // The stored level is an index into the quests in sibling order. After the move, index 3 is
  // Quest2.
  auto* step = Node("step", 3);
  // Made as Quest0..Quest4, then Quest4 moved first: Quest4, Quest0, Quest1, Quest2, Quest3.
  engine::Object& root = *World().CreateObject("Queue");
  for (int i = 0; i < 5; ++i) World().CreateObject("Quest" + std::to_string(i), &root)->AddComponent<FlagQuest>();
  // Done before the queue component is added, which is why this test builds its objects by hand:
  // the Queue helper adds the component straight after the children.
  Flag(&root, "Quest4")->Owner().SetAsFirstSibling();
  auto* queue = &root.AddComponent<ServiceQuestQueue>([&](ServiceQuestQueue& q) { q.step = step; });
  ASSERT_EQ(queue->Quests().size(), 5u);
  EXPECT_EQ(queue->Quests()[0]->Owner().Name(), "Quest4");

  // 50 frames are about 0.83 s, short of the one second wait. The Start that follows brings the
  // total well past it.
  Frames(50);
  EXPECT_EQ(queue->Current(), nullptr);  // still waiting
  Start();
  ASSERT_NE(queue->Current(), nullptr);
  EXPECT_EQ(queue->Current()->Owner().Name(), "Quest2");
  EXPECT_TRUE(queue->Current()->Visible.Value());
  EXPECT_EQ(Lines("QuestQueue Enter FlagQuest"), 1);  // no replay of the first three
  // Quests before the stored position count as finished and are not entered, so their side effects
  // do not run again.
  for (const char* earlier : {"Quest4", "Quest0", "Quest1"}) EXPECT_EQ(Flag(&root, earlier)->entered, 0) << earlier;

  Flag(&root, "Quest2")->done = true;
  Frames(1);
  EXPECT_EQ(step->Progress.Value(), 4);
  EXPECT_EQ(Lines("QuestQueue Exit FlagQuest"), 1);
  EXPECT_FALSE(Flag(&root, "Quest2")->Visible.Value());
  EXPECT_EQ(queue->Current()->Owner().Name(), "Quest3");  // the next one starts in the same frame
}

TEST_F(QuestsTest, APositionAtOrPastTheEndEndsTheTutorialAndALockedNodeStartsNothing) {
  struct Case {
    const char* name;
    int stored;  // -1: a locked node
  };
  // Both queues have two quests, indexes 0 and 1, so a stored 2 is the first position past them
  // and 7 lies far beyond.
  for (const Case c : {Case{"at the end", 2}, Case{"past the end", 7}, Case{"locked", -1}}) {
    SCOPED_TRACE(c.name);
    // The log would otherwise carry lines over from the previous case into the checks below.
    engine::Console::Clear();
    ProgressionNode* step = nullptr;
    if (c.stored >= 0) {
      step = Node(std::string("step_") + c.name, c.stored);
    } else {
      auto* parent = Node("parent");
      step = World().CreateAsset<ProgressionNode>("lockedStep", [&](ProgressionNode& p) {
        p.guid = "lockedStep";
        p.parent = parent;
      });
      // A node whose parent is still at level 0 reports -1, which is how the queue can tell locked
      // from not started.
      ASSERT_EQ(step->Progress.Value(), -1);
    }
    auto* queue = Queue(step, {Make<FlagQuest>(), Make<FlagQuest>()});
    const engine::Ref<ServiceQuestQueue> ref(queue);
    Start();
    EXPECT_EQ(Lines("QuestQueue Enter FlagQuest"), 0);
    if (c.stored >= 0) {
      // With nothing left to run, the queue destroys itself and leaves its container.
      EXPECT_FALSE(ref);
      EXPECT_EQ(ServiceQuestQueue::Container().Resolve(true), nullptr);
    } else {
      // A locked queue stays alive but idle, so it has to be destroyed here by hand.
      ASSERT_TRUE(ref);
      EXPECT_EQ(queue->Current(), nullptr);
      EXPECT_TRUE(LoggedError("is locked"));
      engine::Destroy(&queue->Owner());
      Frames(1);
    }
  }
}

TEST_F(QuestsTest, QuestsAlreadyMetCompleteOnePerFrame) {
  auto* step = Node("step");
  const auto done = Make<FlagQuest>([](FlagQuest& f) { f.done = true; });
  auto* queue = Queue(step, {done, done, done});
  const engine::Ref<ServiceQuestQueue> ref(queue);
  // The loop ends in the frame of the first completion, so the single frames after it can be
  // counted one by one.
  int frames = 0;
  while (step->Progress.Value() == 0 && frames++ < 120) Frames(1);
  ASSERT_EQ(step->Progress.Value(), 1);
  Frames(1);
  EXPECT_EQ(step->Progress.Value(), 2);
  Frames(1);
  EXPECT_EQ(step->Progress.Value(), 3);
  Frames(1);
  // The frame after the third completion is enough for the queue to be gone.
  EXPECT_FALSE(ref);  // past the last quest
}

TEST_F(QuestsTest, OnlyQuestsWithAnAnalyticsStepAreReported) {
  auto* step = Node("step");
  // Zero is a valid analytics step. Negative values, here -1 and -5, keep a quest out of the
  // reports.
  const auto quest = [](int analyticsStep) {
    return Make<FlagQuest>([=](FlagQuest& f) {
      f.done = true;
      f.analyticsStep = analyticsStep;
    });
  };
  auto* queue = Queue(step, {quest(-1), quest(0), quest(-5), quest(4)}, 7);
  // Renamed after the queue was built, so the report has to use the object's name as it is at
  // completion.
  queue->Owner().Children()[1]->SetName("Carry buns");
  // 60 frames of waiting plus one for each of the four quests, with a few to spare.
  Frames(70);
  ASSERT_EQ(recorder->quests.size(), 2u);
  EXPECT_EQ(recorder->quests[0].scene, 7);
  EXPECT_EQ(recorder->quests[0].step, 0);
  EXPECT_EQ(recorder->quests[0].name, "Carry buns");
  EXPECT_EQ(recorder->quests[1].step, 4);
  EXPECT_EQ(recorder->quests[1].name, "Quest3");
}

TEST_F(QuestsTest, WithoutTheAnalyticsServiceAReportedQuestWaitsWithoutExiting) {
  auto* step = Node("step");
  Queue(step, {Make<FlagQuest>([](FlagQuest& f) {
                 f.done = true;
                 f.analyticsStep = 2;
               }),
               Make<FlagQuest>()});
  // Takes the analytics service away together with the recorder, as they share an object.
  engine::Destroy(&recorder->Owner());
  Start();
  // The report comes before the step advances, so a failed report leaves the quest current and the
  // stored position unchanged.
  EXPECT_EQ(step->Progress.Value(), 0);
  EXPECT_EQ(Lines("QuestQueue Exit FlagQuest"), 0);
  bool reported = false;
  for (const auto& e : Logged(engine::LogType::Exception)) reported |= e.find("not registered") != std::string::npos;
  EXPECT_TRUE(reported);

  auto* analytics = World().CreateObject("Analytics2");
  analytics->AddComponent<Core::Analytics::ServiceBrioAnalytics>();
  auto* again = &analytics->AddComponent<Recorder>();
  // The queue tries the same quest again in later frames, so it recovers once the service is back.
  Frames(2);
  EXPECT_EQ(step->Progress.Value(), 1);
  EXPECT_EQ(Lines("QuestQueue Exit FlagQuest"), 1);
  // One event in spite of many failed attempts: these were not saved up for the new service.
  ASSERT_EQ(again->quests.size(), 1u);
  EXPECT_EQ(again->quests[0].step, 2);
}

TEST_F(QuestsTest, ACountingQuestShowsItsCountAndBouncesOnlyOnAChange) {
  auto* node = Node("counted", 3);
  auto* step = Node("step");
  auto* queue = Queue(step, {Make<QuestNodeLevelCount>([&](QuestNodeLevelCount& q) {
                       q.node = node;
                       q.nodeLevelReq = 10;
                     }),
                     Make<FlagQuest>()});
  auto* quest = static_cast<QuestNodeLevelCount*>(queue->Quests()[0].Get());
  int bounces = 0;
  // Added before the start, so it also hears the bounce that comes with the first count shown.
  quest->ProgressBounce.AddListener(Core::MVVM::Listener<>(quest, [&] { ++bounces; }));
  Start();
  EXPECT_EQ(quest->ProgressLabel.Value(), "3/10");
  EXPECT_FLOAT_EQ(quest->Progress.Value(), 0.3f);
  // Showing 3/10 for the first time counts as a change. The ten frames after it, with the count
  // still at 3, add no bounce.
  EXPECT_EQ(bounces, 1);
  Frames(10);
  EXPECT_EQ(bounces, 1);
  node->SetProgress(4);
  Frames(1);
  EXPECT_EQ(quest->ProgressLabel.Value(), "4/10");
  EXPECT_EQ(bounces, 2);
  node->SetProgress(12);
  Frames(1);
  EXPECT_EQ(step->Progress.Value(), 1);
  // 12 of 10 would be 1.2, so the fraction is capped at 1.
  EXPECT_FLOAT_EQ(quest->Progress.Value(), 1.f);
}

TEST_F(QuestsTest, ACountingQuestWithATargetOfZeroIsCompleteWithFullProgress) {
  auto* step = Node("step");
  auto* queue = Queue(step, {Make<QuestLootAmount>([&](QuestLootAmount& q) {
                       q.type = coins;
                       // With a target of 0 the fraction would be 0 divided by 0. The quest is met
                       // from its first check, as 0 coins are enough.
                       q.requiredAmount = 0;
                     }),
                     Make<FlagQuest>()});
  auto* quest = static_cast<QuestLootAmount*>(queue->Quests()[0].Get());
  Start();
  EXPECT_EQ(step->Progress.Value(), 1);
  EXPECT_FLOAT_EQ(quest->Progress.Value(), 1.f);  // never NaN
  EXPECT_EQ(quest->ProgressLabel.Value(), "0/0");
}

TEST_F(QuestsTest, TheNextQuestWaitsASecondOfGameTimeWhenNotCompletedByTheQueue) {
  auto* step = Node("step");
  auto* queue = Queue(step, {Make<FlagQuest>(), Make<FlagQuest>()});
  Start();
  // False stands for a completion that does not come from the queue's own check. The step advances
  // at once, but no quest is current until the wait is over.
  queue->CompleteQuest(false);
  EXPECT_EQ(step->Progress.Value(), 1);
  EXPECT_EQ(queue->Current(), nullptr);
  Frames(30);
  EXPECT_EQ(queue->Current(), nullptr);
  // Together with the 30 before, 62 frames, just past the second.
  Frames(32);
  ASSERT_NE(queue->Current(), nullptr);
  EXPECT_EQ(queue->Current()->Owner().Name(), "Quest1");
}

TEST_F(QuestsTest, TheQueueGoesOnAfterARestartAndTheInterruptedQuestStartsAgain) {
  // First run: the first quest is done, the delay has run half its time.
  const auto build = [&] {
    // `build` runs once in each world with the same guids, and through these the stored levels are
    // found again.
    auto* a = Node("a");
    auto* step = Node("step");
    Queue(step, {Make<QuestNodeLevel>([&](QuestNodeLevel& q) { q.node = a; }),
                 Make<QuestDelay>([](QuestDelay& q) { q.delaySeconds = 2.f; }),
                 Make<QuestNodeLevel>([&](QuestNodeLevel& q) { q.node = Node("b"); })});
    return std::pair{a, step};
  };
  auto [a, step] = build();
  Start();
  a->Upgrade();
  Frames(1);
  ASSERT_EQ(step->Progress.Value(), 1);
  // One of the delay's two seconds passes before the restart.
  Frames(60);
  // The pointers from the first run, `a` and `step` among them, belong to the old world and must
  // not be used from here on.
  RestartWorld();
  engine::Console::Clear();

  Services();
  auto [a2, step2] = build();
  EXPECT_EQ(step2->Progress.Value(), 1);
  Start();
  auto* queue = ServiceQuestQueue::Container().Resolve();
  ASSERT_NE(queue->Current(), nullptr);
  EXPECT_EQ(queue->Current()->TypeName(), "QuestDelay");
  // The console was cleared after the restart, so zero means that the finished first quest was not
  // entered in the second run.
  EXPECT_EQ(Lines("QuestQueue Enter QuestNodeLevel"), 0);
  // Had the delay resumed with the second it had already run, 1.5 s more would have completed it.
  Frames(90);  // 1.5 s: the wait started again from the beginning
  EXPECT_EQ(step2->Progress.Value(), 1);
  Frames(32);
  EXPECT_EQ(step2->Progress.Value(), 2);
  // This is the third quest, which has the same type as the first and waits on node "b".
  EXPECT_EQ(Lines("QuestQueue Enter QuestNodeLevel"), 1);
}

TEST_F(QuestsTest, AConditionalObjectGoesOnceTheQueueReachesItsStep) {
  auto* step = Node("step");
  auto* early = World().CreateObject("Early");
  // Goes when the queue's step reaches 1, that is, once the first quest is done.
  early->AddComponent<QuestConditionalObject>([](QuestConditionalObject& c) { c.destroyStep = 1; });
  const engine::Ref<engine::Object> earlyRef(early);
  auto* queue = Queue(step, {Make<FlagQuest>(), Make<FlagQuest>()});
  // Created after the queue, while the early object came before it, so both orders of creation are
  // covered.
  auto* late = World().CreateObject("Late");
  late->AddComponent<QuestConditionalObject>([](QuestConditionalObject& c) { c.destroyStep = 2; });
  const engine::Ref<engine::Object> lateRef(late);
  Start();
  EXPECT_TRUE(earlyRef);
  static_cast<FlagQuest*>(queue->Current())->done = true;
  Frames(2);
  EXPECT_FALSE(earlyRef);
  EXPECT_TRUE(lateRef);
  auto* already = World().CreateObject("Already");
  // The step stands at 1 by now, already past this object's 0, so the object has to notice that by
  // itself, without a further change of the step.
  already->AddComponent<QuestConditionalObject>([](QuestConditionalObject& c) { c.destroyStep = 0; });
  const engine::Ref<engine::Object> alreadyRef(already);
  Frames(1);
  EXPECT_FALSE(alreadyRef);
}

TEST_F(QuestsTest, TheQueueCarriesPayloadsOnlyToAQuestThatTakesThem) {
  auto* step = Node("step");
  auto* queue = Queue(step, {Make<FlagQuest>(), Make<Taker>()});
  Start();
  // Payloads go to the current quest. One that does not handle the type lets them pass without an
  // error.
  queue->PushEvent(3);  // the flag quest takes no payload
  queue->PushEvent(std::string("ignored"));
  static_cast<FlagQuest*>(queue->Current())->done = true;
  Frames(1);
  // Pushed with no frame in between: the quest gathers both, and the next check finds 2 + 3 = 5.
  queue->PushEvent(2);
  queue->PushEvent(3);
  Frames(1);
  EXPECT_EQ(step->Progress.Value(), 2);
}

}  // namespace
}  // namespace quests_test
