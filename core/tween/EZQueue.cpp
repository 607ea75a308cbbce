#include "core/tween/EZQueue.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Console.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/WorldLocal.h"

namespace Core::Tween {

// ---------------------------------------------------------------------------
// Step pool

namespace {

struct Pool {
  Pool() { free.reserve(127); }
  std::vector<std::unique_ptr<EZStep>> all;
  // Last in, first out: the record handed out next is the one released last,
  // still in the cache (a queue's steps are released and taken again within a
  // frame or two).
  std::vector<EZStep*> free;
};

// Never destroyed: queues held by other statics may return steps at exit.
Pool& ThePool() {
  static Pool* pool = new Pool();
  return *pool;
}

}  // namespace

EZStep* EZStepPool::Get(EZAction&& action, float duration) {
  Pool& pool = ThePool();
  EZStep* step = nullptr;
  if (!pool.free.empty()) {
    step = pool.free.back();
    pool.free.pop_back();
  } else {
    pool.all.push_back(std::make_unique<EZStep>());
    step = pool.all.back().get();
    // Room for every record, so that Remove never allocates.
    if (pool.free.capacity() < pool.all.size()) pool.free.reserve(pool.all.size() * 2);
  }
  step->free_ = false;
  step->kind = EZStep::Kind::Plain;
  step->Duration = duration;
  step->Action = std::move(action);
  return step;
}

void EZStepPool::Remove(EZStep* step) {
  if (step == nullptr || step->free_) return;
  step->Action = nullptr;
  step->predicate = nullptr;
  step->kind = EZStep::Kind::Plain;
  step->releasePending_ = false;
  step->free_ = true;
  ThePool().free.push_back(step);
}

std::size_t EZStepPool::FreeCount() { return ThePool().free.size(); }
std::size_t EZStepPool::CreatedCount() { return ThePool().all.size(); }

// ---------------------------------------------------------------------------
// Ticker: one after-late hook per world; running queues in the order they
// started. Not built on tasks, so that a queue stopped and restarted inside a
// tick can never end up with two loops.

namespace {

struct Entry {
  std::shared_ptr<EZQueue> queue;
  std::uint64_t registration;
};

struct Ticker {
  Ticker() = default;
  Ticker(const Ticker&) = delete;
  // A world's end drops its running queues.
  ~Ticker() {
    std::vector<Entry> entries;
    entries.swap(running);
    for (auto& e : entries) e.queue->Clear();
  }
  std::vector<Entry> running;
  std::vector<Entry> finished;  // scratch: released after compaction
  bool hooked = false;
  bool ticking = false;
};

void EnsureHook(Ticker& t) {
  engine::World* w = engine::World::Current();
  if (w == nullptr || t.hooked) return;
  t.hooked = true;
  w->AddStageHook(engine::Stage::AfterLate, [] { EZTickAccess::TickAll(); });
}

double Now() { return engine::Time::RealtimeSinceStartupAsDouble(); }

float SanitizeDuration(float d) { return std::isnan(d) ? 0.f : d; }

}  // namespace

void EZTickAccess::TickAll() {
  Ticker* ticker = engine::WorldLocal<Ticker>::Find();
  if (ticker == nullptr || ticker->ticking) return;
  Ticker& t = *ticker;
  t.ticking = true;
  const std::size_t n = t.running.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The entry keeps the queue alive for the whole pass; appends may move the
    // entries but not the queue.
    EZQueue* q = t.running[i].queue.get();
    const std::uint64_t reg = t.running[i].registration;
    if (!q->run_ || q->registration_ != reg) continue;
    try {
      q->Tick(reg);
    } catch (const std::exception& e) {
      q->Clear();
      engine::Console::LogWarning(std::string("EZ interrupted. ") + e.what());
    } catch (...) {
      q->Clear();
      engine::Console::LogWarning("EZ interrupted. Unknown exception.");
    }
  }
  // Keep the order; releasing a queue may run closures' destructors, which may
  // start other queues, so that happens only after the list is consistent.
  std::size_t w = 0;
  for (std::size_t r = 0; r < t.running.size(); ++r) {
    Entry& e = t.running[r];
    if (e.queue->run_ && e.queue->registration_ == e.registration) {
      if (w != r) t.running[w] = std::move(e);
      ++w;
    } else {
      t.finished.push_back(std::move(e));
    }
  }
  t.running.resize(w);
  t.ticking = false;
  t.finished.clear();
}

std::size_t EZTickAccess::RunningCount() {
  std::size_t n = 0;
  const Ticker* t = engine::WorldLocal<Ticker>::Find();
  if (t == nullptr) return 0;
  for (auto& e : t->running)
    if (e.queue->run_ && e.queue->registration_ == e.registration) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Queue

std::shared_ptr<EZQueue> EZ::Spawn() { return std::make_shared<EZQueue>(EZQueue::Key{}); }

EZQueue::EZQueue(Key) {}

EZQueue::~EZQueue() { DropAll(); }

EZQueue& EZQueue::Add(EZStep* step) {
  queue_.PushBack(step);
  Start();
  return *this;
}

EZQueue& EZQueue::Tween(float duration, EZAction action) {
  return Add(EZStepPool::Get(std::move(action), SanitizeDuration(duration)));
}

EZQueue& EZQueue::Tween(EZAction action) { return Tween(kDefaultDuration, std::move(action)); }

EZQueue& EZQueue::Delay(float duration) { return Add(EZStepPool::Get(nullptr, SanitizeDuration(duration))); }

EZQueue& EZQueue::Call(EZAction action) { return Add(EZStepPool::Get(std::move(action), 0.f)); }

EZQueue& EZQueue::Call(std::function<void()> action) {
  if (!action) return Add(EZStepPool::Get(nullptr, 0.f));
  return Add(EZStepPool::Get([f = std::move(action)](const EZData&) { f(); }, 0.f));
}

EZQueue& EZQueue::Yield() { return Add(EZStepPool::Get(nullptr, kYieldDuration)); }

EZQueue& EZQueue::Wait(std::function<bool()> func) {
  EZStep* step = EZStepPool::Get(nullptr, std::numeric_limits<float>::max());
  step->kind = EZStep::Kind::Wait;
  step->predicate = std::move(func);
  return Add(step);
}

EZQueue& EZQueue::Loop() {
  EZStep* step = EZStepPool::Get(nullptr, 0.f);
  step->kind = EZStep::Kind::Loop;
  return Add(step);
}

void EZQueue::Unloop() { isLooped_ = false; }

void EZQueue::Clear() {
  DropAll();
  isLooped_ = false;
  run_ = false;
}

void EZQueue::Forward() {
  auto self = shared_from_this();  // an action may drop the last other owner
  while (!queue_.Empty()) {
    EZStep* step = queue_.PopFront();
    struct ReleaseAfter {
      EZQueue* q;
      EZStep* s;
      ~ReleaseAfter() { q->Release(s); }
    } release{this, step};
    if (step->HasAction()) Invoke(step, 1.f, step->Duration);
  }
  Clear();
}

void EZQueue::Start() {
  if (run_) return;
  run_ = true;
  stepOrigin_ = Now();
  ++registration_;
  Ticker& ticker = engine::WorldLocal<Ticker>::Get();
  EnsureHook(ticker);
  ticker.running.push_back(Entry{shared_from_this(), registration_});
}

void EZQueue::Tick(std::uint64_t reg) {
  // Zero-length steps completed in a row: a looped cycle made only of them
  // would never let the tick end, so it gets one pass per tick.
  std::size_t zeroRun = 0;
  while (run_ && registration_ == reg && !queue_.Empty()) {
    EZStep* step = queue_.Front();
    const double elapsed = Now() - stepOrigin_;
    if (elapsed < step->Duration) {
      if (step->HasAction()) Invoke(step, static_cast<float>(elapsed / step->Duration), static_cast<float>(elapsed));
      return;
    }
    if (step->HasAction()) {
      Invoke(step, 1.f, step->Duration);
      if (!run_ || registration_ != reg) return;
      // Moved on by the action itself: the head is someone else now.
      if (queue_.Empty() || queue_.Front() != step) continue;
    }
    // The origin is read after the call, so a change made by the action counts.
    const float duration = step->Duration;
    stepOrigin_ += duration;
    MoveOn(step);
    if (duration > 0 || !isLooped_) {
      zeroRun = 0;
    } else if (++zeroRun >= queue_.Size()) {
      return;
    }
  }
  if (run_ && registration_ == reg && queue_.Empty()) run_ = false;
}

void EZQueue::MoveOn(EZStep* step) {
  queue_.PopFront();
  if (isLooped_) {
    queue_.PushBack(step);
  } else {
    Release(step);
  }
}

void EZQueue::Invoke(EZStep* step, float linear, float time) {
  struct Busy {
    EZStep* s;
    ~Busy() {
      if (--s->busy_ == 0 && s->releasePending_) EZStepPool::Remove(s);
    }
  };
  ++step->busy_;
  Busy busy{step};
  switch (step->kind) {
    case EZStep::Kind::Plain:
      step->Action(EZData{*this, linear, time});
      break;
    case EZStep::Kind::Loop:
      isLooped_ = true;
      break;
    case EZStep::Kind::Wait:
      if (step->predicate()) {
        stepOrigin_ = Now();
        // Only when the wait is still the head (Forward has already taken it off).
        if (!queue_.Empty() && queue_.Front() == step) MoveOn(step);
      }
      break;
  }
}

void EZQueue::Release(EZStep* step) {
  if (step->busy_ > 0) {
    step->releasePending_ = true;
  } else {
    EZStepPool::Remove(step);
  }
}

void EZQueue::DropAll() {
  while (!queue_.Empty()) Release(queue_.PopFront());
}

}  // namespace Core::Tween
