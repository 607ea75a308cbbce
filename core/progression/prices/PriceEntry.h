#pragma once
// PriceEntry: one line of a level's price: a currency and an amount that the
// remote configuration may override (its key; the authored fallback while the
// key is blank).

#include <utility>

#include "core/remote/RemoteConfigValueProvider.h"
#include "engine/Ref.h"
#include "world/looting/LootableDefinition.h"

namespace Core::Progression::Prices {

struct PriceEntry {
  engine::Ref<World::Looting::LootableDefinition> currency;
  Core::RemoteConfig::ValueProvider::RemoteConfigValueInt amount;

  PriceEntry() = default;
  // A fixed amount: blank key, the amount as the fallback.
  PriceEntry(engine::Ref<World::Looting::LootableDefinition> c, int a) : currency(c), amount("", a) {}
  PriceEntry(engine::Ref<World::Looting::LootableDefinition> c, Core::RemoteConfig::ValueProvider::RemoteConfigValueInt a)
      : currency(c), amount(std::move(a)) {}
};

}  // namespace Core::Progression::Prices
