#pragma once
// NodeCondition: a node and an inclusive (optionally inverted) level range. Ok
// while the node is set and its level lies in the range; the level is read
// whether or not the node is unlocked, so a locked node counts as -1.

#include "core/progression/ProgressionNode.h"
#include "core/utils/ComparisonRange.h"
#include "engine/Ref.h"

namespace Core::Progression {

struct NodeCondition {
  engine::Ref<ProgressionNode> node;
  Core::Utils::ComparisonRange<int> range;

  bool Ok() const {
    const ProgressionNode* n = node.TryGet();
    return n != nullptr && range.Contains(n->Progress.Value());
  }
};

}  // namespace Core::Progression
