#pragma once
// A stand-in's call journal as one text per call, "Call(a,b)", for tests that
// compare whole sequences at a glance.

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Entry: any record with `call` and `args` (strings).
template <class Entry>
std::vector<std::string> CallTexts(const std::vector<Entry>& journal) {
  std::vector<std::string> out;
  out.reserve(journal.size());
  for (const auto& e : journal) {
    std::string t = e.call + "(";
    for (std::size_t i = 0; i < e.args.size(); ++i) t += (i ? "," : "") + e.args[i];
    out.push_back(t + ")");
  }
  return out;
}

}  // namespace platform
