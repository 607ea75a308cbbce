#pragma once
// Bindings that switch their own object on or off at once. They keep hearing
// values while the object is inactive (bindings subscribe on creation, not on
// enable), so a binding that hid its object shows it again when a value allows.
// An object authored inactive is not created yet, so its bindings are silent
// until it is first activated by something else.

#include "core/mvvm/ABindingData.h"
#include "core/utils/ComparisonRange.h"
#include "core/utils/ComparsionMode.h"

namespace Core::MVVM::ViewModels {

// Whether `value` meets `condition` under `mode`. An unknown mode throws
// engine::ArgumentOutOfRangeError naming "mode". Exact floats compare with ==:
// a "difference below the smallest subnormal" test is the same on IEEE
// hardware but never passes where denormals flush to zero.
bool MeetsCondition(int value, int condition, Core::Utils::ComparsionMode mode);
bool MeetsCondition(float value, float condition, Core::Utils::ComparsionMode mode);

// Active exactly when the value differs from `invert`.
class BindActive : public ABindingData<bool> {
  BRIO_COMPONENT(BindActive, ABindingData<bool>)

 public:
  bool invert = false;
  BRIO_FIELDS(invert)

 protected:
  void OnValue(const bool& value) override;
};

// Active exactly when the value meets `condition` under `mode`.
class BindActiveInt : public ABindingData<int> {
  BRIO_COMPONENT(BindActiveInt, ABindingData<int>)

 public:
  Core::Utils::ComparsionMode mode = Core::Utils::ComparsionMode::Exact;
  int condition = 0;
  BRIO_FIELDS(mode, condition)

 protected:
  void OnValue(const int& value) override;
};

class BindActiveFloat : public ABindingData<float> {
  BRIO_COMPONENT(BindActiveFloat, ABindingData<float>)

 public:
  Core::Utils::ComparsionMode mode = Core::Utils::ComparsionMode::Exact;
  float condition = 0.f;
  BRIO_FIELDS(mode, condition)

 protected:
  void OnValue(const float& value) override;
};

// Active exactly when `condition` contains the value.
class BindActiveIntRange : public ABindingData<int> {
  BRIO_COMPONENT(BindActiveIntRange, ABindingData<int>)

 public:
  Core::Utils::ComparisonRange<int> condition;
  BRIO_FIELDS(condition)

 protected:
  void OnValue(const int& value) override;
};

class BindActiveFloatRange : public ABindingData<float> {
  BRIO_COMPONENT(BindActiveFloatRange, ABindingData<float>)

 public:
  Core::Utils::ComparisonRange<float> condition;
  BRIO_FIELDS(condition)

 protected:
  void OnValue(const float& value) override;
};

}  // namespace Core::MVVM::ViewModels
