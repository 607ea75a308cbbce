#pragma once
// What the headless run's tests share: a quiet run on a fresh data folder, two
// runs on the same data, and a look for a line in what they printed.

#include <gtest/gtest.h>

#include <sstream>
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

struct TwoRunTexts {
  std::string first, second;
};
// Two runs with `o` on the same data folder: what each printed. A run that
// does not exit with 0 fails the test.
inline TwoRunTexts TwoRuns(const app::RunOptions& o) {
  std::ostringstream first, second;
  EXPECT_EQ(app::Run(o, first), 0);
  EXPECT_EQ(app::Run(o, second), 0);
  return {first.str(), second.str()};
}

}  // namespace brio::testing
