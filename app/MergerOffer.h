#pragma once
// Offers a merger a carried stack once a frame, as a worker standing at it
// would, without asking again while the answer cannot differ: the last offer
// changed nothing, nothing it reads has changed since and no cell's item is
// within the stack's pick reach. An offer within the merger's cooldown after
// a change says nothing, so it does not count as one that changed nothing.
// The stack's items are told by its count of appends and extracts: each item
// is taken to keep its kind while it is held.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace World::Stacking {
class ModelStack;
class ModelStackableMerger;
class StackableDefinition;
}  // namespace World::Stacking

namespace brio::app {

class MergerOffer {
 public:
  // Follows the stack's changes; once per stack, before its first offer.
  void Watch(World::Stacking::ModelStack& stack);
  void Offer(World::Stacking::ModelStackableMerger& merger, World::Stacking::ModelStack& stack);
  // The kind in each cell as the last offer left them (none for an empty
  // cell), or false before the first offer.
  bool CellKinds(std::vector<const World::Stacking::StackableDefinition*>& into) const;

 private:
  void Read(const World::Stacking::ModelStackableMerger& merger, const World::Stacking::ModelStack& stack,
            std::vector<const void*>& into) const;

  std::shared_ptr<std::uint64_t> changes_ = std::make_shared<std::uint64_t>(0);  // the listener's count
  std::vector<const void*> asked_, looking_;  // what the last offer left, what this one finds
  std::size_t cells_ = 0;
  double quietAt_ = -1.0;  // the last offer that changed nothing, out of any cooldown; none below 0
  double changedAt_ = 0.0;
};

}  // namespace brio::app
