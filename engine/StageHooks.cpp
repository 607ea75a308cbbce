/*
 * Keeps one list of callbacks per frame stage and runs it in registration order. Removal only
 * marks a hook dead, and the erase waits until no pass over that list is running. A callback can
 * therefore add, remove or run hooks of its own stage without shifting the entries a pass is
 * indexing.
 */
#include "engine/StageHooks.h"

#include <algorithm>

#include "engine/Console.h"

namespace engine {
namespace {

// The stage lives in the low bits of an id, so a removal scans one list.
constexpr int kStageBits = 3;
static_assert(kStageCount <= (1u << kStageBits));

}  // namespace

StageHooks::Id StageHooks::Add(Stage stage, std::function<void()> fn) {
  // The sequence starts at 1, so no id is 0 and Remove can treat 0 as nothing. A first hook on
  // Late (5) gets 1 << 3 | 5 = 13, and 13 & 7 gives 5 back.
  const Id id = (nextSeq_++ << kStageBits) | static_cast<Id>(stage);
  lists_[static_cast<std::size_t>(stage)].hooks.push_back(std::make_unique<Hook>(Hook{id, true, std::move(fn)}));
  return id;
}

void StageHooks::Remove(Id id) {
  if (id == 0) return;
  List& list = lists_[static_cast<std::size_t>(id & ((Id{1} << kStageBits) - 1))];
  for (auto& h : list.hooks)
    if (h->id == id && h->live) {
      h->live = false;
      list.dirty = true;
    }
  if (list.running == 0) Compact(list);
}

void StageHooks::RunList(List& list) {
  ++list.running;
  const std::size_t n = list.hooks.size();  // newcomers wait for the next pass
  for (std::size_t i = 0; i < n; ++i) {
    Hook& h = *list.hooks[i];
    if (!h.live) continue;
    try {
      h.fn();
    } catch (const std::exception& e) {
      Console::LogException(e);
    } catch (...) {
      Console::LogUnknownException();
    }
  }
  // A count rather than a flag, because a hook may run its own stage again: only the outermost
  // pass may erase.
  if (--list.running == 0) Compact(list);
}

void StageHooks::Compact(List& list) {
  if (!list.dirty) return;
  std::erase_if(list.hooks, [](const std::unique_ptr<Hook>& h) { return !h->live; });
  list.dirty = false;
}

std::size_t StageHooks::Count(Stage stage) const {
  const List& list = lists_[static_cast<std::size_t>(stage)];
  return static_cast<std::size_t>(
      std::count_if(list.hooks.begin(), list.hooks.end(), [](const std::unique_ptr<Hook>& h) { return h->live; }));
}

}  // namespace engine
