#pragma once
// ILooter: the observables of a view model that loots (the player). A base to
// inherit beside AViewModel, so the members keep their names; the view model
// exposes them under those names (BRIO_EXPOSE(LootBubbleLabel, ...)).
// Components find it with ComponentBehaviour<ILooter>.

#include <string>

#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "world/looting/SignalLoot.h"

namespace World::Looting {

class ILooter {
 public:
  virtual ~ILooter() = default;

  Core::MVVM::ObservableData<std::string> LootBubbleLabel{std::string()};
  Core::MVVM::ObservableData<bool> LootBubbleVisible{false};
  // What the looter collected.
  Core::MVVM::ObservableCommand<SignalLoot> ChannelLoot;
  // Collected money was credited.
  Core::MVVM::ObservableCommand<> OnLootable;

 protected:
  ILooter() = default;
};

}  // namespace World::Looting
