#pragma once
// ILevelPartModelAssignable: a component on a venue spot that needs its spot;
// the spot hands itself over when it initialises.

namespace Modules::LevelsMap {

class LevelMapPartModel;

class ILevelPartModelAssignable {
 public:
  virtual ~ILevelPartModelAssignable() = default;
  virtual void Assign(LevelMapPartModel& part) = 0;
};

}  // namespace Modules::LevelsMap
