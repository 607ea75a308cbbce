#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

// The venue rating follows the bake stations' looks; the counter sums every venue present.
TEST(RatingRun, TheRatingFollowsTheMachinesAndTheCounterEveryVenue) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  const std::string a = out.str();
  using brio::testing::Has;
  for (const char* line : {"rating: ", " skinnable machines; customers ", "; customer counter ", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_FALSE(Has(a, "rating: 0,")) << a;
  EXPECT_FALSE(Has(a, "customer counter 0 / 0")) << a;
}

}  // namespace
