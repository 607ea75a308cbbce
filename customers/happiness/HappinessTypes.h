#pragma once
// The records and interfaces shared by customer happiness: the customer's two
// commands, the authored bands of happiness and the random smile settings.

#include <algorithm>

#include "core/mvvm/ObservableCommand.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"

namespace Customers::Happiness {

// A customer with patience. Its commands are members under their names, so a
// customer that also is a view model exposes them itself.
class IHappinessCustomer {
 public:
  virtual ~IHappinessCustomer() = default;
  // The patience starts.
  Core::MVVM::ObservableCommand<> StartHappiness;
  // The service ended: apply what is left.
  Core::MVVM::ObservableCommand<> ApplyHappiness;
};

enum class ApplyHappinessType { Add = 0, Remove = 1 };

// Bounds in either order, both included.
inline bool RangeContains(const engine::Vector2& range, float value) {
  return value >= std::min(range.x, range.y) && value <= std::max(range.x, range.y);
}

struct HappinessRangeData {
  engine::Vector2 _range{0.f, 1.f};
  float _value = 0.f;
  ApplyHappinessType _applyType = ApplyHappinessType::Add;
  engine::Ref<engine::Sprite> _smile;

  engine::Vector2 Range() const { return _range; }
  float Value() const { return _value; }
  ApplyHappinessType ApplyType() const { return _applyType; }
  engine::Ref<engine::Sprite> Smile() const { return _smile; }
};

struct SpriteRange {
  engine::Vector2 _range{0.f, 1.f};
  engine::Ref<engine::Sprite> _sprite;

  engine::Vector2 Range() const { return _range; }
  engine::Ref<engine::Sprite> Sprite() const { return _sprite; }
};

struct ShowCustomersHappinessViewSettings {
  engine::Vector2 _delay{1.f, 1.f};
  engine::Vector2 _duration{2.f, 4.f};
  engine::Vector2 _blockViewDuration{3.f, 3.f};
  float _chance = 0.25f;
  bool _checkForFailures = true;
  int _failuresCountToForce = 4;

  float RandomDelay() const;
  float RandomDuration() const;
  float BlockViewDuration() const;
  float Chance() const { return _chance; }
  bool CheckForFailures() const { return _checkForFailures; }
  int FailuresCountToForce() const { return _failuresCountToForce; }
};

class IShowCustomerHappinessBehaviour {
 public:
  virtual ~IShowCustomerHappinessBehaviour() = default;
  virtual void Init() = 0;
  virtual void OnUpdate(float deltaTime) = 0;
};

}  // namespace Customers::Happiness
