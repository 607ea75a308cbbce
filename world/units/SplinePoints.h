#pragma once
// SplinePoints: evenly sampled positions of a spline (its end point not
// sampled) with a cursor clamped to the samples. Samples are taken once, in
// Init; a later change of the spline is not seen. Reading a sample that does
// not exist (an index outside them, or any cursor operation with no samples)
// throws std::out_of_range.

#include <vector>

#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Spline.h"

namespace World::Units {

class SplinePoints {
 public:
  engine::Ref<engine::Spline> SplineContainer;
  int CurrentStep = 0;

  SplinePoints(engine::Spline& splineContainer, int partsCount);

  void Init() { CreatePositions(); }
  // Appends the positions at i / partsCount for i = 0 .. partsCount - 1.
  void CreatePositions();

  int Count() const { return static_cast<int>(_positions.size()); }
  engine::Vector3 GetPoint(int index) const;
  engine::Vector3 GetCurrentPoint() const { return GetPoint(CurrentStep); }
  void SetPoint(int step);
  engine::Vector3 SetNextPoint();
  engine::Vector3 SetPreviousPoint();
  bool IsLastPoint() const;

 private:
  void RequireSamples(const char* operation) const;

  int _partsCount = 0;
  std::vector<engine::Vector3> _positions;
};

}  // namespace World::Units
