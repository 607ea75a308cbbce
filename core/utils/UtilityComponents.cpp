/*
 * Carries out the work of the small components from their lifecycle and collision callbacks. Some
 * act once, on creation or at the first hit, while others repeat their step on each update.
 * Targets held as references are looked up at the moment of use, so a missing one means nothing is
 * moved or copied.
 */
#include "core/utils/UtilityComponents.h"

#include <algorithm>
#include <string>

#include "core/utils/Helper.h"
#include "engine/Camera.h"
#include "engine/Console.h"
#include "engine/Input.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace Core::Utils {

void PlatformConditionalObject::OnCreate() {
  // An empty list matches no platform, so the object is then destroyed everywhere.
  if (std::find(platforms.begin(), platforms.end(), engine::Application::Platform()) == platforms.end())
    engine::Destroy(&Owner());
}

float TinyScaler::ScaleFactor() {
  engine::Canvas* canvas = ResolveComponent<engine::Canvas>(true).TryGet();
  if (canvas == nullptr || !canvas->IsRootCanvas()) return -1.f;
  if (canvas->GetRenderMode() == engine::RenderMode::WorldSpace) return 1.f;
  engine::Vector2 size = canvas->RenderingDisplaySize();
  const auto& displays = engine::Screen::Displays();
  const int target = canvas->TargetDisplay();
  // Display 0 keeps the canvas's own size, and so does a target index beyond the displays present.
  if (target > 0 && target < static_cast<int>(displays.size())) {
    const engine::Display& d = displays[static_cast<std::size_t>(target)];
    size = engine::Vector2(static_cast<float>(d.renderingWidth), static_cast<float>(d.renderingHeight));
  }
  const float base = static_cast<float>(baseSize);
  // The smaller ratio wins: 1080 by 1920 with a base of 720 gives min(1.5, 2.67) = 1.5.
  return std::min(size.x / base, size.y / base);
}

void TinyScaler::OnCreate() {
  // A nested canvas takes its parent's scale: writing -1 there would only be refused.
  const float factor = ScaleFactor();
  if (factor > 0.f) ResolveComponent<engine::Canvas>(true)->SetScaleFactor(factor);
}

void RectTransformCopyPosition::OnCreate() {
  _rectTransform = engine::Ref<engine::RectTransform>(GetComponent<engine::RectTransform>());
}

void RectTransformCopyPosition::OnLateUpdate() {
  const engine::RectTransform* to = _to.TryGet();
  if (to == nullptr) return;
  GetTransform().SetPosition(to->GetTransform().Position());
}

void InjectRandomPrefab::OnCreate() {
  const engine::Ref<engine::Object> variant = Helper::GetRandomItem(variants);
  if (const engine::Object* prototype = variant.TryGet()) {
    engine::Object* copy = engine::Instantiate(prototype, &Owner());
    engine::Transform& tf = copy->Tf();
    // This overwrites the root pose authored in the prefab, so an offset has to sit on one of its
    // children.
    tf.SetLocalPosition(engine::Vector3(0, 0, 0));
    tf.SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
    tf.SetLocalScale(engine::Vector3(1, 1, 1));
  } else {
    engine::Console::LogWarning("InjectRandomPrefab on " + Owner().Path() + " has no variant to create.", this);
  }
  engine::Destroy(this);
}

void DestroyOnAnyKey::OnUpdate() {
  if (engine::Input::AnyHeld()) engine::Destroy(&Owner());
}

void Knockable::OnCollisionEnter(const engine::Collision& collision) {
  engine::Rigidbody& body = Owner().GetOrAddComponent<engine::Rigidbody>();
  // A collision velocity of (2, 0, 0) gives an impulse of (2, 1, 0); as an impulse, it moves a
  // heavier body less.
  body.AddForce(collision.bodyVelocity + engine::Vector3(0, 1, 0), engine::ForceMode::Impulse);
  // The component goes first while the object lingers, so later hits neither push again nor
  // schedule another destruction.
  engine::Destroy(this);
  engine::DestroyAfter(&Owner(), destroyDelay);
}

}  // namespace Core::Utils
