/*
 * Brackets a quest step's own hooks with visibility and console lines, and gives counting steps a
 * check that also refreshes their display.
 */
#include "meta/quests/AQuest.h"

#include <algorithm>

#include "core/utils/Format.h"
#include "engine/Console.h"

namespace Modules::Quests {

void AQuest::Enter() {
  engine::Console::Log("QuestQueue Enter " + std::string(TypeName()), this);
  Visible.SetValue(true);
  OnEnter();
}

void AQuest::Exit() {
  OnExit();
  engine::Console::Log("QuestQueue Exit " + std::string(TypeName()), this);
  Visible.SetValue(false);
}

bool AQuestCount::Done() {
  const int current = Current();
  const int target = Target();
  float progress = 1.f;
  if (target > 0) progress = std::clamp(static_cast<float>(current) / static_cast<float>(target), 0.f, 1.f);
  const float previous = Progress.Value();
  Progress.SetValue(progress);
  if (!shown_ || shown_->first != current || shown_->second != target) {
    shown_.emplace(current, target);
    ProgressLabel.SetValue(::Core::Utils::Format("{0}/{1}", current, target));
  }
  // Compared with the value from before the update. Going from 6/5 to 7/5 changes the label but
  // not the clamped progress of 1, so nothing bounces.
  if (previous != progress) ProgressBounce.Emit();
  return target <= 0 || current >= target;
}

}  // namespace Modules::Quests
