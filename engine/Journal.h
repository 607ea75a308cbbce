#pragma once
// Records that tests read back (plays, parameter writes, pulses) grow with
// every frame of a long run; they keep only the latest entries.

#include <cstddef>
#include <utility>
#include <vector>

namespace engine {

inline constexpr std::size_t kJournalKeep = 4096;

// Appends; past twice the limit the oldest half goes, so the cost stays flat.
template <class T>
void AppendBounded(std::vector<T>& journal, T entry, std::size_t keep = kJournalKeep) {
  if (journal.size() >= 2 * keep)
    journal.erase(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(journal.size() - keep));
  journal.push_back(std::move(entry));
}

}  // namespace engine
