/*
 * Converts date-times to JSON text and back and compares exact ticks. A LocalDateTime pairs a UTC
 * instant, counted in ticks of 100 ns since 1970, with an offset in seconds. Writing shifts the
 * instant by that offset and appends it; reading removes the offset found in the text and then
 * attaches the one passed in by the caller. The last test moves the engine's wall clock instead of
 * passing offsets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utils/JsonDateTime.h"
#include "engine/Time.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace Core::Utils;

// 2025-03-10T13:05:09Z
constexpr std::int64_t kBaseTicks = 1741611909LL * kTicksPerSecond;

// Trailing zeros of the fraction are dropped: 1200000 ticks give .12, and zero ticks leave no
// decimal point. In the half-hour case hours and minutes are both negative, -18000 - 1800 = -19800
// s, so 13:05:09 reads 07:35:09.
TEST(JsonDateTimeTest, WritesTheLocalReadingWithItsOffsetAndATrimmedFraction) {
  struct Case {
    std::int64_t ticks;
    std::int64_t offset;
    const char* json;
  };
  const std::vector<Case> cases{
      {kBaseTicks + 1234567, 3600, R"("2025-03-10T14:05:09.1234567+01:00")"},
      {kBaseTicks + 1200000, 3600, R"("2025-03-10T14:05:09.12+01:00")"},
      {kBaseTicks, 0, R"("2025-03-10T13:05:09+00:00")"},
      {kBaseTicks + 1, -5 * 3600 - 1800, R"("2025-03-10T07:35:09.0000001-05:30")"},
      // The local reading crosses midnight backwards into the previous day.
      {kBaseTicks - 13 * 3600LL * kTicksPerSecond, -3600, R"("2025-03-09T23:05:09-01:00")"},
      {0, 0, R"("1970-01-01T00:00:00+00:00")"},
      // Past the 32-bit second count: ticks carry on.
      {2147483648LL * kTicksPerSecond, 0, R"("2038-01-19T03:14:08+00:00")"},
  };
  for (const auto& c : cases) {
    const LocalDateTime t(c.ticks, c.offset);
    EXPECT_EQ(ToJsonDateTime(t), c.json);
    // Read with the offset it was written with, because the result carries the offset passed in
    // and not the one in the text.
    const auto back = FromJsonDateTime(c.json, c.offset);
    ASSERT_TRUE(back.has_value()) << c.json;
    EXPECT_EQ(*back, t) << c.json << ": a text read back is the very instant written";
  }
  // Without an offset the text is UTC with a Z, and the fixed seven digits keep the zeros that
  // ToJsonDateTime trims.
  EXPECT_EQ(FormatIsoDateTime(kBaseTicks + 1200000, std::nullopt, FractionDigits::Seven), "2025-03-10T13:05:09.1200000Z");
}

TEST(JsonDateTimeTest, ReadsEveryZoneFormAndFractionLengthAsOneInstant) {
  struct Case {
    const char* json;
    std::int64_t ticks;  // of the instant
    std::optional<std::int64_t> zone;
  };
  // Two hours ahead, so the text without a zone, 15:05:09, means 13:05:09 UTC like its neighbours.
  const std::int64_t kCurrent = 7200;  // the zone the game runs in now
  const std::vector<Case> cases{
      {R"("2025-03-10T13:05:09Z")", kBaseTicks, 0},
      {R"("2025-03-10T14:05:09+01:00")", kBaseTicks, 3600},
      {R"("2025-03-10T15:05:09")", kBaseTicks, std::nullopt},  // no zone: local at the current offset
      {R"("2025-03-10T13:05:09.5Z")", kBaseTicks + 5000000, 0},
      {R"("2025-03-10T13:05:09.123456789Z")", kBaseTicks + 1234567, 0},  // beyond ticks: cut
      {R"(  "2025-03-10T13:05:09Z" )", kBaseTicks, 0},
      {R"("2024-02-29T00:00:00Z")", 1709164800LL * kTicksPerSecond, 0},
  };
  for (const auto& c : cases) {
    const auto t = FromJsonDateTime(c.json, kCurrent);
    ASSERT_TRUE(t.has_value()) << c.json;
    EXPECT_EQ(t->UtcTicks(), c.ticks) << c.json;
    EXPECT_EQ(t->OffsetSeconds(), kCurrent) << "seen in the zone the game runs in now";
    // ParseIsoDateTime takes the bare text, so the quotes and the spaces around them are cut away.
    // It reports the zone the text itself states, 0 for Z and empty for none, which the
    // LocalDateTime above no longer shows.
    std::string inner(c.json);
    inner = inner.substr(inner.find('"') + 1);
    inner = inner.substr(0, inner.find('"'));
    EXPECT_EQ(ParseIsoDateTime(inner, kCurrent)->offsetSeconds, c.zone) << c.json;
  }
}

// Besides broken quotes and other JSON values, the texts break single rules: month 13, 29 February
// outside a leap year, hour 24, minute 60, an empty fraction or one of ten digits, a one-digit
// offset hour, an offset of 19 hours, year 0. The answer is an empty optional, which callers have
// to test for.
TEST(JsonDateTimeTest, RefusesWhatIsNotADateTimeWithoutThrowing) {
  for (const char* bad : {"", "\"\"", "2025-03-10T13:05:09Z", R"("2025-03-10T13:05:09Z)", R"("not a date")",
                          R"("2025-13-10T13:05:09Z")", R"("2025-02-29T13:05:09Z")", R"("2025-03-10T24:00:00Z")",
                          R"("2025-03-10T13:60:09Z")", R"("2025-03-10T13:05:09.Z")",
                          R"("2025-03-10T13:05:09.1234567890Z")", R"("2025-03-10T13:05:09+1:00")",
                          R"("2025-03-10T13:05:09+19:00")", R"("2025-03-10T13:05:09Zjunk")",
                          R"("0000-01-01T00:00:00Z")", R"("2025-03-10 13:05:09Z")", R"("+2025-03-10T13:05:09Z")",
                          "12345", "null", R"({"a":1})"}) {
    EXPECT_FALSE(FromJsonDateTime(bad, 0).has_value()) << bad;
  }
}

// Needs the engine fixture for the wall clock; the tests above pass their offsets as arguments and
// run without it.
class LocalDateTimeTest : public brio::testing::EngineTest {};

TEST_F(LocalDateTimeTest, ElapsedTimeIgnoresOffsetChanges) {
  engine::WallClock::SetUtcNow(1767225600.25);
  engine::WallClock::SetLocalOffsetSeconds(3600);
  const LocalDateTime before = LocalDateTime::Now();
  EXPECT_DOUBLE_EQ(before.LocalSeconds(), 1767229200.25);
  EXPECT_EQ(before.Local().Hour(), 1);
  // Daylight saving ends and ten seconds pass: the wall reading went back, the instant did not.
  engine::WallClock::SetLocalOffsetSeconds(0);
  engine::WallClock::SetUtcNow(1767225610.25);
  const LocalDateTime after = LocalDateTime::Now();
  // SecondsSince compares instants, 610.25 - 600.25, although the local reading fell by 3590 s.
  EXPECT_DOUBLE_EQ(after.SecondsSince(before), 10.0);
  EXPECT_LT(after.LocalSeconds(), before.LocalSeconds());
  // Taking the offset off the local reading gives the instant back. Quarter seconds are exact in
  // binary, so plain equality holds.
  EXPECT_EQ(LocalDateTime::FromLocalSeconds(before.LocalSeconds(), 3600), before);
  EXPECT_DOUBLE_EQ(before.AddSeconds(12 * 3600).SecondsSince(before), 43200.0);
  // 1e30 s is far beyond 64-bit ticks, and converting such a double to an integer is undefined in
  // C++, so the result has to be capped first.
  EXPECT_EQ(before.AddSeconds(1e30).UtcTicks(), std::numeric_limits<std::int64_t>::max()) << "saturates";
}

}  // namespace
