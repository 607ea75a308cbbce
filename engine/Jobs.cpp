/*
 * Runs jobs over transforms on the calling thread, when their handle is completed or at the Late
 * stage. Scheduling stores a copy of the list in a shared State, held both by the returned handle
 * and by the JobSystem's open list, so a job still runs if its handle is dropped. Whichever side
 * calls Run first does the work; later calls find done set and return.
 */
#include "engine/Jobs.h"

#include <algorithm>

#include "engine/Console.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/WorldLocal.h"

namespace engine {

struct JobHandle::State {
  std::vector<Ref<Transform>> items;
  Jobs::TransformJob job;
  std::int64_t frame = 0;
  bool done = false;
  bool running = false;

  void Run() {
    // The running flag lets a job call Complete on its own handle without recursing.
    if (done || running) return;
    running = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
      Transform* t = items[i].TryGet();
      // Skipped entries keep their place in the numbering: with the second of three transforms
      // destroyed, the job gets indices 0 and 2.
      if (t == nullptr) continue;
      TransformAccess access(*t);
      try {
        job(static_cast<int>(i), access);
      } catch (const std::exception& e) {
        Console::LogException(e, t);
      }
    }
    running = false;
    done = true;
    // Drops whatever the job captured, even while handles still share this state.
    job = nullptr;
  }
};

namespace {

struct JobSystem {
  explicit JobSystem(World& w) {
    w.AddStageHook(Stage::Late, [this] { CompleteOpen(); });
  }
  std::vector<std::shared_ptr<JobHandle::State>> open;

  void CompleteOpen() {
    // Moved out first, so a job that schedules another adds to the new open list, not to the
    // vector being looped over.
    auto jobs = std::move(open);
    open.clear();
    for (auto& j : jobs) {
      if (j->done) continue;
      Console::LogWarning("A transform job scheduled in frame " + std::to_string(j->frame) +
                          " was not completed; the late stage completed it.");
      j->Run();
    }
  }
};

}  // namespace

void TransformList::Add(Transform& t) { items_.emplace_back(&t); }

void TransformList::RemoveAtSwapBack(std::size_t i) {
  if (i >= items_.size()) return;
  // Order is not kept: removing index 1 from A, B, C, D leaves A, D, C. Data kept in parallel by
  // index needs the same swap.
  items_[i] = items_.back();
  items_.pop_back();
}

Vector3 TransformAccess::Position() const { return t_.Position(); }
void TransformAccess::SetPosition(const Vector3& p) { t_.SetPosition(p); }
Quaternion TransformAccess::Rotation() const { return t_.Rotation(); }
void TransformAccess::SetRotation(const Quaternion& q) { t_.SetRotation(q); }
Vector3 TransformAccess::LocalPosition() const { return t_.LocalPosition(); }
void TransformAccess::SetLocalPosition(const Vector3& p) { t_.SetLocalPosition(p); }
Quaternion TransformAccess::LocalRotation() const { return t_.LocalRotation(); }
void TransformAccess::SetLocalRotation(const Quaternion& q) { t_.SetLocalRotation(q); }
Vector3 TransformAccess::LocalScale() const { return t_.LocalScale(); }
void TransformAccess::SetLocalScale(const Vector3& s) { t_.SetLocalScale(s); }

void JobHandle::Complete() {
  if (state_) state_->Run();
}

bool JobHandle::IsCompleted() const { return !state_ || state_->done; }

JobHandle Jobs::ScheduleOverTransforms(const TransformList& list, TransformJob job) {
  auto s = std::make_shared<JobHandle::State>();
  s->items = list.Items();
  s->job = std::move(job);
  s->frame = Time::FrameCountSafe();
  // An empty function counts as completed at once and is never listed as open.
  if (!s->job) s->done = true;
  auto& sys = WorldLocal<JobSystem>::Get();
  // Completed jobs leave the list only here or in the late stage, which is why OpenJobCount
  // filters by done.
  std::erase_if(sys.open, [](const auto& j) { return j->done; });
  if (!s->done) sys.open.push_back(s);
  return JobHandle(std::move(s));
}

std::size_t Jobs::OpenJobCount() {
  auto* sys = WorldLocal<JobSystem>::Find();
  if (sys == nullptr) return 0;
  return static_cast<std::size_t>(
      std::count_if(sys->open.begin(), sys->open.end(), [](const auto& j) { return !j->done; }));
}

}  // namespace engine
