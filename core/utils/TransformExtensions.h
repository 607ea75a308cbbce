#pragma once
// Moving and turning a transform a fraction of the way towards a target.

#include "engine/Math.h"
#include "engine/Transform.h"

namespace Core::Utils {

class TransformExtensions {
 public:
  // The fraction is clamped to 0..1.
  static void LerpPosition(engine::Transform& tf, const engine::Vector3& end, float moment);
  static void LerpLocalPosition(engine::Transform& tf, const engine::Vector3& end, float moment);
  static void LerpPosition(engine::Transform& tf, const engine::Vector3& end, float moment, bool isLocal) {
    isLocal ? LerpLocalPosition(tf, end, moment) : LerpPosition(tf, end, moment);
  }
  // Normalised linear interpolation along the shorter way.
  static void LerpRotation(engine::Transform& tf, const engine::Quaternion& end, float moment);
  static void LerpLocalRotation(engine::Transform& tf, const engine::Quaternion& end, float moment);
  static void LerpRotation(engine::Transform& tf, const engine::Quaternion& end, float moment, bool isLocal) {
    isLocal ? LerpLocalRotation(tf, end, moment) : LerpRotation(tf, end, moment);
  }

  static engine::Quaternion Nlerp(const engine::Quaternion& a, const engine::Quaternion& b, float t);
};

}  // namespace Core::Utils
