#pragma once
// Parallel jobs over transforms, run headless on the main thread: a job is
// scheduled (usually in the per-frame pass) and runs, item by item in list
// order, when it is completed. The late stage completes any job still open
// and logs a warning, so every job finishes within its frame.
//
// The list holds handles: a destroyed transform is skipped, never touched.
// Inactive objects' transforms are still worked on (a list entry is only data).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/Ref.h"

namespace engine {

class Transform;

class TransformList {
 public:
  void Add(Transform& t);
  void Clear() { items_.clear(); }
  std::size_t Count() const { return items_.size(); }
  Ref<Transform> At(std::size_t i) const { return i < items_.size() ? items_[i] : Ref<Transform>(); }
  // Moves the last entry into the hole.
  void RemoveAtSwapBack(std::size_t i);
  const std::vector<Ref<Transform>>& Items() const { return items_; }

 private:
  std::vector<Ref<Transform>> items_;
};

// What a job item may read and write of its transform.
class TransformAccess {
 public:
  explicit TransformAccess(Transform& t) : t_(t) {}
  Vector3 Position() const;
  void SetPosition(const Vector3& p);
  Quaternion Rotation() const;
  void SetRotation(const Quaternion& q);
  Vector3 LocalPosition() const;
  void SetLocalPosition(const Vector3& p);
  Quaternion LocalRotation() const;
  void SetLocalRotation(const Quaternion& q);
  Vector3 LocalScale() const;
  void SetLocalScale(const Vector3& s);

 private:
  Transform& t_;
};

class JobHandle {
 public:
  JobHandle() = default;
  // Runs the job now if it has not run; a default handle does nothing.
  void Complete();
  bool IsCompleted() const;

  struct State;  // internal

 private:
  friend class Jobs;
  explicit JobHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

class Jobs {
 public:
  using TransformJob = std::function<void(int index, TransformAccess& transform)>;
  // The list's entries are taken now; later changes to the list do not reach the job.
  static JobHandle ScheduleOverTransforms(const TransformList& list, TransformJob job);
  static std::size_t OpenJobCount();
};

}  // namespace engine
