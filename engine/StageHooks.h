#pragma once
// Stage hooks: the functions engine facilities attach to a frame stage.
//
// Each stage keeps its own list, in registration order, so a stage touches
// only its own hooks. A hook added while its stage runs first runs the next
// time; a removed hook never runs again, and is dropped once no pass over its
// list is running (a hook may remove itself).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

enum class Stage {
  Begin,
  Contacts,
  UiEvents,
  Documents,
  Motion,
  Late,
  AfterLate,
  End,
};
inline constexpr std::size_t kStageCount = 8;

class StageHooks {
 public:
  using Id = std::uint64_t;

  Id Add(Stage stage, std::function<void()> fn);
  void Remove(Id id);
  // Runs the stage's hooks; an exception is logged and the next hook runs.
  void Run(Stage stage) {
    List& list = lists_[static_cast<std::size_t>(stage)];
    if (!list.hooks.empty()) RunList(list);
  }
  std::size_t Count(Stage stage) const;

 private:
  struct Hook {
    Id id;
    bool live;
    std::function<void()> fn;
  };
  struct List {
    // Boxed: a hook that adds one to its own stage must not move itself.
    std::vector<std::unique_ptr<Hook>> hooks;
    int running = 0;
    bool dirty = false;
  };
  static void RunList(List& list);
  static void Compact(List& list);

  std::array<List, kStageCount> lists_;
  Id nextSeq_ = 1;
};

}  // namespace engine
