#pragma once
// IMoneyReceivedEvent: a component that grants money; MoneyReceived carries
// the currency right after the grant (the shop's coin burst listens to it).

#include "core/mvvm/ObservableCommand.h"
#include "world/looting/LootableDefinition.h"

namespace Modules::InAppPurchases::Interfaces {

class IMoneyReceivedEvent {
 public:
  virtual ~IMoneyReceivedEvent() = default;
  virtual ::Core::MVVM::ObservableCommand<World::Looting::LootableDefinition*>& MoneyReceived() = 0;
};

}  // namespace Modules::InAppPurchases::Interfaces
