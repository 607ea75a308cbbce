/*
 * Renders a format string by copying its literal text and replacing each item with its argument's
 * text. FormatCompositeInto walks the string and calls FormatValue, which sends numbers to
 * FormatInteger or FormatReal. Those reduce the number to a Decimal, so rounding and scaling by
 * powers of ten work on decimal digits instead of binary fractions. A specifier of one letter with
 * up to two digits takes a standard path, and other non-empty ones go through Custom, which picks
 * a section and applies it.
 */
#include "core/utils/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Core::Utils {

namespace {

[[noreturn]] void Bad() { throw FormatError("Input string was not in a correct format."); }

// |value| = 0.d1d2d3... x 10^exp; no leading or trailing zero digits; empty is zero.
struct Decimal {
  std::string digits;
  // Position of the point relative to the digits: 12.5 is "125" with exp 2, and 0.05 is "5" with
  // exp -1.
  int exp = 0;
  // May be set on a zero too (-0.0, or a value rounded away), so the sign is printed only after an
  // IsZero test.
  bool negative = false;
  bool IsZero() const { return digits.empty(); }
};

void TrimTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  // A zero must have exp 0, or IntegerDigits would print a run of zeros for it.
  if (d.digits.empty()) d.exp = 0;
}

Decimal FromReal(double v, int precision) {
  Decimal d;
  d.negative = std::signbit(v);
  if (v == 0) return d;
  char buf[64];
  // One digit stands before the point, so precision - 1 after it gives `precision` significant
  // digits. This is the first rounding: 0.1f becomes 1.000000e-01.
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
  // "d.ddddde+XX"
  const char* p = buf;
  d.digits.push_back(*p++);
  // The C locale's decimal point may be any character: skip it.
  while (*p != '\0' && !(*p >= '0' && *p <= '9') && *p != 'e' && *p != 'E') ++p;
  while (*p >= '0' && *p <= '9') d.digits.push_back(*p++);
  // The printed form has one digit before the point and Decimal has none, hence the + 1: 1.5e+00
  // is 0.15 x 10^1.
  if (*p == 'e' || *p == 'E') d.exp = std::atoi(p + 1) + 1;
  TrimTrailingZeros(d);
  return d;
}

Decimal FromUnsigned(std::uint64_t v, bool negative) {
  Decimal d;
  d.negative = negative;
  if (v == 0) return d;
  d.digits = std::to_string(v);
  // Taken before the zeros are trimmed, so 1500 becomes "15" with exp 4 and keeps its size.
  d.exp = static_cast<int>(d.digits.size());
  TrimTrailingZeros(d);
  return d;
}

Decimal FromInt(std::int64_t v) {
  // Negating as unsigned also works for the lowest int64, whose magnitude does not fit the signed
  // type.
  const std::uint64_t mag = v < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  return FromUnsigned(mag, v < 0);
}

// Keeps `decimals` fractional digits, rounding half away from zero.
void RoundTo(Decimal& d, int decimals) {
  if (d.IsZero()) return;
  // The number of leading digits that survive. 12.345 to two decimals has exp 2, so keep is 4; the
  // next digit, 5, turns "1234" into "1235".
  const long keep = static_cast<long>(d.exp) + decimals;
  // The first digit lies at least two places past the last kept one, so it cannot round up: 0.004
  // to one decimal is zero. With keep 0 the first digit still decides, and 0.06 becomes 0.1.
  if (keep < 0) {
    d.digits.clear();
    d.exp = 0;
    return;
  }
  if (keep >= static_cast<long>(d.digits.size())) return;
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    // Carries through the nines. 9.96 to one decimal keeps "99", which becomes "00", then "100"
    // with exp 2, and is trimmed to "1": ten.
    long i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
      d.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exp;
    } else {
      ++d.digits[static_cast<std::size_t>(i)];
    }
  }
  TrimTrailingZeros(d);
}

void Scale(Decimal& d, int powerOfTen) {
  // Moving the exponent multiplies without any rounding error; zero is left alone to keep its exp
  // at 0.
  if (!d.IsZero()) d.exp += powerOfTen;
}

// Empty when the value is below one; the caller decides whether a "0" is shown. Trimmed zeros come
// back here: "15" with exp 4 gives "1500".
std::string IntegerDigits(const Decimal& d) {
  std::string out;
  for (int i = 0; i < d.exp; ++i) out.push_back(i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0');
  return out;
}

// Fractional digit j (0-based) of d.
char FractionDigit(const Decimal& d, int j) {
  const long index = static_cast<long>(d.exp) + j;
  // A negative index is a zero between the point and the first digit: for 0.05 digit 0 is '0' and
  // digit 1 is '5'.
  if (index < 0 || index >= static_cast<long>(d.digits.size())) return '0';
  return d.digits[static_cast<std::size_t>(index)];
}

std::string Group(const std::string& intDigits) {
  std::string out;
  const std::size_t n = intDigits.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three, so "1234567" is
    // split before the 2 and the 5.
    if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
    out.push_back(intDigits[i]);
  }
  return out;
}

// Fixed notation with exactly `decimals` fraction digits.
std::string Fixed(Decimal d, int decimals, bool grouped) {
  // Rounding comes before the sign test, so -0.004 with two decimals prints "0.00" without a
  // minus.
  RoundTo(d, decimals);
  std::string intPart = IntegerDigits(d);
  if (intPart.empty()) intPart.push_back('0');  // not = "0": GCC 12 warns falsely (-Wrestrict)
  std::string out = d.negative && !d.IsZero() ? "-" : "";
  out += grouped ? Group(intPart) : intPart;
  if (decimals > 0) {
    out.push_back('.');
    for (int j = 0; j < decimals; ++j) out.push_back(FractionDigit(d, j));
  }
  return out;
}

// General: fixed or scientific, whichever is shorter for the precision.
std::string General(Decimal d, int precision) {
  if (d.IsZero()) return "0";
  if (static_cast<int>(d.digits.size()) > precision) {
    // Round to `precision` significant digits.
    RoundTo(d, precision - d.exp);
  }
  std::string out = d.negative ? "-" : "";
  // Read after rounding because a carry can raise it: 999.6 at precision 3 becomes 1E+03.
  const int x = d.exp - 1;  // scientific exponent
  // Fixed notation covers exponents from -4 to precision - 1, so 0.0001 stays fixed while 0.00001
  // prints as 1E-05.
  if (x > -5 && x < precision) {
    std::string intPart = IntegerDigits(d);
    out += intPart.empty() ? "0" : intPart;
    const int fracCount = static_cast<int>(d.digits.size()) - std::max(d.exp, 0);
    if (fracCount > 0) {
      out.push_back('.');
      // A negative exp adds its leading zeros to the count: 0.05 has one digit and exp -1, so two
      // places are printed.
      for (int j = 0; j < fracCount + std::max(0, -d.exp); ++j) out.push_back(FractionDigit(d, j));
    }
    return out;
  }
  out.push_back(d.digits[0]);
  if (d.digits.size() > 1) {
    out.push_back('.');
    out.append(d.digits, 1, std::string::npos);
  }
  char exp[16];
  std::snprintf(exp, sizeof exp, "E%c%02d", x < 0 ? '-' : '+', x < 0 ? -x : x);
  return out + exp;
}

// Leaves `precision` untouched on false, so the callers' -1 goes on meaning that none was given.
bool ParsePrecision(std::string_view spec, int& precision) {
  if (spec.size() <= 1) return false;
  int p = 0;
  for (std::size_t i = 1; i < spec.size(); ++i) {
    if (spec[i] < '0' || spec[i] > '9') return false;
    p = p * 10 + (spec[i] - '0');
    if (p > 99) return false;
  }
  precision = p;
  return true;
}

bool IsStandard(std::string_view spec) {
  // An empty specifier counts as standard and is later read as G.
  if (spec.empty()) return true;
  const char c = spec[0];
  if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  for (std::size_t i = 1; i < spec.size(); ++i)
    if (spec[i] < '0' || spec[i] > '9') return false;
  return spec.size() <= 3;
}

// --- custom numeric patterns ------------------------------------------------

struct Section {
  std::string prefix, suffix;  // literal text before the first placeholder, and everything after
  int minInt = 0;              // '0's from the first one to the decimal point
  int minFrac = 0, maxFrac = 0;
  // Set by a comma that stands between two integer placeholders.
  bool grouped = false;
  int scaleThousands = 0;  // ',' right before the point or the end
  int percent = 0;
  // Without any placeholder the section is plain text and the number is not printed.
  bool hasDigits = false;
};

// At most three sections are valid; a fourth is only counted, so that the
// caller can refuse it. No heap: labels format on every change.
struct Sections {
  std::array<std::string_view, 4> items;
  std::size_t count = 0;
  void push_back(std::string_view v) {
    if (count < items.size()) items[count] = v;
    ++count;
  }
  std::size_t size() const { return count; }
  std::string_view operator[](std::size_t i) const { return items[i]; }
};

// Quotes and backslashes shield a ';' from splitting. At least one section always results,
// possibly empty, so the caller may read the first one unchecked.
Sections SplitSections(std::string_view f) {
  Sections out;
  std::size_t start = 0;
  char quote = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\\') {
      ++i;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      out.push_back(f.substr(start, i - start));
      start = i + 1;
    }
  }
  out.push_back(f.substr(start));
  return out;
}

// Reads the pattern once, left to right. "#,0.0#" yields grouping, minInt 1, minFrac 1 and maxFrac
// 2.
Section ParseSection(std::string_view f) {
  Section s;
  bool seenPoint = false, seenZero = false, seenPlaceholder = false;
  int intPlaceholdersSinceZero = 0;
  int pendingCommas = 0;
  std::string* literal = &s.prefix;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    switch (c) {
      case '0':
      case '#':
        // What a comma means is known only from what follows it: another integer placeholder makes
        // it grouping, the point or the end makes it a division by 1000. With "0,," 1500000 prints
        // as "2".
        if (pendingCommas > 0 && !seenPoint) s.grouped = true;
        pendingCommas = 0;
        seenPlaceholder = true;
        s.hasDigits = true;
        literal = &s.suffix;
        if (seenPoint) {
          ++s.maxFrac;
          // A '0' also makes the places before it mandatory, so "0.#0" shows at least two
          // decimals.
          if (c == '0') s.minFrac = s.maxFrac;
        } else {
          if (c == '0') seenZero = true;
          // A '#' after the first '0' counts as well: "0#" prints 5 as "05".
          if (seenZero) ++intPlaceholdersSinceZero;
        }
        break;
      case '.':
        if (!seenPoint) {
          seenPoint = true;
          s.scaleThousands += pendingCommas;
          pendingCommas = 0;
          literal = &s.suffix;
        } else {
          literal->push_back(c);
        }
        break;
      case ',':
        if (seenPlaceholder && !seenPoint) {
          ++pendingCommas;
        } else {
          literal->push_back(c);
        }
        break;
      case '%':
        ++s.percent;
        literal->push_back(c);
        break;
      case '\\':
        if (i + 1 < f.size()) literal->push_back(f[++i]);
        break;
      case '\'':
      case '"': {
        const std::size_t end = f.find(c, i + 1);
        if (end == std::string_view::npos) Bad();
        literal->append(f.substr(i + 1, end - i - 1));
        // The loop's own increment then steps over the closing quote.
        i = end;
        break;
      }
      default:
        literal->push_back(c);
    }
  }
  s.scaleThousands += pendingCommas;
  s.minInt = intPlaceholdersSinceZero;
  return s;
}

std::string ApplySection(const Section& s, Decimal d, bool withSign) {
  if (!s.hasDigits) return s.prefix + s.suffix;
  // Scaling must precede rounding, as the decimals belong to the displayed value: 0.1256 with
  // "0.0%" becomes 12.56, then "12.6%".
  Scale(d, 2 * s.percent - 3 * s.scaleThousands);
  RoundTo(d, s.maxFrac);
  // Stays empty below one when the pattern asks for no integer digit: 0.5 with "#.0" is ".5".
  std::string intPart = IntegerDigits(d);
  while (static_cast<int>(intPart.size()) < s.minInt) intPart.insert(intPart.begin(), '0');
  int fracCount = s.maxFrac;
  while (fracCount > s.minFrac && FractionDigit(d, fracCount - 1) == '0') --fracCount;
  std::string number = s.grouped ? Group(intPart) : intPart;
  if (fracCount > 0) {
    number.push_back('.');
    for (int j = 0; j < fracCount; ++j) number.push_back(FractionDigit(d, j));
  }
  const bool minus = withSign && d.negative && !d.IsZero();
  // The minus goes before the literal prefix, so -5 with "$0" gives "-$5".
  return (minus ? "-" : "") + s.prefix + number + s.suffix;
}

// The first section's scale and rounding decide which section applies. With "0;(0);zero", -5 gives
// "(5)" but -0.4 rounds to zero and gives "zero". The chosen section receives the unrounded value,
// since its own scale and decimals may differ.
std::string Custom(const Decimal& value, std::string_view spec) {
  const auto sections = SplitSections(spec);
  if (sections.size() > 3) Bad();
  Decimal rounded = value;
  const Section first = ParseSection(sections[0]);
  {
    Decimal probe = value;
    Scale(probe, 2 * first.percent - 3 * first.scaleThousands);
    RoundTo(probe, first.maxFrac);
    rounded = probe;
  }
  if (sections.size() == 1) return ApplySection(first, value, true);
  if (rounded.IsZero() && sections.size() == 3 && !sections[2].empty()) {
    return ApplySection(ParseSection(sections[2]), value, false);
  }
  if (value.negative && !rounded.IsZero() && !sections[1].empty()) {
    Decimal magnitude = value;
    // The second section shows negatives by its own text, so the sign is dropped.
    magnitude.negative = false;
    return ApplySection(ParseSection(sections[1]), magnitude, false);
  }
  return ApplySection(first, value, true);
}

std::string Hex(std::uint64_t bits, bool upper, int minDigits) {
  static const char* kUpper = "0123456789ABCDEF";
  static const char* kLower = "0123456789abcdef";
  const char* set = upper ? kUpper : kLower;
  std::string out;
  // Runs at least once so that zero gives "0". A minDigits of -1 pads nothing.
  do {
    out.insert(out.begin(), set[bits & 0xF]);
    bits >>= 4;
  } while (bits != 0);
  while (static_cast<int>(out.size()) < minDigits) out.insert(out.begin(), '0');
  return out;
}

// The fixed-point standard formats shared by integers and reals: N (grouped),
// F (plain) and P (percent, grouped); two decimals unless a precision is given.
std::string FixedFamily(Decimal d, char format, int precision) {
  // Zero is a real request for no decimals; only a negative precision means absent.
  const int decimals = precision < 0 ? 2 : precision;
  switch (format) {
    case 'N':
    case 'n':
      return Fixed(d, decimals, true);
    case 'F':
    case 'f':
      return Fixed(d, decimals, false);
    default:  // 'P' / 'p'
      Scale(d, 2);
      return Fixed(d, decimals, true) + " %";
  }
}

std::string FormatInteger(const FormatArg& a, std::string_view spec) {
  const bool isUnsigned = a.GetKind() == FormatArg::Kind::UInt64;
  // FormatArg keeps unsigned 64-bit values in a separate field, so the accessor must match the
  // kind.
  const Decimal d = isUnsigned ? FromUnsigned(a.UInt(), false) : FromInt(a.Int());
  if (!IsStandard(spec)) return Custom(d, spec);
  const char c = spec.empty() ? 'G' : spec[0];
  int precision = -1;
  ParsePrecision(spec, precision);
  switch (c) {
    case 'G':
    case 'g':
    case 'D':
    case 'd': {
      std::string digits = IntegerDigits(d);
      if (digits.empty()) digits.push_back('0');  // not = "0": GCC 12 warns falsely (-Wrestrict)
      while (precision > 0 && static_cast<int>(digits.size()) < precision) digits.insert(digits.begin(), '0');
      // The sign is added after the padding and does not count towards it: -7 with D3 is "-007".
      return (d.negative ? "-" : "") + digits;
    }
    case 'N':
    case 'n':
    case 'F':
    case 'f':
    case 'P':
    case 'p':
      return FixedFamily(d, c, precision);
    case 'X':
    case 'x': {
      std::uint64_t bits = isUnsigned ? a.UInt() : static_cast<std::uint64_t>(a.Int());
      // An Int32 is held sign-extended to 64 bits. The mask makes -1 print eight F digits instead
      // of sixteen.
      if (a.GetKind() == FormatArg::Kind::Int32) bits &= 0xFFFFFFFFull;
      return Hex(bits, c == 'X', precision);
    }
    default:
      Bad();
  }
}

std::string FormatReal(const FormatArg& a, std::string_view spec) {
  const double v = a.Real();
  const bool isFloat = a.GetKind() == FormatArg::Kind::Float;
  // NaN and infinity have no digits for FromReal to read, so they are answered first, whatever the
  // specifier.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  const int digits = isFloat ? 7 : 15;
  const Decimal d = FromReal(v, digits);
  if (!IsStandard(spec)) return Custom(d, spec);
  const char c = spec.empty() ? 'G' : spec[0];
  int precision = -1;
  ParsePrecision(spec, precision);
  switch (c) {
    case 'G':
    case 'g':
      // The digits were already cut to 7 or 15, so a larger precision reveals no more of them; it
      // only widens the range of fixed notation.
      return General(d, precision <= 0 ? digits : precision);
    case 'N':
    case 'n':
    case 'F':
    case 'f':
    case 'P':
    case 'p':
      return FixedFamily(d, c, precision);
    default:
      Bad();
  }
}

}  // namespace

std::string FormatValue(const FormatArg& value, std::string_view format) {
  switch (value.GetKind()) {
    case FormatArg::Kind::Bool:
      return value.Int() != 0 ? "True" : "False";
    case FormatArg::Kind::String:
      return std::string(value.Text());
    case FormatArg::Kind::Float:
    case FormatArg::Kind::Double:
      return FormatReal(value, format);
    default:
      return FormatInteger(value, format);
  }
}

std::string FormatComposite(std::string_view f, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(f.size() + 16);
  FormatCompositeInto(out, f, args);
  return out;
}

void FormatCompositeInto(std::string& out, std::string_view f, std::span<const FormatArg> args) {
  // Neither `f` nor a text argument may view into `out`, because it is emptied before they are
  // read.
  out.clear();
  std::size_t i = 0;
  while (i < f.size()) {
    const char c = f[i];
    if (c == '}') {
      if (i + 1 < f.size() && f[i + 1] == '}') {
        out.push_back('}');
        i += 2;
        continue;
      }
      Bad();
    }
    if (c != '{') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == '{') {
      out.push_back('{');
      i += 2;
      continue;
    }
    // {index[,alignment][:format]}
    ++i;
    std::size_t index = 0;
    bool anyDigit = false;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
      index = index * 10 + static_cast<std::size_t>(f[i] - '0');
      // Checked at each digit, so a long run of digits throws before the index can overflow.
      if (index > 1000000) Bad();
      anyDigit = true;
      ++i;
    }
    if (!anyDigit) Bad();
    while (i < f.size() && f[i] == ' ') ++i;
    long alignment = 0;
    if (i < f.size() && f[i] == ',') {
      ++i;
      while (i < f.size() && f[i] == ' ') ++i;
      bool left = false;
      if (i < f.size() && f[i] == '-') {
        left = true;
        ++i;
      }
      bool alignDigit = false;
      while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        alignment = alignment * 10 + (f[i] - '0');
        if (alignment > 1000000) Bad();
        alignDigit = true;
        ++i;
      }
      if (!alignDigit) Bad();
      // The sign carries the side: 42 with "{0,5}" gets three spaces in front, with "{0,-5}" three
      // behind.
      if (left) alignment = -alignment;
      while (i < f.size() && f[i] == ' ') ++i;
    }
    std::string_view spec;
    if (i < f.size() && f[i] == ':') {
      const std::size_t start = ++i;
      while (i < f.size() && f[i] != '}') {
        // The specifier ends at the first '}', even inside quotes, and a '{' within it is refused.
        if (f[i] == '{') Bad();
        ++i;
      }
      spec = f.substr(start, i - start);
    }
    if (i >= f.size() || f[i] != '}') Bad();
    ++i;
    if (index >= args.size())
      throw FormatError("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
    // Text arguments ignore the specifier; they are copied straight in, so a
    // long one costs no temporary.
    std::string formatted;
    // Views either the argument or `formatted`, which is therefore declared outside the branch to
    // outlive it.
    std::string_view text;
    if (args[index].GetKind() == FormatArg::Kind::String) {
      text = args[index].Text();
    } else {
      formatted = FormatValue(args[index], spec);
      text = formatted;
    }
    const std::size_t width = static_cast<std::size_t>(alignment < 0 ? -alignment : alignment);
    // Longer text is never cut, and the test keeps the unsigned subtraction below from wrapping.
    if (text.size() < width) {
      if (alignment > 0) out.append(width - text.size(), ' ');
      out += text;
      if (alignment < 0) out.append(width - text.size(), ' ');
    } else {
      out += text;
    }
  }
}

}  // namespace Core::Utils
