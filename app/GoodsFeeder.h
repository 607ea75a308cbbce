#pragma once
// A demo stand-in for the machines that feed a venue: every `seconds` of game
// time it bakes one item of `kind` into `pile`, while the pile has room.

#include "customers/common/Goods.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Time.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace brio::app {

class GoodsFeeder : public engine::Component {
  BRIO_COMPONENT(GoodsFeeder, engine::Component)

 public:
  engine::Ref<World::Stacking::ModelStackableBatch> pile;
  engine::Ref<Customers::Common::GoodsDefinition> kind;
  float seconds = 1.f;
  BRIO_FIELDS(pile, kind, seconds)
  int Made() const { return made_; }

 protected:
  void OnUpdate() override {
    elapsed_ += engine::Time::DeltaTime();
    auto* p = pile.TryGet();
    auto* k = kind.TryGet();
    if (p == nullptr || k == nullptr || elapsed_ < seconds) return;
    elapsed_ = 0.f;
    if (p->FreeSlots() <= 0) return;
    auto* item = k->Spawn();
    if (auto* u = dynamic_cast<World::Stacking::ModelStackableUpgradeable*>(item))
      u->Process(World::Stacking::StackableUpgradeType::Bake1, 1.f);
    item->Tf().SetPosition(GetTransform().Position());
    p->Push(item, false);
    ++made_;
  }

 private:
  float elapsed_ = 0.f;
  int made_ = 0;
};

}  // namespace brio::app
