#pragma once
// ProgressionTable<T>: per-level records beside the node whose level selects
// one. Level() is worked out on every read: the record at clamp(level, 0,
// count - 1), so a locked node (-1) reads the first record and a node past the
// end keeps reading the last; no records read as T{}. The node must be set.

#include <vector>

#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "core/utils/Helper.h"
#include "engine/Ref.h"

namespace Core::Progression {

template <class T>
struct ProgressionTable {
  engine::Ref<ProgressionNode> node;
  std::vector<T> levels;

  T Level() const { return Core::Utils::Helper::ElementAtClamped(levels, node->Progress.Value()); }
  Core::MVVM::ObservableData<int>& NodeLevel() const { return node->Progress; }
  Core::MVVM::ObservableCommand<>& NodeUpgraded() const { return node->OnProgress; }
  const std::vector<T>& Levels() const { return levels; }

  friend bool operator==(const ProgressionTable&, const ProgressionTable&) = default;
};

}  // namespace Core::Progression
