/*
 * Samples a spline at even fractions into a list and walks a cursor over it. CreatePositions has
 * to fill the list first; with no samples, reads and cursor moves throw. Both step methods move
 * through SetPoint and then read through GetPoint, so clamping and range checks each sit in one
 * place.
 */
#include "world/units/SplinePoints.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace World::Units {

SplinePoints::SplinePoints(engine::Spline& splineContainer, int partsCount)
    : SplineContainer(&splineContainer), _partsCount(partsCount) {
  if (_partsCount > 0) _positions.reserve(static_cast<std::size_t>(_partsCount));
}

void SplinePoints::CreatePositions() {
  // A count of zero or less leaves the list empty and also keeps the division below valid.
  if (_partsCount <= 0) return;
  const engine::Spline& spline = *SplineContainer;
  for (int i = 0; i < _partsCount; ++i) {
    // With 4 parts the fractions are 0, 0.25, 0.5 and 0.75.
    _positions.push_back(spline.EvaluatePosition(static_cast<float>(i) / static_cast<float>(_partsCount)));
  }
}

void SplinePoints::RequireSamples(const char* operation) const {
  if (_positions.empty()) throw std::out_of_range(std::string("SplinePoints.") + operation + " without samples");
}

engine::Vector3 SplinePoints::GetPoint(int index) const {
  if (index < 0 || index >= Count()) {
    throw std::out_of_range("SplinePoints.GetPoint index " + std::to_string(index) + " outside " +
                            std::to_string(Count()) + " samples");
  }
  return _positions[static_cast<std::size_t>(index)];
}

void SplinePoints::SetPoint(int step) {
  RequireSamples("SetPoint");
  // The empty check has to come first: with no samples the upper bound would be -1, below the
  // lower one, which std::clamp does not allow.
  CurrentStep = std::clamp(step, 0, Count() - 1);
}

engine::Vector3 SplinePoints::SetNextPoint() {
  SetPoint(CurrentStep + 1);
  return GetCurrentPoint();
}

engine::Vector3 SplinePoints::SetPreviousPoint() {
  SetPoint(CurrentStep - 1);
  return GetCurrentPoint();
}

bool SplinePoints::IsLastPoint() const {
  RequireSamples("IsLastPoint");
  return CurrentStep == Count() - 1;
}

}  // namespace World::Units
