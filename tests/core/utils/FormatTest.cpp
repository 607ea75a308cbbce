/*
 * Compares the text of the SI-number and composite formatters with exact expected strings, held in
 * tables. The Format cases are wrapped in callables because their argument counts and types
 * differ, which lets one loop run them and name the failing one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/utils/Format.h"
#include "core/utils/Helper.h"
#include "core/utils/SiNumber.h"

namespace {

using Core::Utils::Format;
using Core::Utils::FormatError;
using Core::Utils::SiNumber;

// Below 10000 a number is written out with at most one decimal; from there it is divided by a
// power of 1000 and gets a suffix. 12250 becomes 12.25 and, with halves rounded up, 12.3k. The
// suffix is chosen before rounding, so 999999 gives 1000k and not 1M. Negative numbers lie below
// the threshold and stay unscaled.
TEST(SiNumberTest, ScalesFromTenThousandAndRoundsLikeTheLabelsExpect) {
  struct Case {
    float n;
    const char* expected;
  } cases[] = {
      {0, "0"},           {999, "999"},          {9999, "9999"},       {10000, "10k"},
      {12345, "12.3k"},   {12250, "12.3k"},      {12240, "12.2k"},     {999999, "1000k"},
      {1000000, "1M"},    {1050000, "1.1M"},     {2500000, "2.5M"},    {1e9f, "1G"},
      {1.25e9f, "1.3G"},  {2.5e12f, "2.5T"},     {1234.56f, "1234.6"}, {0.04f, "0"},
      {-12345, "-12345"}, {-2000000, "-2000000"}, {0.25f, "0.3"},
  };
  for (const auto& c : cases) EXPECT_EQ(SiNumber::ToSiNumber(c.n), c.expected) << c.n;
  EXPECT_EQ(SiNumber::ToSiNumber(1050000), "1.1M");
  EXPECT_EQ(SiNumber::ToSiNumber(9999), "9999");
}

// Some cases hang on the order of steps. 1.05f is stored slightly below 1.05 yet gives 1.1,
// because it is first reduced to its decimal digits and then rounded. 0.01 rounds to zero under
// "0.#" and so takes the third section. The comma in "0,": 12345 / 1000 = 12.345, shown as 12. The
// large integer is 2^53 + 1, which a double cannot hold, so integers must not pass through one.
TEST(FormatTest, CompositeFormattingWithTheInvariantCulture) {
  struct Case {
    const char* name;
    std::function<std::string()> run;
    const char* expected;
  } cases[] = {
      {"plain", [] { return Format("{0} / {1}", 3, 10); }, "3 / 10"},
      {"repeated and out of order", [] { return Format("[{1}] {0}{1}", "a", "b"); }, "[b] ab"},
      {"braces", [] { return Format("{{{0}}}", 7); }, "{7}"},
      {"alignment", [] { return Format("{0,5}|{1,-4}|", 42, "ab"); }, "   42|ab  |"},
      {"D2 clock", [] { return Format("{0:D2}:{1:D2}:{2:D2}", 5, 7, 30); }, "05:07:30"},
      {"D of a negative", [] { return Format("{0:D3}", -7); }, "-007"},
      {"half away from zero", [] { return Format("{0:0} {1:0} {2:0}", 2.5f, -2.5f, 0.5); }, "3 -3 1"},
      {"float digits first", [] { return Format("{0:0.#}", 1.05f); }, "1.1"},
      {"double to 15 digits", [] { return Format("{0:F1}", 0.05); }, "0.1"},
      {"optional decimals", [] { return Format("{0:0.##} {1:0.##} {2:#.#}", 3.14159f, 2.f, 0.5f); }, "3.14 2 .5"},
      {"required decimals and groups", [] { return Format("{0:#,##0.00}", 1234.5); }, "1,234.50"},
      {"scaling comma", [] { return Format("{0:0,}k", 12345); }, "12k"},
      {"percent pattern", [] { return Format("{0:0%}", 0.256f); }, "26%"},
      {"literals", [] { return Format("{0:'x'0.0\\!}", 2.25f); }, "x2.3!"},
      {"sections", [] { return Format("{0:0.#;(0.#);zero}|{1:0.#;(0.#);zero}", -1.25f, 0.01f); }, "(1.3)|zero"},
      {"negative zero", [] { return Format("{0:0.#}", -0.04f); }, "0"},
      {"N", [] { return Format("{0:N0} {1:N}", 1234567, -1234.567); }, "1,234,567 -1,234.57"},
      {"P", [] { return Format("{0:P1}", 0.1234); }, "12.3 %"},
      {"X", [] { return Format("{0:X} {1:x4} {2:X}", 255, 255, -1); }, "FF 00ff FFFFFFFF"},
      {"bool", [] { return Format("{0} {1}", true, false); }, "True False"},
      {"float default", [] { return Format("{0} {1} {2}", 0.1f, 123456.7f, 1e7f); }, "0.1 123456.7 1E+07"},
      {"double default", [] { return Format("{0} {1}", 1.0 / 3.0, 0.00001); }, "0.333333333333333 1E-05"},
      {"large int", [] { return Format("{0}", 9007199254740993LL); }, "9007199254740993"},
      {"non-finite", [] { return Format("{0:0.#}", std::numeric_limits<float>::quiet_NaN()); }, "NaN"},
      {"helper forwards", [] { return Core::Utils::Helper::Format("Level_achieved_{0}", 12); }, "Level_achieved_12"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
}

// With 5 as the single argument, "{1}" fails for its index and "{0:Q}" for its specifier; the
// others break the brace, index or width syntax. D takes integers, so it refuses 1.5f.
TEST(FormatTest, MalformedFormatsFail) {
  const char* bad[] = {"{0", "x}", "{}", "{a}", "{0,}", "{1}", "{0:Q}"};
  for (const char* f : bad) EXPECT_THROW(Format(f, 5), FormatError) << f;
  EXPECT_THROW(Format("{0:D2}", 1.5f), FormatError);
}

}  // namespace
