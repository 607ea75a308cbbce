#pragma once
// What the headless run's tests share: a quiet run on a fresh data folder, and
// a look for a line in what it printed.

#include <string>

#include "app/HeadlessRun.h"
#include "tests/support/EngineTest.h"

namespace brio::testing {

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// `frames` frames on `dir`, its read-only data missing, nothing echoed.
inline app::RunOptions QuietRun(const TempDir& dir, long frames) {
  app::RunOptions o;
  o.frames = frames;
  o.dataFolder = dir.Path();
  o.readOnlyFolder = dir.Path() / "readonly";
  o.logNone = true;
  return o;
}

}  // namespace brio::testing
