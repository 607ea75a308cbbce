/*
 * Turns each bound value into the owning object's active state, by a flag, a shared comparison or
 * a range's own test.
 */
#include "core/bindings/BindActive.h"

#include "engine/Errors.h"
#include "engine/Object.h"

namespace Core::MVVM::ViewModels {

using Core::Utils::ComparsionMode;

namespace {

// Min and Max include the bound: with condition 3, a value of 3 passes every mode. A NaN float
// passes none.
template <class T>
bool Meets(T value, T condition, ComparsionMode mode) {
  switch (mode) {
    case ComparsionMode::Exact:
      return value == condition;
    case ComparsionMode::Min:
      return value >= condition;
    case ComparsionMode::Max:
      return value <= condition;
  }
  // Each case returns, so only a mode outside the three gets here.
  throw engine::ArgumentOutOfRangeError("mode");
}

}  // namespace

bool MeetsCondition(int value, int condition, ComparsionMode mode) { return Meets(value, condition, mode); }
bool MeetsCondition(float value, float condition, ComparsionMode mode) { return Meets(value, condition, mode); }

// Works as exclusive or: with invert true, a true value deactivates the object.
void BindActive::OnValue(const bool& value) { Owner().SetActive(value != invert); }

void BindActiveInt::OnValue(const int& value) { Owner().SetActive(MeetsCondition(value, condition, mode)); }

void BindActiveFloat::OnValue(const float& value) { Owner().SetActive(MeetsCondition(value, condition, mode)); }

void BindActiveIntRange::OnValue(const int& value) { Owner().SetActive(condition.Contains(value)); }

void BindActiveFloatRange::OnValue(const float& value) { Owner().SetActive(condition.Contains(value)); }

}  // namespace Core::MVVM::ViewModels
