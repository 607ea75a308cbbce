#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"

namespace {

using brio::testing::Has;

// The shop window of the demo level: the shop button opens it on the common
// tab, the level's tab is chosen, the window closes; the shop demo's purchases
// go through the cards' clicks (the coin burst closes the window itself);
// opened again, it shows what is owned. The run ends with the demo's whole
// summary, one line per thing the demos show.
TEST(HeadlessRunShopWindow, TheShopOpensSwitchesTabsAndTheRunEndsWithTheDemoSummary) {
  brio::testing::TempDir dir;
  std::ostringstream run;
  ASSERT_EQ(brio::app::Run(brio::testing::QuietRun(dir, 600), run), 0);
  const std::string text = run.str();
  for (const char* line : {
           "shop: the shop button (daily gift indicator on, level deals indicator on) is clicked",
           "shop: window open, shop button hidden; tab buttons: Shop, Level deals",
           "shop: tab \"Shop\" (list): ",
           "shop: the \"Level deals\" tab button is clicked",
           "shop: tab \"Level deals\" (grid): ",
           "exchange <sprite name=coin> 5 for 20 ",
           "shop: closed with its close button; shop button shown",
           "shop: the \"gold_pack\" card is clicked in the open window (tab \"Shop\")",
           "shop: the window closed itself after \"gold_pack\"",
           "shop: the \"endless_turbo\" card is clicked in the open window (tab \"Shop\")",
           "shop: closed after \"endless_turbo\" with its close button",
           "shop: tab \"Shop\" (list): gold_pack, no_ads, endless_turbo owned (hidden), daily gift (ready)",
           "shop window: opened 4, tabs switched 1",
           "Demo summary\n  upgrade bought: 1 in this run, the last at frame ",
           ", the oven's node to level 1 (price 40 Gems)\n",
           "\n  level-up: ",
           "\n  travel on the map: none in this run",
           "\n  quest completed: ",
           "\n  interstitial shown: ",
           "\n  rewarded video shown: ",
           "\n  shop purchase granted: ",
           "errors: 0",
       })
    EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
  EXPECT_LT(text.find("shop: tab \"Shop\""), text.find("shop: tab \"Level deals\""));
  EXPECT_LT(text.find("shop window: opened"), text.find("Demo summary"));
}

}  // namespace
