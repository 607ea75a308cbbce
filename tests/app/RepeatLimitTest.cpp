#include "app/RepeatLimit.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* name;
  std::vector<std::string> lines;  // written in this order, each with its newline
  int repeats;
  std::string printed;
};

// A kind of line is its text past the frame stamp with the digits dropped:
// stamps and numbers never make two events different kinds, other text does.
TEST(RepeatLimit, PrintsEachKindOfLineUpToItsLimitThenOneNoticeThenNothing) {
  const Case cases[] = {
      {"under the limit everything passes",
       {"frame 1 (real 0.017 s): a 1", "frame 2 (real 0.033 s): a 2"}, 2,
       "frame 1 (real 0.017 s): a 1\nframe 2 (real 0.033 s): a 2\n"},
      {"past the limit one notice, then silence",
       {"frame 1 (real 0.017 s): a 1", "frame 2 (real 0.033 s): a 2", "frame 3 (real 0.050 s): a 3",
        "frame 4 (real 0.067 s): a 4"},
       1, "frame 1 (real 0.017 s): a 1\n(printed 1 times; no more lines like: a 2\n"},
      {"other text is another kind", {"x: ab 1", "x: ab 2", "x: cd 3"}, 1,
       "x: ab 1\n(printed 1 times; no more lines like: x: ab 2\nx: cd 3\n"},
      {"a line without a stamp counts from its start", {"camera: t=0.5 s", "camera: t=1.0 s"}, 1,
       "camera: t=0.5 s\n(printed 1 times; no more lines like: camera: t=1.0 s\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    {
      brio::app::RepeatLimit limit(out, c.repeats);
      std::ostream in(&limit);
      for (const std::string& line : c.lines) in << line << "\n";
    }
    EXPECT_EQ(out.str(), c.printed) << c.name;
  }
}

// A last line without its newline still comes out when the filter goes.
TEST(RepeatLimit, AnUnfinishedLineIsWrittenAtTheEnd) {
  std::ostringstream out;
  {
    brio::app::RepeatLimit limit(out);
    std::ostream in(&limit);
    in << "frame 9 (real 0.150 s): last";
  }
  EXPECT_EQ(out.str(), "frame 9 (real 0.150 s): last");
}

}  // namespace
