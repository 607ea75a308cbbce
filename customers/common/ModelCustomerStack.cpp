#include "customers/common/ModelCustomerStack.h"

#include <algorithm>
#include <cmath>

#include "core/tween/EZQueue.h"
#include "core/utils/Helper.h"
#include "customers/common/Goods.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Time.h"

namespace Customers::Common {

using engine::Quaternion;
using engine::Vector3;
using World::Stacking::ModelStackable;

bool ModelCustomerStack::Append(ModelStackable* item) {
  if (item == nullptr) return false;
  if (static_cast<int>(Items.size()) + _flights >= kPositions) {
    engine::Console::LogWarning("ModelCustomerStack on " + Name() + " is full: the item goes back to its pool", this);
    item->Remove();
    return false;
  }
  auto& tf = item->Tf();
  const Vector3 from = tf.Position();
  const Quaternion fromRotation = tf.Rotation();
  ++_flights;
  engine::Ref<ModelCustomerStack> self(this);
  engine::Ref<ModelStackable> ref(item);
  const std::uint32_t use = item->PoolUse();
  const std::uint32_t visit = _visit;
  Core::Tween::EZ::Spawn()
      ->Tween(kFlightSeconds,
              [self, ref, use, from, fromRotation](const Core::Tween::EZData& d) {
                ModelCustomerStack* stack = self.TryGet();
                ModelStackable* it = ref.TryGet();
                if (stack == nullptr || it == nullptr || !it->SameUse(use)) return;
                const engine::Transform* a = stack->anchor.TryGet();
                const Quaternion to = a != nullptr ? a->Rotation() : fromRotation;
                auto& t = it->Tf();
                t.SetPositionAndRotation(
                    Core::Utils::Helper::LerpParabolic(from, stack->TopPoint(it->height), d.QuadOutIn(), kArcHeight),
                    engine::Rotations::Nlerp(fromRotation, to, d.Linear));
                t.SetLocalScale(Vector3(1.f) * d.BackOut());
              })
      .Call([self, ref, use, visit] {
        ModelStackable* it = ref.TryGet();
        ModelCustomerStack* stack = self.TryGet();
        if (stack != nullptr) {
          stack->Land(it, use, visit);
        } else if (it != nullptr && it->SameUse(use)) {
          it->Remove();  // its customer is gone: never left loose in the world
        }
      });
  return true;
}

void ModelCustomerStack::Land(ModelStackable* item, std::uint32_t use, std::uint32_t visit) {
  if (visit != _visit) {
    if (item != nullptr && item->SameUse(use)) item->Remove();
    return;
  }
  _flights = std::max(0, _flights - 1);
  if (item == nullptr || !item->SameUse(use)) return;
  _itemPositions[Items.size()] = TopPoint(item->height);
  Items.emplace_back(item);
  IsHolding.SetValue(true);
}

Vector3 ModelCustomerStack::TopPoint(float extra) const {
  const engine::Transform* a = anchor.TryGet();
  const engine::Transform& t = a != nullptr ? *a : Tf();
  float h = extra;
  for (const auto& item : Items) {
    if (const ModelStackable* it = item.TryGet()) h += it->height;
  }
  return t.Position() + t.Up() * h;
}

bool ModelCustomerStack::TryRemoveLast() {
  if (Items.empty()) return false;
  if (ModelStackable* it = Items.back().TryGet()) it->Remove();
  Items.pop_back();
  IsHolding.SetValue(!Items.empty());
  return true;
}

void ModelCustomerStack::Clear() {
  for (auto& item : Items) {
    if (ModelStackable* it = item.TryGet()) it->Remove();
  }
  Items.clear();
  ++_visit;
  _flights = 0;
  IsHolding.SetValue(false);
}

int ModelCustomerStack::TotalTips() const {
  int tips = 0;
  for (const auto& item : Items) {
    const ModelStackable* it = item.TryGet();
    if (it == nullptr) continue;
    if (const auto* goods = dynamic_cast<const GoodsDefinition*>(it->Definition.TryGet())) tips += goods->tips;
  }
  return tips;
}

void ModelCustomerStack::Layout(float deltaTime) {
  if (Items.empty()) return;
  const engine::Transform* a = anchor.TryGet();
  const engine::Transform& t = a != nullptr ? *a : Tf();
  const Vector3 base = t.Position();
  const Vector3 up = t.Up();
  const Quaternion rotation = t.Rotation();
  float h = 0.f;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    ModelStackable* it = Items[i].TryGet();
    if (it == nullptr) continue;
    const Vector3 target = base + up * h;
    const float root = std::sqrt(h + it->height);
    const float k = root > 0.f ? std::clamp(deltaTime * lerpForce / root, 0.f, 1.f) : 1.f;
    Vector3& slot = _itemPositions[i];
    slot += (target - slot) * k;
    it->Tf().SetPositionAndRotation(slot, rotation);
    h += it->height;
  }
}

void ModelCustomerStack::OnLateUpdate() { Layout(engine::Time::DeltaTime()); }

}  // namespace Customers::Common
