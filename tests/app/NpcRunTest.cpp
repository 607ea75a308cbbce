/*
 * Plays one headless run of 600 frames and searches its printed text for visitors that arrive and
 * leave.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

// Decorative visitors come for their behaviours and leave again.
TEST(NpcRun, VisitorsComeForTheirBehavioursAndTheSummaryCountsThem) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  const std::string a = out.str();
  using brio::testing::Has;
  for (const char* line : {"npc: visitor 1 comes for the ", "npc: visitors came ", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  // In both checks the zero directly follows fixed text, so a count of 10 passes where 0 fails.
  EXPECT_FALSE(Has(a, "npc: visitors came 0")) << a;
  EXPECT_FALSE(Has(a, ", gone 0, most")) << a;
}

}  // namespace
