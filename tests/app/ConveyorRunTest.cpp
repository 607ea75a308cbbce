#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

// The bake conveyor turns the delivered dough into glazed buns and croissants:
// each lands with every bought station's stage done, and its branch's label
// shows the bought stages' price in the venue's coins.
TEST(ConveyorRun, TheBeltFinishesItemsWithTheirPriceLabels) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  const std::string a = out.str();
  using brio::testing::Has;
  for (const char* line :
       {"conveyor: finished GlazedBun on the Bun branch, baked 1.00/1.00/0.00/0.00, costs 10; price label "
        "\"10 <sprite name=coin>\"",
        "conveyor: finished Croissant on the Croissant branch, baked 1.00/0.00/0.00/0.00, costs 5; price label "
        "\"5 <sprite name=coin>\"",
        "conveyor: Bun branch, speed boost 1.10, stations BunOven (bought, skin 0, rating 3) BunGlaze (bought, skin 3 "
        "rare, rating 5)",
        "CroissantTopping (not bought, skin 0, rating 0)", "money icon \"<sprite name=coin>\"",
        "stations' rating 14", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
}

}  // namespace
